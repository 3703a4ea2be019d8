#include <ModalDialogDriver.h>
#include <TestProfile.h>

#include <admin/passwordEncoding.h>
#include <admin/rightsMask.h>
#include <admin/userRights.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using RClientLib::RGroup;
using RClientLib::RRepository;
using RClientLib::RUser;

class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    void rightsRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qulonglong>("mask");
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
        rightsTree tree(2);
        QCOMPARE(tree.topLevelItemCount(), 47);
        QCOMPARE(tree.topLevelItem(row)->text(0), label);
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
        QTest::newRow("bit 16 alone kept") << 0x10000ULL << -1 << int(Qt::PartiallyChecked) << 0x10000ULL;
        QTest::newRow("bit 17 alone kept") << 0x20000ULL << -1 << int(Qt::PartiallyChecked) << 0x20000ULL;
        QTest::newRow("both kept") << 0x30000ULL << -1 << int(Qt::Checked) << 0x30000ULL;
        QTest::newRow("one bit, pair checked") << 0x10000ULL << int(Qt::Checked) << int(Qt::PartiallyChecked) << 0x30000ULL;
        QTest::newRow("one bit, pair cleared") << 0x20001ULL << int(Qt::Unchecked) << int(Qt::PartiallyChecked) << 0x1ULL;
        QTest::newRow("none, pair checked") << 0x0ULL << int(Qt::Checked) << int(Qt::Unchecked) << 0x30000ULL;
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
        QTest::newRow("secret") << QStringLiteral("secret") << QByteArray("89E985E852AEFFE9B0C0AF5BBC858895A4191ACC");
        QTest::newRow("empty") << QString() << QByteArray("FB86376E95E98BC42932554EE471CC1CB3CDBC33");
        QTest::newRow("cut at zero") << QString::fromLatin1("secret\0tail", 11)
                                     << QByteArray("89E985E852AEFFE9B0C0AF5BBC858895A4191ACC");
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
        QList<RRepository *> repositories{&global, &user};

        RUser record;
        record.setAccountName("anna");
        record.setAllowedRights(0x10000 | 0x1000);
        record.setGroups("Artists");
        record.setHomeFolderID(0);
        record.setSubstitutionPaths("5,99");
        record.setEncodedPassword("OLD");
        const RUser original = record;

        userRights dialog(true, false);
        dialog.setGroups(groups);
        dialog.loadUser(&record);
        dialog.setRepositories(&repositories);
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("groupsListView"));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dialog.findChild<QListWidget *>(QStringLiteral("pathsList"))->count(), 1);
        QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("enableHomeView"))->isChecked());
        // Typing a password without "Reset password:" changes nothing.
        dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("x"));
        dialog.saveUser(&record);
        QCOMPARE(record.getAllowedRights(), original.getAllowedRights());
        QCOMPARE(record.getEncodedPassword(), QByteArray("OLD"));
        QCOMPARE(record.getHomeFolderID(), 0);
        QCOMPARE(record.getSubstitutionPaths(), QByteArray("5"));
        QCOMPARE(record.getGroups(), QByteArray("Artists"));

        // A reset password is confirmed, then stored encoded.
        dialog.findChild<QCheckBox *>(QStringLiteral("resetPassword"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
        ModalDialogDriver driver;
        driver.typeText(QStringLiteral("wrong")).pressButton(QStringLiteral("OK")).typeText(QStringLiteral("secret"));
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.errors().isEmpty());
        dialog.saveUser(&record);
        QCOMPARE(record.getEncodedPassword(), QByteArray("89E985E852AEFFE9B0C0AF5BBC858895A4191ACC"));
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
        dialog.loadGroup(&group);
        QCOMPARE(dialog.rightsList()->columnCount(), 2);
        QVERIFY(!dialog.rightsList()->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("limitView"))->isEnabled());
        auto *maximum = dialog.findChild<QLineEdit *>(QStringLiteral("maximumInstances"));
        maximum->clear();
        dialog.saveGroup(&group);
        QCOMPARE(group.getAllowedInstances(), 0);
        QCOMPARE(group.getAllowedRights(), rights::AllRights);
    }
};

ROVANE_TEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
