/*
 * Qt Test cases for the node settings editors: the priority override editor, the affinity
 * calculator, the time rule editor and the network drive editor. Several cases fill a value
 * object, hand it to an editor, accept the editor and compare what the object holds afterwards
 * with the rows of their _data slot. Cases that press Ok on a shown editor answer any modal box
 * from a timer or a ModalDialogDriver, because the click does not return while that box waits in
 * its own event loop. Skin and time zone cases hold a scope object for the whole slot, so the
 * editors are built under that skin or zone. runNodeSettingsEditorsTests runs the whole class
 * through QTest::qExec.
 */
#include <BuiltInSkinScope.h>
#include <ModalDialogDriver.h>
#include <TimeZoneGuard.h>
#include <dialogs/nodeSettingsEditors.h>

#include <widgets/QSkinnedMessageBox.h>

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using RClientLib::RDriveMap;
using RClientLib::RPriorityOverride;
using RClientLib::RTimeRule;

namespace {

// Seconds since the epoch of a wall-clock minute in the local zone, so table rows name dates as a
// user would pick them; rows built from it follow whatever zone is local when the _data slot runs.
long long localSeconds(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch();
}

} // namespace

// Each editor opened on an object and accepted gives the object back as
// it was, save the values it mends.
class NodeSettingsEditorsTest : public QObject
{
    Q_OBJECT
private slots:
    // expectedProcess is what the editor stores for the process priority; it equals process except
    // where process lies outside what the editor offers, as the last row shows 7 coming back as 2.
    void priorityOverrideRoundTrips_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("process");
        QTest::addColumn<qulonglong>("mask");
        QTest::addColumn<int>("expectedProcess");
        QTest::newRow("plain") << 3 << 50 << 3 << qulonglong(0xff) << 3;
        // Only bit 63 set, so the mask must pass through the editor with its highest bit intact.
        QTest::newRow("processor 64") << 1 << 1 << 4 << (qulonglong(1) << 63) << 4;
        QTest::newRow("all processors") << 2 << 9 << 1 << ~qulonglong(0) << 1;
        QTest::newRow("process priority out of range") << 1 << 1 << 7 << qulonglong(0) << 2;
    }
    // The editor is never shown; accept alone must write the loaded fields back, in place, through
    // the pointer given to setOverride.
    void priorityOverrideRoundTrips()
    {
        QFETCH(int, id);
        QFETCH(int, priority);
        QFETCH(int, process);
        QFETCH(qulonglong, mask);
        QFETCH(int, expectedProcess);
        RPriorityOverride value;
        value.setInstanceId(id);
        value.setInstancePriority(priority);
        value.setInstanceProcessPriority(process);
        value.setAffinityMask(mask);
        editPriorityOverride editor;
        // setOverride must come before accept, and value, declared first, outlives the editor that
        // writes through this pointer.
        editor.setOverride(&value);
        editor.accept();
        QCOMPARE(value.getInstanceId(), id);
        QCOMPARE(value.getInstancePriority(), priority);
        QCOMPARE(value.getInstanceProcessPriority(), expectedProcess);
        // Cast to qulonglong so QCOMPARE compares values of one type.
        QCOMPARE(qulonglong(value.getAffinityMask()), mask);
    }

    void priorityOverrideTakesOnlyItsRanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored"); // 0: refused, the override left as it was
        // The field drops the minus as it is typed, so "-5" arrives as 5 and is taken.
        QTest::newRow("instance, a minus cannot be typed") << "instanceId" << "-5" << 5;
        QTest::newRow("instance 0") << "instanceId" << "0" << 0;
        QTest::newRow("instance 999999") << "instanceId" << "999999" << 0;
        QTest::newRow("instance 513") << "instanceId" << "513" << 0;
        QTest::newRow("instance cleared") << "instanceId" << "" << 0;
        // The instance range is 1 to 512 and the priority range 1 to 65535; each edge is taken and
        // each value just past it refused.
        QTest::newRow("instance 512") << "instanceId" << "512" << 512;
        QTest::newRow("priority 0") << "priority" << "0" << 0;
        QTest::newRow("priority 65536") << "priority" << "65536" << 0;
        QTest::newRow("priority 999999") << "priority" << "999999" << 0;
        QTest::newRow("priority cleared") << "priority" << "" << 0;
        QTest::newRow("priority 1") << "priority" << "1" << 1;
        QTest::newRow("priority 65535") << "priority" << "65535" << 65535;
    }
    // Typed as a user types, confirmed with Ok: a number outside the field's
    // range is said and kept out of the override, and the editor stays open.
    void priorityOverrideTakesOnlyItsRanges()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        RPriorityOverride value;
        value.setInstanceId(7);
        value.setInstancePriority(70);
        // A copy to compare against after a refused Ok, proving nothing was written partway.
        const RPriorityOverride before = value;
        editPriorityOverride editor;
        editor.setOverride(&value);
        // Shown, unlike the round-trip cases, so key clicks reach an exposed widget and the Ok
        // click goes through the button as a user's would.
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *edit = editor.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        // Select all then Delete clears the field; keyClicks then types each character, so the
        // field's own input rules apply.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);

        QString shown;
        // The Ok click below does not return while a modal box is open; this timer, polling every
        // 10 ms from inside that nested loop, reads the box's text and accepts it.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [&] {
            // Anything else active, or nothing at all, is left alone.
            if (auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        answer.start();
        editor.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // Stopped once the click returns, so no later tick answers a box meant for another step.
        answer.stop();

        // A refusal must name the field's range in its message, keep the editor open and leave
        // value equal to its earlier copy.
        if (stored == 0) {
            QVERIFY2(shown.contains(field == QLatin1String("instanceId") ? QLatin1String("from 1 to 512")
                                                                         : QLatin1String("from 1 to 65535")),
                     qPrintable(shown));
            QVERIFY(editor.isVisible());
            QCOMPARE(value, before);
            return;
        }
        // A value in range raises no box, closes the editor as accepted and lands in the field's
        // member.
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(field == QLatin1String("instanceId") ? value.getInstanceId() : value.getInstancePriority(),
                 stored);
    }

    // Each row names a dialog's inner form object and the size its form is laid out for.
    void editorsOpenAtTheirSize_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QSize>("size");
        QTest::newRow("affinity calculator") << "affinityCalculatorDlg" << QSize(742, 273);
        QTest::newRow("time rule editor") << "editTimeRuleClass" << QSize(284, 289);
    }
    // Their forms are laid out for one size: they open at it (or at what a
    // skin's larger buttons need) and keep it.
    void editorsOpenAtTheirSize()
    {
        QFETCH(QString, form);
        QFETCH(QSize, size);
        // Held through their common base QSkinnedDialog so one body serves both rows.
        std::unique_ptr<QSkinnedDialog> dialog;
        if (form == QLatin1String("affinityCalculatorDlg"))
            dialog = std::make_unique<affinityCalculatorDlg>();
        else
            dialog = std::make_unique<editTimeRule>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY(!dialog->isResizable());
        // findChild searches only children, so this is the inner form found by object name, not
        // the outer skinned dialog.
        auto *inner = dialog->findChild<QDialog *>(form);
        QVERIFY(inner);
        // Each dimension grows to the form's minimum size hint where a skin needs more: a hint of
        // 760 by 250 makes the calculator's expected size 760 by 273.
        QCOMPARE(inner->size(), size.expandedTo(inner->minimumSizeHint()));
    }

    // mask is loaded, the toggled buttons are clicked before OK, and expected is the mask after
    // OK.
    void affinityMaskRoundTrips_data()
    {
        QTest::addColumn<qulonglong>("mask");
        QTest::addColumn<QStringList>("toggled");
        QTest::addColumn<qulonglong>("expected");
        QTest::newRow("none") << qulonglong(0) << QStringList() << qulonglong(0);
        QTest::newRow("all, processor 64 the top bit") << ~qulonglong(0) << QStringList() << ~qulonglong(0);
        QTest::newRow("1 and 3") << qulonglong(5) << QStringList() << qulonglong(5);
        // Processor n is bit n-1: 5 holds processors 1 and 3, toggling 2 on gives 7, and toggling
        // 64 adds bit 63.
        QTest::newRow("toggle 2 and 64") << qulonglong(5) << QStringList{"cpu2", "cpu64"}
                                         << (qulonglong(7) | (qulonglong(1) << 63));
    }
    void affinityMaskRoundTrips()
    {
        QFETCH(qulonglong, mask);
        QFETCH(QStringList, toggled);
        QFETCH(qulonglong, expected);
        affinityCalculatorDlg calculator;
        calculator.setMask(mask);
        for (const QString &name : toggled)
            calculator.findChild<QPushButton *>(name)->click();
        // Clicks alone leave getMask at the loaded mask; it changes only once OK is pressed.
        QCOMPARE(qulonglong(calculator.getMask()), mask);
        // The calculator's own OK button, found by object name rather than through a button box.
        calculator.findChild<QPushButton *>(QStringLiteral("OK"))->click();
        QCOMPARE(calculator.result(), int(QDialog::Accepted));
        QCOMPARE(qulonglong(calculator.getMask()), expected);
    }

    // As the rows show, type 1 is a date span and 0 a weekday rule; start and end are local
    // seconds.
    void timeRuleRoundTrips_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("availability");
        QTest::addColumn<long long>("start");
        QTest::addColumn<long long>("end");
        QTest::newRow("date span, enabled") << 1 << 1 << localSeconds(2024, 12, 24, 8, 30)
                                            << localSeconds(2024, 12, 26, 23, 0);
        QTest::newRow("one day span, disabled") << 1 << 0 << localSeconds(2025, 3, 1, 0, 0)
                                                << localSeconds(2025, 3, 1, 12, 15);
        // 1 January 2024 is a Monday, so this row runs Monday evening to Friday morning; the next
        // row falls on a Sunday.
        QTest::newRow("weekdays") << 0 << 1 << localSeconds(2024, 1, 1, 20, 0)
                                  << localSeconds(2024, 1, 5, 8, 0);
        QTest::newRow("one weekday") << 0 << 0 << localSeconds(2024, 1, 7, 0, 0)
                                     << localSeconds(2024, 1, 7, 23, 59);
    }
    void timeRuleRoundTrips()
    {
        QFETCH(int, type);
        QFETCH(int, availability);
        QFETCH(long long, start);
        QFETCH(long long, end);
        RTimeRule rule;
        rule.setType(type);
        rule.setAvailability(availability);
        rule.setRuleTimeSpan(start, end);
        editTimeRule editor;
        editor.setRule(&rule);
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(rule.getType(), type);
        QCOMPARE(rule.getAvailability(), availability);
        // Converts back to local time so day and time of day are read as the editor showed them.
        const auto local = [](long long s) { return QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime); };
        // Date spans must come back to the exact second.
        if (type == 1) {
            QCOMPARE(rule.getRuleStart(), start);
            QCOMPARE(rule.getRuleEnd(), end);
        } else {
            // Weekdays come back as the day of this month, hours unchanged.
            QCOMPARE(local(rule.getRuleStart()).date().day(), local(start).date().day());
            QCOMPARE(local(rule.getRuleEnd()).date().day(), local(end).date().day());
            QCOMPARE(local(rule.getRuleStart()).time(), local(start).time());
            QCOMPARE(local(rule.getRuleEnd()).time(), local(end).time());
        }
    }

    // A rule just added holds no instants yet: its editor opens at today,
    // midnight to midnight, and a time span accepted as it opens covers
    // today, in any time zone; it never shows the epoch as a date.
    void newRuleOpensAtToday_data()
    {
        // Zones on either side of UTC: local midnight in Tokyo is still the previous day in UTC,
        // in New York the same day, so a date taken in the wrong zone fails one row or the other.
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
    }
    void newRuleOpensAtToday()
    {
        QFETCH(QByteArray, zone);
        // Held until the slot returns, so the editor's defaults and the expected midnight are both
        // computed in this zone.
        const TimeZoneGuard inZone(zone);
        // A default rule, never given any times.
        RTimeRule rule;
        editTimeRule editor;
        editor.setRule(&rule);
        const QDate today = QDate::currentDate();
        const QList<QDateTimeEdit *> fields = editor.findChildren<QDateTimeEdit *>();
        QCOMPARE(fields.size(), 4); // the two dates and the two hours
        for (QDateTimeEdit *field : fields) {
            // QTimeEdit derives from QDateTimeEdit, so findChildren returns the hour fields as
            // well; this cast tells them apart from the date fields.
            if (qobject_cast<QTimeEdit *>(field))
                QCOMPARE(field->time(), QTime(0, 0));
            else
                QCOMPARE(field->date(), today);
        }
        QComboBox *type = editor.findChild<QComboBox *>();
        // Checks that index 1 is the time span entry before choosing it, so a reordered list fails
        // here rather than in the comparisons.
        QCOMPARE(type->itemText(1), QStringLiteral("Time span"));
        type->setCurrentIndex(1);
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // A span accepted untouched runs from today's local midnight to that same instant, start
        // equal to end.
        const QDateTime midnight(today, QTime(0, 0), Qt::LocalTime);
        QCOMPARE(rule.getRuleStart(), midnight.toSecsSinceEpoch());
        QCOMPARE(rule.getRuleEnd(), midnight.toSecsSinceEpoch());
    }

    void popUpRowsLeaveRoom_data()
    {
        QTest::addColumn<QString>("skin");
        // One row per built-in skin.
        for (const QString &name : BuiltInSkinScope::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    // The rows of a combo box's pop-up leave room around their letters, in
    // every skin, as the rows of the lists do.
    void popUpRowsLeaveRoom()
    {
        QFETCH(QString, skin);
        // Held for the slot so the editor is built and painted in this skin.
        const BuiltInSkinScope skinned(skin);
        editTimeRule editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QComboBox *type = editor.findChild<QComboBox *>();
        type->showPopup();
        QAbstractItemView *popup = type->view();
        // QTRY_VERIFY keeps the event loop running until the pop-up is visible, since it may
        // appear after showPopup returns.
        QTRY_VERIFY(popup->isVisible());
        // Height of row 1's rectangle in the pop-up view, set against the line height of the
        // view's font.
        const int row = popup->visualRect(popup->model()->index(1, 0)).height();
        const int letters = popup->fontMetrics().height();
        // Hidden before the check, so a failing QVERIFY2 does not leave the pop-up open.
        type->hidePopup();
        // Rows need at least 4 px beyond the letters: letters of 16 px need rows of 20 px or more.
        QVERIFY2(row >= letters + 4, qPrintable(QStringLiteral("rows of %1 px for letters of %2").arg(row).arg(letters)));
    }

    void driveMapRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("drive");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("disconnection");
        // The editor below is given E: and F: as its first argument, so the third row's drive is
        // one of those letters.
        QTest::newRow("defaults") << QByteArray("Z:") << QByteArray("\\\\storage\\projects") << 0 << 0;
        QTest::newRow("job bound") << QByteArray("T:") << QByteArray("\\\\storage\\textures") << 1 << 2;
        QTest::newRow("letter taken elsewhere") << QByteArray("E:") << QByteArray("\\\\nas\\e") << 1 << 1;
    }
    void driveMapRoundTrips()
    {
        QFETCH(QByteArray, drive);
        QFETCH(QByteArray, path);
        QFETCH(int, connection);
        QFETCH(int, disconnection);
        RDriveMap map;
        map.setDrive(drive);
        map.setPath(path);
        map.setConnectionPolicy(connection);
        map.setDisconnectionPolicy(disconnection);
        AddNetworkDrive editor({QStringLiteral("E:"), QStringLiteral("F:")}, {});
        editor.setMap(map);
        // setMap then map(), with no show or accept: the editor must give back every field it
        // loads, the two policies included, equal under RDriveMap's comparison.
        QCOMPARE(editor.map(), map);
    }

    void networkPathIsChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        // Taken paths are two backslashes, a server, a backslash and a share name, with anything
        // after it; each refused row breaks one of these or puts a colon or hash in the share.
        QTest::newRow("share") << "\\\\srv\\share" << true;
        QTest::newRow("a share's subfolder") << "\\\\srv\\share\\sub" << true;
        QTest::newRow("one leading backslash") << "\\srv\\share" << false;
        QTest::newRow("server alone") << "\\\\srv" << false;
        QTest::newRow("no share name") << "\\\\srv\\" << false;
        QTest::newRow("local folder") << "C:\\data" << false;
        QTest::newRow("forward slashes") << "//srv/share" << false;
        QTest::newRow("colon in the share") << "\\\\srv\\sh:are" << false;
        // It would split the mapping's entry in the settings record.
        QTest::newRow("hash in the share") << "\\\\srv\\sh#are" << false;
    }
    // Ok takes a share's path, two backslashes first; anything else is
    // refused with a message and the editor stays open.
    void networkPathIsChecked()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        // Empty lists for both constructor arguments.
        AddNetworkDrive editor({}, {});
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.findChild<QLineEdit *>(QStringLiteral("networkPath"))->setText(path);
        // Answers dialogs that open while the Ok click runs; only for refused rows is it told to
        // press a box's Ok.
        ModalDialogDriver driver;
        if (!accepted)
            driver.pressButton(QStringLiteral("Ok"));
        editor.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // An accepted path closes the editor; a refused one keeps it open and its result stays
        // unaccepted.
        QCOMPARE(editor.result() == QDialog::Accepted, accepted);
        QCOMPARE(editor.isVisible(), !accepted);
        // Waits for the driver to finish before reading the dialogs it saw.
        QVERIFY(driver.waitUntilDone());
        const QString seen = driver.seenDialogs().join(QLatin1Char('\n'));
        if (accepted)
            QVERIFY2(seen.isEmpty(), qPrintable(seen));
        else
            QVERIFY2(seen.contains(QLatin1String("Network share path is not valid!")), qPrintable(seen));
        // Accepted or not, map() reports the typed path, as UTF-8 bytes.
        QCOMPARE(editor.map().getPath(), path.toUtf8());
    }

    void pickButtonShowsItsText_data()
    {
        QTest::addColumn<QString>("skin");
        // One row per built-in skin.
        for (const QString &name : BuiltInSkinScope::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    // The button that opens the share picker shows its "..." whole in every
    // skin, within the room the skin's padding leaves for its label.
    void pickButtonShowsItsText()
    {
        QFETCH(QString, skin);
        const BuiltInSkinScope scope(skin);
        AddNetworkDrive editor({}, {});
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const auto *pick = editor.findChild<QPushButton *>(QStringLiteral("pickPath"));
        QVERIFY(pick && pick->isVisible());
        // A style option filled from the button as its painting would be, so the style reports the
        // content rectangle the skin's padding leaves.
        QStyleOptionButton option;
        option.initFrom(pick);
        option.text = pick->text();
        const QRect label = pick->style()->subElementRect(QStyle::SE_PushButtonContents, &option, pick);
        // Width of the label in the button's own font; 18 px of text fails a 16 px content
        // rectangle.
        const int needed = pick->fontMetrics().horizontalAdvance(pick->text());
        QVERIFY2(needed <= label.width(), qPrintable(QStringLiteral("\"%1\" needs %2 px, its button leaves %3 of %4")
                                                         .arg(pick->text())
                                                         .arg(needed)
                                                         .arg(label.width())
                                                         .arg(pick->width())));
    }
};

// Runs every slot of the class with the given command-line arguments and returns qExec's result,
// zero when all pass.
int runNodeSettingsEditorsTests(int argc, char **argv)
{
    NodeSettingsEditorsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodesettingseditors.moc"
