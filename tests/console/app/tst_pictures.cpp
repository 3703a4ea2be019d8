/*
 * Checks that the pictures shown by the event log view, the accounts editor and the pools editor
 * come from the application resources. resourcePicture loads the 16-pixel file from the resources,
 * and shown renders a model decoration icon at 16 pixels; both are converted to the same
 * premultiplied format, so QImage comparison goes pixel by pixel. The pools test opens a modal
 * editor, so its checks run from a zero-delay timer that fires inside the editor's event loop,
 * read the tree, and reject the dialog so that configurePools returns.
 */
#include "tst_console.h"

#include "Console.h"
#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"

#include <admin/ConfigurePools.h>
#include <admin/poolsModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RUser.h>
#include <reports/logsBaseModel.h>

#include <QApplication>
#include <QIcon>
#include <QListWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// The picture of the resources as an icon of the console shows it at 16
// pixels; both go through a pixmap, so the two compare pixel for pixel.
QImage resourcePicture(const QString &group, const QString &name)
{
    QPixmap pixmap;
    // The name gets the _16.png suffix, so only the 16-pixel file is compared.
    Console::loadPixmap(true, pixmap, group, name + QStringLiteral("_16.png"));
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage shown(const QVariant &decoration)
{
    // If the variant holds no icon, the cast gives a null icon and the result is a null image.
    return qvariant_cast<QIcon>(decoration)
        .pixmap(16, 16)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Every picture the log views and the accounts and pools editors ask for is
// in the resources at each of the six icon sizes.
void tst_Console::listPicturesInResources_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    // Each pair is a resource group and a base name; the base name also names the row.
    const QList<QPair<const char *, const char *>> pictures = {
        {"Logs/", "logs/host"},   {"Logs/", "logs/logged"},  {"Logs/", "logs/idle"},
        {"Logs/", "logs/warning"}, {"Users/", "users/admin"}, {"Users/", "users/user"},
        {"Pools/", "pools/pool"}, {"Pools/", "pools/host"}};
    for (const auto &picture : pictures)
        QTest::newRow(picture.second) << QString::fromLatin1(picture.first)
                                      << QString::fromLatin1(picture.second);
}

void tst_Console::listPicturesInResources()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    for (int size : {16, 24, 32, 48, 128, 256}) {
        QPixmap pixmap;
        Console::loadPixmap(true, pixmap, group, QStringLiteral("%1_%2.png").arg(name).arg(size));
        // A file that cannot be loaded leaves a null pixmap of size 0x0, so the row fails.
        QCOMPARE(pixmap.size(), QSize(size, size));
    }
}

// The set-up gives the event log its type pictures: each type shows its
// own, any other value none.
void tst_Console::logTypePicturesAtSetUp_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("picture");
    QTest::newRow("system") << 1 << QStringLiteral("logs/host");
    QTest::newRow("user") << 2 << QStringLiteral("logs/logged");
    QTest::newRow("success") << 4 << QStringLiteral("logs/idle");
    QTest::newRow("failure") << 8 << QStringLiteral("logs/warning");
    // Type 16 has no picture, so its decoration must be a null icon.
    QTest::newRow("unknown") << 16 << QString();
}

void tst_Console::logTypePicturesAtSetUp()
{
    QFETCH(int, type);
    QFETCH(QString, picture);
    Console console;
    console.initialize();
    RClientLib::RLog entry;
    entry.setEventID(1);
    entry.setType(type);
    entry.setTime(1700000000);
    // The record goes in as the lines of its Marshall text; addLogRecord returns true once it is
    // accepted, and it becomes row 0.
    QVERIFY(console.logsModel()->addLogRecord(entry.Marshall().split('\n')));
    const QVariant decoration =
        console.logsModel()->data(console.logsModel()->index(0, 0), Qt::DecorationRole);
    if (picture.isEmpty()) {
        QVERIFY(qvariant_cast<QIcon>(decoration).isNull());
        return;
    }
    const QImage expected = resourcePicture(QStringLiteral("Logs/"), picture);
    // Checked first, because two null images would otherwise compare equal.
    QVERIFY(!expected.isNull());
    QCOMPARE(shown(decoration), expected);
}

// The accounts editor marks accounts with every right by the admin picture.
void tst_Console::accountsEditorPictures()
{
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    auto addUser = [&console](int id, const char *name, unsigned long long rights) {
        auto *record = new RClientLib::RUser;
        record->setId(id);
        record->setAccountName(name);
        record->setAllowedRights(rights);
        console.link()->accounts().users().append(record);
    };
    // The account with AllRights should show the admin picture, and the one with only ReceiveLogs
    // the user picture.
    addUser(1, "admin", RClientLib::Rights::AllRights);
    addUser(2, "bob", RClientLib::Rights::ReceiveLogs);
    console.showConfigureUsers();
    QWidget *editor = console.configureUsersDialog();
    QVERIFY(editor);
    auto *list = editor->findChild<QListWidget *>(QStringLiteral("usersList"));
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    // Rows follow the order the accounts were appended.
    QCOMPARE(list->item(0)->text(), QStringLiteral("admin"));
    QCOMPARE(shown(list->item(0)->data(Qt::DecorationRole)),
             resourcePicture(QStringLiteral("Users/"), QStringLiteral("users/admin")));
    QCOMPARE(shown(list->item(1)->data(Qt::DecorationRole)),
             resourcePicture(QStringLiteral("Users/"), QStringLiteral("users/user")));
    editor->close();
}

// The pools editor shows pools and their members with their pictures.
void tst_Console::poolsEditorPictures()
{
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    RClientLib::RPool pool;
    pool.setName("render");
    pool.addNode("node01", "10.0.0.5");
    // The pool and its one member are in the model before the editor opens.
    console.poolsModelPtr()->addPool(pool);

    QImage poolShown, memberShown;
    // The zero-delay timer fires only once the modal editor's event loop is running.
    QTimer::singleShot(0, [&] {
        ConfigurePools *editor = nullptr;
        // The editor is accepted either as a top-level window or as a child of one.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            editor = qobject_cast<ConfigurePools *>(window);
            if (!editor)
                editor = window->findChild<ConfigurePools *>();
            if (editor)
                break;
        }
        if (!editor) {
            // Not the editor: whatever came up goes, so the test fails, not hangs.
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        auto *tree = editor->findChild<QTreeView *>(QStringLiteral("poolsView"));
        // Images are read only with exactly one pool row; otherwise they stay null and the
        // comparisons below fail.
        if (tree && tree->model()->rowCount() == 1) {
            const QModelIndex poolRow = tree->model()->index(0, 0);
            poolShown = shown(poolRow.data(Qt::DecorationRole));
            // The member is the first child row under the pool row.
            memberShown = shown(tree->model()->index(0, 0, poolRow).data(Qt::DecorationRole));
        }
        // Rejecting ends the modal loop, so configurePools returns to the checks below.
        editor->reject();
    });
    console.configurePools();
    QCOMPARE(poolShown, resourcePicture(QStringLiteral("Pools/"), QStringLiteral("pools/pool")));
    QCOMPARE(memberShown, resourcePicture(QStringLiteral("Pools/"), QStringLiteral("pools/host")));
}
