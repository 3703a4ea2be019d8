// Pictures of the Windows network pickers: "picker" lists the shares of a
// Samba server started on loopback in the drive mapping editor's share
// picker, "nopassword" asks the same server without a password; "browser"
// shows Register host(s) in its network discovery mode over a fixed list of
// machines (a virtual X server has no network to browse), "nothing" the same
// mode where nothing was found; "drive" shows the drive mapping editor whose
// "..." opens the picker. A skin name (of the built-in skins) dresses them as
// the console would.
// Usage: windows_network_screenshot output.png picker|nopassword|browser|nothing|drive [skin name]
#include <SambaServer.h>
#include <Screenshot.h>
#include <ScreenshotSkin.h>
#include <nodecontrol/dialogs/SharePicker.h>
#include <nodecontrol/dialogs/nodeSettingsEditors.h>
#include <nodesview/registerHostsDialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("share_picker.png"));
    const QString kind = app.arguments().value(2, QStringLiteral("picker"));
    const bool picker = kind == QLatin1String("picker") || kind == QLatin1String("nopassword");
    if (app.arguments().size() > 3)
        Screenshot::applySkin(app, app.arguments().at(3));
    Screenshot::Backdrop backdrop;

    if (kind == QLatin1String("drive")) {
        AddNetworkDrive dialog({QStringLiteral("E:")}, {});
        return Screenshot::showAndGrab(app, dialog, output);
    }
    if (!picker) {
        const bool nothing = kind == QLatin1String("nothing");
        registerHostsDialog dialog({}, nullptr, [nothing](const RService::AbandonFlag &) {
            networkDiscovery found;
            if (nothing)
                return found;
            found.hosts = {{"RENDERFARM", "RENDER01", "10.0.0.11", 1},
                           {"RENDERFARM", "RENDER02", "10.0.0.12", 1},
                           {"RENDERFARM", "RENDER03", "", 1},
                           {"DNS-SD", "mac-render01", "10.0.2.31", 0}};
            return found;
        });
        dialog.networkDiscoveryBox->click();
        QTimer::singleShot(600, &dialog, [&dialog]() {
            QTreeWidgetItem *group = dialog.treeWidget->topLevelItem(0);
            if (group && group->childCount() > 1) {
                group->child(0)->setCheckState(0, Qt::Checked);
                group->child(1)->setCheckState(0, Qt::Checked);
            }
            // Down to the DNS-SD machine whose platform the user chooses.
            dialog.treeWidget->scrollToBottom();
        });
        return Screenshot::showAndGrab(app, dialog, output);
    }

    SambaServer samba;
    QString error;
    if (!SambaServer::unavailableReason().isEmpty()
        || !samba.start({QStringLiteral("renders"), QStringLiteral("textures"), QStringLiteral("projects")},
                        &error)) {
        qWarning("no Samba server: %s %s", qPrintable(SambaServer::unavailableReason()), qPrintable(error));
        return 1;
    }
    SharePicker dialog(
        {samba.user(), kind == QLatin1String("nopassword") ? QString() : samba.password(), samba.port()});
    QTimer::singleShot(100, &dialog, [&dialog]() {
        QTest::keyClicks(dialog.machineEdit(), QStringLiteral("127.0.0.1"));
        QTest::keyClick(dialog.machineEdit(), Qt::Key_Return);
    });
    // The workgroups are looked for first (none on loopback): the shares
    // come once that search gave up.
    auto *poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, poll]() {
        QTreeWidgetItem *machine = dialog.tree()->topLevelItem(0);
        if (!machine || machine->childCount() == 0)
            return;
        poll->stop();
        dialog.tree()->setCurrentItem(machine->child(machine->childCount() - 1));
    });
    poll->start(50);
    dialog.move(30, 30);
    dialog.show();
    return Screenshot::grabWindowAfter(app, dialog, 12000, 20, output);
}
