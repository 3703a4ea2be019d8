// The drive mapping editor's "..." against a real Samba server on loopback:
// a machine typed by address lists its shares, the chosen one fills the
// path, a machine that refuses or cannot be reached says so, and Cancel
// keeps what was typed.
#include <NextModal.h>
#include <SambaServer.h>
#include <TestProfile.h>
#include <nodecontrol/dialogs/SharePicker.h>
#include <nodecontrol/dialogs/nodeSettingsEditors.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using RService::WindowsLogin;
using RService::WindowsNetworkAccess;

namespace {
QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem *topNamed(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

// Types a machine into the picker as a user does and waits for its listing.
QTreeWidgetItem *listMachine(SharePicker *picker, const QString &machine)
{
    picker->machineEdit()->setFocus();
    QTest::keyClicks(picker->machineEdit(), machine);
    QTest::keyClick(picker->machineEdit(), Qt::Key_Return);
    QTreeWidgetItem *item = nullptr;
    const bool listed = QTest::qWaitFor([&]() {
        item = topNamed(picker->tree(), QStringLiteral("\\\\") + machine);
        return item && item->childCount() > 0;
    }, 30000);
    return listed ? item : nullptr;
}

QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}
} // namespace

class tst_SharePicker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void picksAShare();
    void refusalsSaySo_data();
    void refusalsSaySo();
    void cancelKeepsTheTypedPath();

private:
    void useLogin(const QString &password, int port);

    SambaServer m_samba;
    QString m_skip;
};

void tst_SharePicker::initTestCase()
{
    m_skip = SambaServer::unavailableReason();
    if (m_skip.isEmpty() && !RService::SmbBrowser::isAvailable())
        m_skip = RService::SmbBrowser::unavailableText();
    QString error;
    if (m_skip.isEmpty() && !m_samba.start({QStringLiteral("renders"), QStringLiteral("assets")}, &error))
        QFAIL(qPrintable(error));
}

void tst_SharePicker::cleanupTestCase()
{
    WindowsNetworkAccess::login = nullptr;
    m_samba.stop();
}

void tst_SharePicker::useLogin(const QString &password, int port)
{
    const QString user = m_samba.user();
    WindowsNetworkAccess::login = [user, password, port]() { return WindowsLogin{user, password, port}; };
}

void tst_SharePicker::picksAShare()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    useLogin(m_samba.password(), m_samba.port());
    AddNetworkDrive editor({});
    editor.show();
    auto *path = editor.findChild<QLineEdit *>(QStringLiteral("networkPath"));
    QVERIFY(path);
    QStringList listed;
    bool handled = false;
    onNextModal<SharePicker>([&](SharePicker *picker) {
        QTreeWidgetItem *machine = listMachine(picker, QStringLiteral("127.0.0.1"));
        handled = true;
        if (!machine) {
            picker->reject();
            return;
        }
        for (int i = 0; i < machine->childCount(); ++i)
            listed << machine->child(i)->text(0);
        QTreeWidgetItem *share = childNamed(machine, QStringLiteral("renders"));
        picker->tree()->scrollToItem(share);
        QTest::mouseClick(picker->tree()->viewport(), Qt::LeftButton, {},
                          picker->tree()->visualItemRect(share).center());
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("OK")), Qt::LeftButton);
    });
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("pickPath")), Qt::LeftButton);
    QVERIFY(handled);
    listed.sort();
    // The hidden IPC$ share is not offered.
    QCOMPARE(listed, (QStringList{"assets", "renders"}));
    QCOMPARE(path->text(), QStringLiteral("\\\\127.0.0.1\\renders"));
}

void tst_SharePicker::refusalsSaySo_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("said");
    QTest::newRow("wrong password") << false << false << "access denied";
    QTest::newRow("closed port") << true << true << "connection refused";
}

void tst_SharePicker::refusalsSaySo()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, rightPassword);
    QFETCH(bool, closedPort);
    QFETCH(QString, said);
    SharePicker picker({m_samba.user(), rightPassword ? m_samba.password() : QStringLiteral("wrong"),
                        closedPort ? SambaServer::closedPort() : m_samba.port()});
    picker.show();
    QTreeWidgetItem *machine = listMachine(&picker, QStringLiteral("127.0.0.1"));
    QVERIFY(machine);
    QCOMPARE(machine->childCount(), 1);

    QCOMPARE(machine->child(0)->text(0), said);
    // The network's own listing, asked first, may answer after the machine's:
    // the status still tells of the machine the user typed.
    QTRY_COMPARE_WITH_TIMEOUT(picker.pendingListings(), 0, 30000);
    QVERIFY2(picker.statusLabel()->text().contains(said), qPrintable(picker.statusLabel()->text()));
    // Nothing to choose: OK keeps the dialog open.
    picker.tree()->setCurrentItem(machine->child(0));
    QTest::mouseClick(buttonNamed(&picker, QStringLiteral("OK")), Qt::LeftButton);
    QVERIFY(picker.isVisible());
}

void tst_SharePicker::cancelKeepsTheTypedPath()
{
    useLogin(QStringLiteral("x"), SambaServer::closedPort());
    AddNetworkDrive editor({});
    editor.show();
    auto *path = editor.findChild<QLineEdit *>(QStringLiteral("networkPath"));
    QTest::keyClicks(path, QStringLiteral("\\\\typed\\share"));
    bool handled = false;
    onNextModal<SharePicker>([&](SharePicker *picker) {
        handled = true;
        QTest::mouseClick(buttonNamed(picker, QStringLiteral("Cancel")), Qt::LeftButton);
    });
    QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("pickPath")), Qt::LeftButton);
    QVERIFY(handled);
    QCOMPARE(path->text(), QStringLiteral("\\\\typed\\share"));
}

ROVANE_TEST_MAIN(tst_SharePicker)
#include "tst_sharepicker.moc"
