/*
 * Drives the accounts and pools administration widgets directly, with no server. recordingSession
 * stands in for the connection and keeps every request as a code and payload, so tests compare
 * what would have been sent. Modal prompts that a widget opens are answered by a ModalDialogDriver
 * whose answers are queued before the call that opens them, and waitUntilDone must succeed
 * afterwards. Each *_data table feeds the slot of the same name one row at a time. Widgets are
 * reached by object name through findChild, so renaming a child in a form breaks these lookups.
 */
#include <BuiltInSkinScope.h>
#include <ModalDialogDriver.h>
#include <TestProfile.h>

#include <admin/ConfigureUsers.h>
#include <admin/accountsPayloads.h>
#include <admin/adminSession.h>
#include <admin/passwordEncoding.h>
#include <admin/poolsModel.h>
#include <admin/poolsUpload.h>
#include <admin/selectPool.h>
#include <admin/userSelector.h>
#include <rclientlib/RPool.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <admin/rightsMask.h>
#include <admin/userRights.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QListWidget>
#include <QtTest>

using RClientLib::RGroup;
using RClientLib::RRepository;
using RClientLib::RUser;

// Records every request a view or transfer sends.
class recordingSession : public adminSession
{
public:
    using adminSession::adminSession;
    // Nothing goes over a network: each request is appended to sent in call order and reported as
    // sent.
    bool sendRequest(int code, const QByteArray &payload = {}) override
    {
        sent << qMakePair(code, payload);
        return true;
    }
    // heldRights starts at zero, and no test here changes it.
    unsigned long long rights() const override { return heldRights; }
    bool isOnline() const override { return true; }
    // Returns just the request codes from sent, in order, for tests that ignore payloads.
    QList<int> codes() const
    {
        QList<int> list;
        for (const auto &frame : sent)
            list << frame.first;
        return list;
    }
    QList<QPair<int, QByteArray>> sent;
    unsigned long long heldRights = 0;
};

static RUser makeUser(int id, const QByteArray &name, unsigned long long allowed = 0)
{
    RUser user;
    user.setId(id);
    user.setAccountName(name);
    user.setAllowedRights(allowed);
    return user;
}

static RGroup makeGroup(int id, const QByteArray &name)
{
    RGroup group;
    group.setId(id);
    group.setGroupName(name);
    return group;
}

// Builds twenty-four distinct entries, "s0" to "s23", then puts numeric text in slots 0, 1, 2, 9
// and 10. editorSettings expects the editor to hand this list back unchanged.
static QStringList sampleSettings()
{
    QStringList settings;
    for (int i = 0; i < 24; ++i)
        settings << QStringLiteral("s%1").arg(i);
    settings[0] = QStringLiteral("1");
    settings[1] = QStringLiteral("1");
    settings[2] = QStringLiteral("0");
    settings[9] = QStringLiteral("0");
    settings[10] = QStringLiteral("15");
    return settings;
}

class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    // Adds one row per built-in skin, named after that skin.
    void menuButtonsShowTheirText_data()
    {
        QTest::addColumn<QString>("skin");
        for (const QString &name : BuiltInSkinScope::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    // The "..." buttons that open the templates and pools menus of a user's
    // details get the room their label and menu arrow take in every skin.
    void menuButtonsShowTheirText()
    {
        QFETCH(QString, skin);
        // The scope is kept until the end of the test, so the dialog is built and measured while
        // it exists.
        const BuiltInSkinScope scope(skin);
        userRights dialog(true, false);
        dialog.show();
        // Widths are read only after the window is exposed, once the layout has given the buttons
        // their final size.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char *name : {"selectTemplates", "selectPools"}) {
            const auto *button = dialog.findChild<QToolButton *>(QLatin1String(name));
            // A missing or hidden button fails here, before the width check dereferences it.
            QVERIFY2(button && button->isVisible(), name);
            QVERIFY2(button->width() >= button->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 is %2 px wide, its \"%3\" and arrow take %4")
                                    .arg(QLatin1String(name))
                                    .arg(button->width())
                                    .arg(button->text())
                                    .arg(button->sizeHint().width())));
        }
    }

    // Lists the 47 rights rows in on-screen order, each with the mask it stands for. The count
    // check keeps the table and the loop in step.
    void rightsRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qulonglong>("mask");
        // Most masks are a single bit. "Change Dispatcher status" is 0x30000, bits 16 and 17,
        // which it shares with "Change a node configuration" (0x10000) and "Configure Dispatcher"
        // (0x20000).
        const struct { const char *label; qulonglong mask; } expected[] = {
            {"Manage own jobs", 0x1}, {"Manage jobs belonging to others", 0x2},
            {"Change jobs priorities", 0x4}, {"Delete own jobs", 0x8},
            {"Delete jobs belonging to others", 0x10}, {"Lock/Unlock own jobs", 0x20},
            {"Lock/Unlock jobs belonging to others", 0x40},
            {"Can archive/unarchive own jobs", 0x20000000},
            {"Can archive/unarchive jobs belonging to others", 0x40000000},
            {"Change node status (Pause/Resume)", 0x80}, {"Manage node processes", 0x100},
            {"Set node notes", 0x200}, {"Manage node logs", 0x400}, {"Manage node exclusions", 0x800},
            {"Soft restart a node", 0x2000}, {"Send system events to a node", 0x4000},
            {"Change a node priority", 0x8000}, {"Change a node configuration", 0x10000},
            {"Configure Dispatcher", 0x20000}, {"Configure repositories", 0x100000000000},
            {"Configure accounts", 0x200000000000}, {"Configure pools", 0x400000000000},
            {"Configure mails", 0x800000000000}, {"Configure templates", 0x1000000000000},
            {"Change Dispatcher status", 0x30000}, {"Soft restart Dispatcher", 0x80000},
            {"Send jobs", 0x100000}, {"Clear the Dispatcher logs", 0x200000},
            {"Can change own password", 0x400000}, {"Can manage the history database", 0x2000000},
            {"Can import the queue", 0x4000000}, {"Can export the queue", 0x80000000},
            {"Can login over TCP", 0x800000}, {"Can login on the web server", 0x1000000},
            {"Receives nodes", 0x100000000}, {"Receives nodes updates", 0x200000000},
            {"Receives jobs", 0x400000000}, {"Receives own jobs updates", 0x1000000000},
            {"Receives others jobs updates", 0x800000000}, {"Receives own chunks", 0x2000000000},
            {"Receives others chunks", 0x4000000000}, {"Receives own chunks updates", 0x8000000000},
            {"Receives others chunks updates", 0x10000000000}, {"Receives logs", 0x20000000000},
            {"Receives logs updates", 0x80000000000}, {"Submit Python scripts", 0x2000000000000},
            {"Is an admin", 0x10000000},
        };
        QCOMPARE(int(sizeof(expected) / sizeof(expected[0])), 47);
        for (int i = 0; i < 47; ++i)
            QTest::newRow(expected[i].label) << i << QString::fromLatin1(expected[i].label) << expected[i].mask;
    }

    // Each row reads its bit(s) and writes them back alone, in both columns.
    void rightsRows()
    {
        QFETCH(int, row);
        QFETCH(QString, label);
        QFETCH(qulonglong, mask);
        // rightsTree(2) gives two check columns, 1 and 2, beside the label in column 0.
        rightsTree tree(2);
        QCOMPARE(tree.topLevelItemCount(), 47);
        QCOMPARE(tree.topLevelItem(row)->text(0), label);
        // In each column, loading the mask checks the row, and collecting returns exactly that
        // mask. Then, with every row cleared, checking only that row collects the same mask, so a
        // row sets all of its bits. Other rows that share a bit, such as the paired row for
        // 0x10000, add nothing to the result.
        for (int column : {1, 2}) {
            tree.setRightsChecks(mask, column);
            QCOMPARE(tree.topLevelItem(row)->checkState(column), Qt::Checked);
            QCOMPARE(tree.collectRights(column), mask);
            tree.setRightsChecks(0, column);
            tree.topLevelItem(row)->setCheckState(column, Qt::Checked);
            QCOMPARE(tree.collectRights(column), mask);
        }
    }

    void pairedAndUnknownBits_data()
    {
        QTest::addColumn<qulonglong>("loaded");
        QTest::addColumn<int>("pairState");   // -1: leave the pair row alone
        QTest::addColumn<int>("shownPair");
        QTest::addColumn<qulonglong>("saved");
        // Loaded bits that fill only half of the pair show it partly checked and come back
        // untouched, while both bits show it checked.
        QTest::newRow("bit 16 alone kept") << 0x10000ULL << -1 << int(Qt::PartiallyChecked) << 0x10000ULL;
        QTest::newRow("bit 17 alone kept") << 0x20000ULL << -1 << int(Qt::PartiallyChecked) << 0x20000ULL;
        QTest::newRow("both kept") << 0x30000ULL << -1 << int(Qt::Checked) << 0x30000ULL;
        // Checking the pair sets both bits, so 0x10000 saves as 0x30000.
        QTest::newRow("one bit, pair checked") << 0x10000ULL << int(Qt::Checked) << int(Qt::PartiallyChecked) << 0x30000ULL;
        // Unchecking the pair clears bits 16 and 17 together, so 0x20001 saves as 0x1 even though
        // bit 17 is also the "Configure Dispatcher" right.
        QTest::newRow("one bit, pair cleared") << 0x20001ULL << int(Qt::Unchecked) << int(Qt::PartiallyChecked) << 0x1ULL;
        QTest::newRow("none, pair checked") << 0x0ULL << int(Qt::Checked) << int(Qt::Unchecked) << 0x30000ULL;
        // The bits 0x1000, 0x40000, 0x8000000 and 0x40000000000, and bits 50 to 63, belong to no
        // row. The tree must carry them from load to save along with the known bit 0x1, and the
        // pair shows unchecked.
        QTest::newRow("unknown bits kept") << (0x1000ULL | 0x40000ULL | 0x8000000ULL | 0x40000000000ULL | 0xFFFC000000000000ULL | 0x1ULL)
                                          << -1 << int(Qt::Unchecked)
                                          << (0x1000ULL | 0x40000ULL | 0x8000000ULL | 0x40000000000ULL | 0xFFFC000000000000ULL | 0x1ULL);
    }

    void pairedAndUnknownBits()
    {
        QFETCH(qulonglong, loaded);
        QFETCH(int, pairState);
        QFETCH(int, shownPair);
        QFETCH(qulonglong, saved);
        rightsTree tree(1);
        tree.setRightsChecks(loaded, 1);
        QTreeWidgetItem *pair = tree.topLevelItem(rights::DispatcherStatusRow);
        QCOMPARE(int(pair->checkState(1)), shownPair);
        if (pairState >= 0)
            pair->setCheckState(1, Qt::CheckState(pairState));
        QCOMPARE(tree.collectRights(1), saved);
    }

    void passwordEncoding_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("encoded");
        // SHA-1 of the password's UTF-8 bytes followed by the salt text.
        QTest::newRow("secret") << QStringLiteral("secret") << QByteArray("8920FB67DAD3194C41E625A87A13CAFB3189FA3C");
        QTest::newRow("empty") << QString() << QByteArray("FB86376E95E98BC42932554EE471CC1CB3CDBC33");
        // These eleven characters include a NUL, yet the expected hash is the one for the plain
        // word, so encoding stops at the first NUL.
        QTest::newRow("cut at zero") << QString::fromLatin1("secret\0tail", 11)
                                     << QByteArray("8920FB67DAD3194C41E625A87A13CAFB3189FA3C");
    }

    void passwordEncoding()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, encoded);
        QCOMPARE(encodePassword(password), encoded);
    }

    void userDialogRoundTrip()
    {
        RGroup builtIn, directory;
        builtIn.setId(1);
        builtIn.setGroupName("Artists");
        directory.setId(2);
        directory.setGroupName(QStringLiteral("@directory@Équipe").toUtf8());
        QList<RGroup *> groups{&builtIn, &directory};
        RRepository global, user;
        global.setId(4);
        global.setName("g");
        global.setScope(0);
        user.setId(5);
        user.setName("u");
        user.setScope(1);
        // The record's paths name ids 5 and 99, and only 5 matches a repository given here.
        QList<RRepository *> repositories{&global, &user};

        RUser record;
        record.setAccountName("anna");
        // 0x1000 belongs to no rights row, yet the save must still return it.
        record.setAllowedRights(0x10000 | 0x1000);
        record.setGroups("Artists");
        // Home folder id 0 shows the home view enabled, and the save keeps 0.
        record.setHomeFolderID(0);
        record.setSubstitutionPaths("5,99");
        record.setEncodedPassword("OLD");
        const RUser original = record;

        userRights dialog(true, false);
        dialog.setGroups(groups);
        dialog.loadUser(&record);
        // Repositories are given after loadUser, and the paths list is still filled from the
        // record.
        dialog.setRepositories(&repositories);
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("groupsListView"));
        // Of one built-in and one directory group, an account that is not a directory account sees
        // only the built-in one.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dialog.findChild<QListWidget *>(QStringLiteral("pathsList"))->count(), 1);
        QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("enableHomeView"))->isChecked());
        // Typing a password without "Reset password:" changes nothing.
        dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("x"));
        // Saving writes back what the dialog shows: the unknown path id 99 is dropped, and the
        // rights and group keep their loaded values.
        dialog.saveUser(&record);
        QCOMPARE(record.getAllowedRights(), original.getAllowedRights());
        QCOMPARE(record.getEncodedPassword(), QByteArray("OLD"));
        QCOMPARE(record.getHomeFolderID(), 0);
        QCOMPARE(record.getSubstitutionPaths(), QByteArray("5"));
        QCOMPARE(record.getGroups(), QByteArray("Artists"));

        // A reset password is confirmed, then stored encoded.
        dialog.findChild<QCheckBox *>(QStringLiteral("resetPassword"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
        // These are queued answers to the confirmation prompt: first a mismatched entry and OK,
        // then the matching password.
        ModalDialogDriver driver;
        driver.typeText(QStringLiteral("wrong")).pressButton(QStringLiteral("OK")).typeText(QStringLiteral("secret"));
        // accept is queued so it runs inside exec's event loop, where the driver answers the
        // prompts it leads to.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.errors().isEmpty());
        dialog.saveUser(&record);
        // This is the same value as the "secret" row of passwordEncoding.
        QCOMPARE(record.getEncodedPassword(), QByteArray("8920FB67DAD3194C41E625A87A13CAFB3189FA3C"));
    }

    void directoryUserSeesDirectoryGroups()
    {
        RGroup builtIn, directory;
        builtIn.setGroupName("Artists");
        directory.setId(2);
        directory.setGroupName(QStringLiteral("@directory@Équipe").toUtf8());
        QList<RGroup *> groups{&builtIn, &directory};
        RUser record;
        record.setAccountName("@directory@bob");
        record.setGroups(QStringLiteral("x,@directory@Équipe").toUtf8());
        userRights dialog(true, true);
        dialog.setGroups(groups);
        dialog.loadUser(&record);
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("groupsListView"));
        // For a directory account only directory groups are listed, shown without their prefix,
        // and "x" matches no group and is ignored.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Équipe"));
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        list->item(0)->setCheckState(Qt::Unchecked);   // put back from the record
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("password"))->isEnabled());
    }

    void groupDialogFixedEntry()
    {
        RGroup group;
        group.setGroupName("Administrators");
        group.setAllowedRights(rights::AllRights);
        userRights dialog(false, false);
        // This group loads with its rights and view limit locked, and the rights list keeps its
        // two columns.
        dialog.loadGroup(&group);
        QCOMPARE(dialog.rightsList()->columnCount(), 2);
        QVERIFY(!dialog.rightsList()->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("limitView"))->isEnabled());
        auto *maximum = dialog.findChild<QLineEdit *>(QStringLiteral("maximumInstances"));
        // An empty maximum saves as 0 instances, and the locked rights come back as all rights.
        maximum->clear();
        dialog.saveGroup(&group);
        QCOMPARE(group.getAllowedInstances(), 0);
        QCOMPARE(group.getAllowedRights(), rights::AllRights);
    }


    void settingsPayload_data()
    {
        QTest::addColumn<int>("given");
        QTest::newRow("fewer") << 20;
        QTest::newRow("all") << 24;
        QTest::newRow("more") << 26;
    }

    // Always the 24 settings, each on its line: missing ones empty, extra
    // ones left out.
    void settingsPayload()
    {
        QFETCH(int, given);
        QStringList settings;
        for (int i = 0; i < given; ++i)
            settings << QStringLiteral("s%1").arg(i);
        const QList<QByteArray> lines = AccountsPayloads::settings(settings).split('\n');
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines.last(), QByteArray());
        for (int i = 0; i < 24; ++i)
            QCOMPARE(lines.at(i), i < given ? QByteArray("s") + QByteArray::number(i) : QByteArray());
    }

    void editorSettings()
    {
        ConfigureUsers editor(nullptr);
        // A new editor starts from defaults: 24 values, with slot 10 set to "1320".
        const QStringList start = editor.getDirectorySettings();
        QCOMPARE(start.size(), 24);
        QCOMPARE(start.at(3), QStringLiteral("127.0.0.1"));
        QCOMPARE(start.at(10), QStringLiteral("1320"));
        // A list one short of 24 is ignored as a whole, which leaves the defaults. A longer list
        // keeps its first 24 entries and drops the rest.
        editor.setDirectorySettings(sampleSettings().mid(0, 23));
        QCOMPARE(editor.getDirectorySettings(), start);
        editor.setDirectorySettings(sampleSettings() << QStringLiteral("extra"));
        QCOMPARE(editor.getDirectorySettings(), sampleSettings());
        // After non-numeric text in the update-resolution field and a reset, slot 10 reads "0" and
        // slots 11 and 22 take reset values. Slots 3 and 23 keep what was set before.
        editor.findChild<QLineEdit *>(QStringLiteral("updateResolution"))->setText(QStringLiteral("abc"));
        editor.resetToDefaults();
        const QStringList reset = editor.getDirectorySettings();
        QCOMPARE(reset.at(10), QStringLiteral("0"));
        QCOMPARE(reset.at(11), QStringLiteral("cn"));
        QCOMPARE(reset.at(22), QStringLiteral("mail"));
        QCOMPARE(reset.at(23), QStringLiteral("s23"));
        QCOMPARE(reset.at(3), QStringLiteral("s3"));
        // The bind password is masked on screen.
        QCOMPARE(editor.findChild<QLineEdit *>(QStringLiteral("password"))->echoMode(), QLineEdit::Password);

        recordingSession session;
        ConfigureUsers sending(&session);
        sending.setDirectorySettings(sampleSettings());
        // updateNow sends exactly one request, code 912, whose payload is the settings payload
        // built from the same list.
        sending.updateNow();
        QCOMPARE(session.sent.size(), 1);
        QCOMPARE(session.sent.at(0).first, 912);
        QCOMPARE(session.sent.at(0).second, AccountsPayloads::settings(sampleSettings()));
    }

    void editorLists()
    {
        ConfigureUsers editor(nullptr);
        // Names with the directory prefix go to the directory lists and show without it, so only
        // the other two fill the built-in list.
        editor.setUsers({makeUser(1, "admin", rights::AllRights), makeUser(4, "zed"),
                         makeUser(7, QStringLiteral("@directory@Éric").toUtf8())});
        editor.setGroups({makeGroup(2, "Administrators"), makeGroup(9, "@directory@staff")});
        auto *users = editor.findChild<QListWidget *>(QStringLiteral("usersList"));
        auto *directoryUsers = editor.findChild<QListWidget *>(QStringLiteral("LDAPusersList"));
        QCOMPARE(users->count(), 2);
        QCOMPARE(directoryUsers->item(0)->text(), QStringLiteral("Éric"));
        QCOMPARE(editor.findChild<QListWidget *>(QStringLiteral("LDAPgroupsList"))->count(), 1);

        auto *tabs = editor.findChild<QTabWidget *>();
        // On tab 3, with a directory account selected, accounts can be opened but not added or
        // deleted.
        tabs->setCurrentIndex(3);
        directoryUsers->item(0)->setSelected(true);
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("addUser"))->isEnabled());
        QVERIFY(!editor.findChild<QPushButton *>(QStringLiteral("deleteUser"))->isEnabled());
        QVERIFY(editor.findChild<QPushButton *>(QStringLiteral("userDetails"))->isEnabled());
        tabs->setCurrentIndex(0);

        // "New user" twice: the second is refused and offered again.
        ModalDialogDriver driver;
        // The first add needs only the name typed.
        driver.typeText(QStringLiteral("New user"));
        editor.addUser();
        QVERIFY(driver.waitUntilDone());
        // On the second add, the same name and then a prefixed one are each refused and the prompt
        // comes back, until closeDialog ends it without adding.
        driver.typeText(QStringLiteral("New user")).pressButton(QStringLiteral("OK"))
            .typeText(QStringLiteral("@directory@x")).pressButton(QStringLiteral("OK")).closeDialog();
        editor.addUser();
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.errors().isEmpty());
        QList<RUser> result = editor.getUsers();
        QCOMPARE(result.size(), 4);
        // The new account takes id 8, one past the highest id 7, along with the rights mask
        // asserted here.
        QCOMPARE(result.last().getId(), 8);
        QCOMPARE(result.last().getAllowedRights(), 0xBFF21D00009ULL);

        // Deleting admin and zed: admin stays.
        for (int i = 0; i < users->count(); ++i)
            users->item(i)->setSelected(users->item(i)->text() != QLatin1String("New user"));
        // There are two prompts, one dismissed with OK and then a confirmation with Yes, and only
        // zed is removed.
        driver.pressButton(QStringLiteral("OK")).pressButton(QStringLiteral("Yes"));
        editor.deleteUser();
        QVERIFY(driver.waitUntilDone());
        result = editor.getUsers();
        QCOMPARE(result.size(), 3);
        QCOMPARE(result.at(0).getAccountName(), QByteArray("admin"));

        // Duplicating keeps every field but id, name and home folder.
        users->clearSelection();
        users->findItems(QStringLiteral("admin"), Qt::MatchExactly).first()->setSelected(true);
        // The copy takes the typed name, the next id 9 and home folder -1, while its rights are
        // copied from admin.
        driver.typeText(QStringLiteral("admin_copy"));
        editor.copyUser();
        QVERIFY(driver.waitUntilDone());
        result = editor.getUsers();
        QCOMPARE(result.last().getAccountName(), QByteArray("admin_copy"));
        QCOMPARE(result.last().getAllowedRights(), rights::AllRights);
        QCOMPARE(result.last().getHomeFolderID(), -1);
        QCOMPARE(result.last().getId(), 9);

        // Once confirmed, wiping imported items removes every directory account and the directory
        // group, which leaves one group.
        driver.pressButton(QStringLiteral("Yes"));
        editor.wipeImportedItems();
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(directoryUsers->count(), 0);
        QCOMPARE(editor.getGroups().size(), 1);
    }

    void ownerSelector_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("switchTo");
        QTest::addColumn<QString>("result");
        // Kind 0 is the built-in entry and 1 the directory one. The line edit shows the name
        // without the prefix, and switching to directory adds the prefix, even to an empty name.
        // Only the exact lower-case prefix is recognised.
        QTest::newRow("directory") << "@directory@render1" << 1 << "render1" << -1 << "@directory@render1";
        QTest::newRow("built-in to directory") << "render1" << 0 << "render1" << 1 << "@directory@render1";
        QTest::newRow("empty directory") << "" << 0 << "" << 1 << "@directory@";
        QTest::newRow("case-sensitive prefix") << "@Directory@x" << 0 << "@Directory@x" << -1 << "@Directory@x";
    }

    void ownerSelector()
    {
        QFETCH(QString, stored);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(int, switchTo);
        QFETCH(QString, result);
        userSelector selector;
        selector.setUser(stored);
        auto *context = selector.findChild<QComboBox *>(QStringLiteral("userContext"));
        QCOMPARE(context->currentIndex(), kind);
        QCOMPARE(selector.findChild<QLineEdit *>(QStringLiteral("username"))->text(), shown);
        if (switchTo >= 0)
            context->setCurrentIndex(switchTo);
        QCOMPARE(selector.getUser(), result);
    }

    void poolsChooser_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        // Results are de-duplicated, stripped of empty entries and sorted by code unit, so "B"
        // comes before "a". Adding or subtracting a pool works on its hosts, not its name, and the
        // entire-farm choice empties the text.
        QTest::newRow("check b") << "c,a,,a" << "check" << "b" << "a,b,c";
        QTest::newRow("uncheck absent") << "c,a" << "uncheck" << "z" << "a,c";
        QTest::newRow("add hosts") << "poolX" << "add" << "farm" << "poolX,render1,render2";
        QTest::newRow("subtract hosts") << "poolX,render1,render2" << "subtract" << "farm" << "poolX";
        QTest::newRow("add empty pool") << "b,a" << "add" << "empty" << "a,b";
        QTest::newRow("code-unit order") << "b,B,a" << "uncheck" << "none" << "B,a,b";
        QTest::newRow("entire farm") << "a,b" << "entire" << "" << "";
    }

    void poolsChooser()
    {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(QString, result);
        poolsModel pools;
        RClientLib::RPool farm, empty;
        farm.setName("farm");
        empty.setName("empty");
        pools.addPool(farm);
        pools.addPool(empty);
        // render2 is added before render1, so the sorted result shows that hosts are ordered
        // rather than kept in insertion order.
        pools.addNode(QStringLiteral("farm"), QStringLiteral("render2"), QStringLiteral("10.0.0.2"));
        pools.addNode(QStringLiteral("farm"), QStringLiteral("render1"), QStringLiteral("10.0.0.1"));
        selectPool chooser(start, &pools, nullptr);
        QAction action(name, nullptr);
        action.setData(name);
        action.setCheckable(true);
        // The action carries the pool name as its data, and only the check case arrives checked.
        action.setChecked(operation == QLatin1String("check"));
        if (operation == QLatin1String("check") || operation == QLatin1String("uncheck"))
            chooser.poolMenuAction(&action);
        else if (operation == QLatin1String("add"))
            chooser.expandedPoolMenuAction(&action);
        else if (operation == QLatin1String("subtract"))
            chooser.expandedPoolSubtractMenuAction(&action);
        else
            chooser.poolFilterMenuEntireFarmAction();
        QCOMPARE(chooser.findChild<QLineEdit *>(QStringLiteral("theLineEdit"))->text(), result);
        QCOMPARE(chooser.selectedPools(), start);   // Cancel keeps the initial text
        // Rebuilding the menu keeps the edited text, and accept makes it the selection.
        chooser.preparePoolMenu();
        chooser.accept();
        QCOMPARE(chooser.selectedPools(), result);
    }

    void poolsUploadFrames_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
    }

    void poolsUploadFrames()
    {
        QFETCH(int, count);
        QList<RClientLib::RPool> pools;
        for (int i = 0; i < count; ++i) {
            RClientLib::RPool pool;
            pool.setName(QByteArray("pool") + QByteArray::number(i));
            pools << pool;
        }
        recordingSession session;
        poolsUpload upload(&session);
        QSignalSpy finished(&upload, &poolsUpload::finished);
        upload.start(pools);
        // count + 1 acknowledgements with code 823 are taken: each of the first count sends the
        // next pool, and the last closes the upload. For two pools that gives 1042 on start, 1043
        // twice, then 1044 and finished.
        for (int i = 0; i <= count; ++i)
            QVERIFY(upload.handleMessage(823, {}));
        QVERIFY(!upload.handleMessage(823, {}));   // the upload is over
        // Each pool travels as its Marshall() bytes, between an empty opening frame and an empty
        // closing frame.
        QList<QPair<int, QByteArray>> expected{qMakePair(1042, QByteArray())};
        for (const auto &pool : pools)
            expected << qMakePair(1043, pool.Marshall());
        expected << qMakePair(1044, QByteArray());
        QCOMPARE(session.sent, expected);
        QCOMPARE(finished.size(), 1);
    }

    // A new connection drops the upload: the next acknowledgement is not its.
    void poolsUploadCancelled()
    {
        RClientLib::RPool pool;
        pool.setName("render");
        recordingSession session;
        poolsUpload upload(&session);
        QSignalSpy finished(&upload, &poolsUpload::finished);
        upload.start({pool, pool});
        // One acknowledgement has sent the first pool, so the second pool is still waiting when
        // cancel runs.
        QVERIFY(upload.handleMessage(823, {}));
        upload.cancel();
        QVERIFY(!upload.isRunning());
        // After cancel no more frames are sent and finished is never emitted.
        QVERIFY(!upload.handleMessage(823, {}));
        QCOMPARE(session.codes(), (QList<int>{1042, 1043}));
        QCOMPARE(finished.size(), 0);
    }
};

ROVANE_TEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
