/*
 * Tests the dispatcher preferences dialog and the editors and layouts it is built from: that each
 * configuration field has a control, that a loaded record comes back byte for byte when untouched,
 * how edits are checked, how the pages fit a small screen in every skin, and how
 * runDispatcherPreferences drives the dialog and sends the result through a session. Questions
 * that the code under test asks in modal boxes are answered either by a ModalDialogDriver queued
 * before the call that opens them or by an onNextModal callback. RecordingSession keeps each
 * request instead of sending it. Four test classes, covering the dialog, the folding grid, mail
 * templates and the list editors, run from one main.
 */
#include <BuiltInSkinScope.h>
#include <ModalDialogDriver.h>
#include <NextModal.h>
#include <TestMain.h>
#include <WheelProbe.h>

#include <core/DispatcherSession.h>
#include <dispconfig/ConfigureMails.h>
#include <dispconfig/ConfigurePaths.h>
#include <dispconfig/DispatcherPreferencesDialog.h>
#include <dispconfig/DispatcherPreferencesFlow.h>
#include <dispconfig/FoldingGridLayout.h>
#include <dispconfig/MailTemplates.h>
#include <dispconfig/templatesEditorDialog.h>
#include <widgets/WrappingCaptions.h>
#include <widgets/PageIconLoader.h>
#include <widgets/QSkinnedMessageBox.h>

#include <rclientlib/RFarmConstants.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QIntValidator>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeWidget>
#include <QtTest>

using namespace RClientLib;

namespace {

// The page list's entries that do not show whole, with the room each needs.
QString cutPageEntries(const QListWidget *list)
{
    // An entry needs its size hint width plus the list's spacing on both sides; with a 120 px hint
    // and spacing 2 it needs 124 px, so a 120 px viewport reports it.
    QStringList cuts;
    for (int row = 0; row < list->count(); ++row) {
        const int needed = list->sizeHintForIndex(list->model()->index(row, 0)).width() + 2 * list->spacing();
        if (needed > list->viewport()->width())
            cuts << QStringLiteral("'%1' needs %2 px in %3").arg(list->item(row)->text()).arg(needed)
                        .arg(list->viewport()->width());
    }
    // An empty string means every entry fits, which is why the callers compare the result with
    // QString().
    return cuts.join(QLatin1String("; "));
}

// sendRequest records every request, even while offline, and returns whether the link is up;
// rights reports all rights.
class RecordingSession : public DispatcherSession
{
public:
    bool sendRequest(int code, const QByteArray &payload) override
    {
        sent.append({code, payload});
        return online;
    }
    unsigned long long rights() const override { return RClientLib::Rights::AllRights; }
    bool isOnline() const override { return online; }

    // The flow test sets this to false inside the dialog to drop the link before OK is acted on.
    bool online = true;
    // Each entry holds the request code and the payload, in the order they were sent.
    QList<QPair<int, QByteArray>> sent;
};

// A configuration with something in every group, as a dispatcher sends it.
RDispatcherConfiguration sampleConfiguration()
{
    // Every password contains "secret" so that editsAreChecked can look for it in messages. The
    // two drive maps share one drive so that removal by drive can be tested, and the mail template
    // is stored as base64 of UTF-8 text.
    RDispatcherConfiguration c;
    c.setGeneralStartDispatcher(true);
    c.setQueueDBDriver("mysql");
    c.setQueueDBPassword("db-secret");
    c.setImpersonatePassword("imp-secret");
    c.setInstancesDistinguish(3);
    c.setLogSeverityLevel(4);
    c.setFoldersPriorityCalculationMode(2);
    c.setGeneralMaximumThreads(12);
    c.setFlagJobsAsArchivedNum(9);
    c.setActivityLogsFolder("/var/log/ä");
    c.setMailSMTPAuth(true);
    c.setMailPassword("mail-secret");
    c.setNetworkClientsPort(9781);
    c.setNetworkNotificatorPort(9782);
    c.setNetworkManagementPort(9785);
    // untouchedRecordTravelsBackUnchanged needs this 0 to come back unchanged, and checkEdits must
    // not report it while the field is left alone.
    c.setWebHTTPPort(0);   // outside its range, as it came
    c.setWolMaxAttempts(0);
    c.setExitErrorsRequeueChunk(true);
    c.setEnablePostChunkAction(true);
    c.setPostChunkAction("/opt/post.sh");
    c.setPostChunkTimeout(45);
    RDriveMap map;
    map.setDrive("P:");
    map.setPath("\\\\srv\\projects");
    // The tree shows policy 2 as "Never" in its fourth column, as
    // removingAMapActsOnTheFirstOfTwinDrives checks.
    map.setDisconnectionPolicy(2);
    // The twin copies the map, so it keeps drive "P:" and policy 2 and differs only in its path.
    RDriveMap twin = map;
    twin.setPath("\\\\srv\\twin");
    c.setDriveMaps({map, twin});
    // untouchedRecordTravelsBackUnchanged expects the dialog to hand this template back decoded,
    // accents and symbol intact.
    c.setMailTemplateJobSuccess(QString::fromUtf8("Réussi %ATTR(job_name) ✓").toUtf8().toBase64());
    return c;
}

// Lower-cases only the first character, so "GeneralMaximumThreads" becomes
// "generalMaximumThreads", the object name the dialog gives the field's control.
QString controlName(const char *fieldName)
{
    QString name = QString::fromLatin1(fieldName);
    name[0] = name.at(0).toLower();
    return name;
}

// Yields null when the dialog has no control of that name or the control is of another type, since
// qobject_cast returns null on a mismatch.
template <class T>
T *control(DispatcherPreferencesDialog &dialog, const char *name)
{
    return qobject_cast<T *>(dialog.control(QLatin1String(name)));
}

} // namespace

class TestDispatcherPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Every field except the drive maps and the mail templates must have a control under its
    // lower-cased name. The dialog must also have nine pages in step with nine list entries, with
    // the drive mappings last.
    void everyFieldHasAControl()
    {
        DispatcherPreferencesDialog dialog(1, {});
        QStringList missing;
        for (int i = 0; i < RDispatcherConfiguration::FieldCount; ++i) {
            const QString name = controlName(RDispatcherConfiguration::FieldNames[i]);
            if (name == QLatin1String("driveMaps") || name.startsWith(QLatin1String("mailTemplate")))
                continue;
            if (!dialog.control(name))
                missing << name;
        }
        QCOMPARE(missing, QStringList());
        QCOMPARE(dialog.pages()->count(), 9);
        QCOMPARE(dialog.pageList()->count(), 9);
        QCOMPARE(dialog.pages()->widget(8)->objectName(), QStringLiteral("Drive_mappings"));
    }

    // The wheel over a page scrolls it: no combo box of any page changes
    // under a pointer merely passing over it.
    void wheelScrollsPagesNotFields()
    {
        DispatcherPreferencesDialog dialog(1, {});
        // This check first makes sure a combo box exists, so the probe has at least one field it
        // could turn.
        QVERIFY(control<QComboBox>(dialog, "mailJobList"));
        const QStringList turned = WheelProbe::fieldsTurned(&dialog);
        // The message names every field the probe reports turned.
        QVERIFY2(turned.isEmpty(), qPrintable(turned.join(QLatin1String(", "))));
    }

    // Every page shows its picture from the embedded "DispPrefs/" group.
    void everyPageHasItsIcon()
    {
        DispatcherPreferencesDialog dialog(1, {}, pageIconsOf(true, QStringLiteral("DispPrefs/")));
        // A missing icon gives an empty pixmap, so a size of 48x48 means each page found its
        // picture.
        for (int row = 0; row < dialog.pageList()->count(); ++row)
            QCOMPARE(dialog.pageList()->item(row)->icon().pixmap(48, 48).size(), QSize(48, 48));
    }

    // At its first size every line edit of every page shows its value
    // whole: the widest number each takes, the folders as a dispatcher
    // sends them.
    void fieldsShowTheirWholeValue()
    {
        // Longer folder paths and, through the loop below, the largest number each validated edit
        // accepts give every field its widest realistic text.
        RDispatcherConfiguration configuration = sampleConfiguration();
        configuration.setActivityLogsFolder("/var/log/rovane/activity");
        configuration.setActionsLogsFolder("/var/log/rovane/actions");
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(configuration.Marshall()));
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            if (auto *range = qobject_cast<const QIntValidator *>(edit->validator()))
                edit->setText(QString::number(range->top()));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList cut;
        for (int row = 0; row < dialog.pageList()->count(); ++row) {
            dialog.pageList()->setCurrentRow(row);
            // Events are processed so the newly current page is laid out before it is measured.
            QCoreApplication::processEvents();
            for (QLineEdit *edit : dialog.pages()->currentWidget()->findChildren<QLineEdit *>()) {
                // Hidden edits have no width to judge, and password edits are skipped because
                // their masked text is not the text measured here.
                if (!edit->isVisible() || edit->echoMode() != QLineEdit::Normal)
                    continue;
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.rect = edit->rect();
                option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
                const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
                const QMargins margins = edit->textMargins();
                // Two pixels each side inside the frame, as the field draws.
                const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
                const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
                if (needed > room)
                    cut << QStringLiteral("%1 '%2' needs %3 px, has %4").arg(edit->objectName(), edit->text())
                               .arg(needed).arg(room);
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
    }

    // A sheet that gives the page list a font of its own, as a user's skin
    // may, set before the dialog opens and changed while it shows (a skin
    // previewed): every entry shows whole, also beside the scroll bar of a
    // list too short for them all.
    void pageListShowsItsEntriesWhole_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("larger from the start") << QStringLiteral("24px") << QString();
        QTest::newRow("larger while shown") << QString() << QStringLiteral("24px");
        QTest::newRow("smaller, then larger") << QStringLiteral("9px") << QStringLiteral("24px");
    }

    void pageListShowsItsEntriesWhole()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const BuiltInSkinScope scope(QStringLiteral("Silver"));
        // The sheet is read after the scope has applied the skin, so listFont can append to it or
        // return to it.
        const QString skin = qApp->styleSheet();
        const auto listFont = [&](const QString &size) {
            // An empty size restores the skin alone; otherwise a rule for #preferencesList sets
            // the list's font size on top of the skin.
            qApp->setStyleSheet(size.isEmpty() ? skin
                                               : skin + QStringLiteral("#preferencesList { font-size: %1; }").arg(size));
        };
        listFont(before);
        DispatcherPreferencesDialog dialog(1, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget *list = dialog.pageList();
        // QTRY_COMPARE is used because the list relays out through events after the sheet changes.
        QTRY_COMPARE(cutPageEntries(list), QString());
        listFont(after);
        QTRY_COMPARE(cutPageEntries(list), QString());
        // A height of two rows cannot hold nine entries, so the vertical scroll bar appears and
        // narrows the viewport the entries must still fit.
        list->setMaximumHeight(list->sizeHintForRow(0) * 2);
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QTRY_COMPARE(cutPageEntries(list), QString());
    }

    void pagesNarrowToASmallScreen_data()
    {
        QTest::addColumn<QString>("skin");
        // One row per built-in skin.
        for (const QString &name : BuiltInSkinScope::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    // On a screen of 800x600 (the test platform's) the dialog opens whole in
    // every skin, OK and Cancel in sight, and no page scrolls sideways:
    // every group of every page lies within the width shown beside the
    // page list, none narrower than it needs, and a check box whose caption goes on over more lines is
    // as tall as its lines.
    void pagesNarrowToASmallScreen()
    {
        QFETCH(QString, skin);
        const BuiltInSkinScope scope(skin);
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(sampleConfiguration().Marshall()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The checks below only mean something on an 800x600 screen, so the test first makes sure
        // it has one.
        QCOMPARE(area.size(), QSize(800, 600));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // QTRY_VERIFY waits for the window manager to place the frame before it is checked.
        QTRY_VERIFY(area.contains(dialog.frameGeometry()));
        for (QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
            QVERIFY2(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())),
                     qPrintable(button->text()));
        auto *scroll = dialog.findChild<QScrollArea *>();
        // Only the pages scroll: the page list stays outside the scroll area.
        QVERIFY(scroll && !scroll->isAncestorOf(dialog.pageList()));
        // Each entry of the page list shows whole in the skin's font.
        QCOMPARE(cutPageEntries(dialog.pageList()), QString());
        // Collects everything wrong on the current page: any sideways scroll range, any group
        // outside the viewport or narrower than its minimum size hint, and any visible check box
        // shorter than the height its width calls for; empty means the page is fine.
        const auto cut = [&]() {
            QStringList faults;
            if (scroll->horizontalScrollBar()->maximum() > 0)
                faults << QStringLiteral("scrolls sideways by %1").arg(scroll->horizontalScrollBar()->maximum());
            for (const QGroupBox *group : dialog.pages()->currentWidget()->findChildren<QGroupBox *>()) {
                const QRect shown(group->mapTo(scroll->viewport(), QPoint(0, 0)), group->size());
                if (shown.left() < 0 || shown.right() >= scroll->viewport()->width()
                    || group->width() < group->minimumSizeHint().width())
                    faults << QStringLiteral("'%1' at x %2 to %3 in %4 px, needing %5")
                                  .arg(group->title())
                                  .arg(shown.left())
                                  .arg(shown.right())
                                  .arg(scroll->viewport()->width())
                                  .arg(group->minimumSizeHint().width());
            }
            for (const QCheckBox *box : dialog.pages()->currentWidget()->findChildren<QCheckBox *>())
                if (box->isVisible() && box->height() < box->heightForWidth(box->width()))
                    faults << QStringLiteral("'%1' %2 px high, its lines %3")
                                  .arg(box->text())
                                  .arg(box->height())
                                  .arg(box->heightForWidth(box->width()));
            return faults.join(QLatin1String("; "));
        };
        for (int row = 0; row < dialog.pageList()->count(); ++row) {
            dialog.pageList()->setCurrentRow(row);
            // The page's name goes in front of both sides so that a failure names the page, and
            // QTRY lets the layout settle after the switch.
            QTRY_COMPARE(dialog.pages()->currentWidget()->objectName() + QLatin1Char(' ') + cut(),
                         dialog.pages()->currentWidget()->objectName() + QLatin1Char(' '));
        }
    }

    void passwordsAreMasked()
    {
        DispatcherPreferencesDialog dialog(1, {});
        // Each password field is masked, while the user name beside them is not.
        for (const char *name : {"impersonatePassword", "queueDBPassword", "mailPassword"})
            QCOMPARE(control<QLineEdit>(dialog, name)->echoMode(), QLineEdit::Password);
        QCOMPARE(control<QLineEdit>(dialog, "impersonateUsername")->echoMode(), QLineEdit::Normal);
    }

    void untouchedRecordTravelsBackUnchanged()
    {
        const RDispatcherConfiguration sent = sampleConfiguration();
        DispatcherPreferencesDialog dialog(2, {});
        // A trailing NUL byte is appended; loading must still succeed and must give back the
        // record without it.
        QVERIFY(dialog.loadConfiguration(sent.Marshall() + QByteArray(1, '\0')));
        RDispatcherConfiguration back;
        QVERIFY(back.Unmarshall(dialog.saveConfiguration()));
        // Equal marshalled bytes mean nothing was changed on the way through, passwords and the
        // out-of-range HTTP port included.
        QCOMPARE(back.Marshall(), sent.Marshall());
        QCOMPARE(dialog.mailTemplates().first(), QString::fromUtf8("Réussi %ATTR(job_name) ✓"));
        // An untouched record raises no problems, even though its HTTP port is out of range.
        QVERIFY(dialog.checkEdits().isEmpty());
        // Disabled on a dispatcher that is not on Windows, but loaded.
        QVERIFY(!dialog.control(QStringLiteral("windowsNetworkDrives"))->isEnabled());
        QCOMPARE(qobject_cast<QTreeWidget *>(dialog.control(QStringLiteral("mappedDrivesList")))->topLevelItemCount(), 2);
    }

    void conversions_data()
    {
        QTest::addColumn<QByteArray>("driverIn");
        QTest::addColumn<int>("distinguishIn");
        QTest::addColumn<QByteArray>("driverOut");
        QTest::addColumn<int>("distinguishOut");
        // Driver names are lower-cased on the way back.
        QTest::newRow("mixed case driver") << QByteArray("MySQL") << 2 << QByteArray("mysql") << 2;
        QTest::newRow("sql server") << QByteArray("sqlserver") << 1 << QByteArray("sqlserver") << 1;
        // An unknown driver comes back as "sqlite", and an out-of-range value for the combo box
        // comes back as 0.
        QTest::newRow("unknown driver, combo out of range") << QByteArray("oracle") << 7 << QByteArray("sqlite") << 0;
    }
    void conversions()
    {
        QFETCH(QByteArray, driverIn);
        QFETCH(int, distinguishIn);
        RDispatcherConfiguration c;
        c.setQueueDBDriver(driverIn);
        c.setInstancesDistinguish(distinguishIn);
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(c.Marshall()));
        RDispatcherConfiguration back;
        QVERIFY(back.Unmarshall(dialog.saveConfiguration()));
        QTEST(back.getQueueDBDriver(), "driverOut");
        QTEST(back.getInstancesDistinguish(), "distinguishOut");
    }

    void unreadableRecordTouchesNothing()
    {
        DispatcherPreferencesDialog dialog(1, {});
        auto *threads = control<QLineEdit>(dialog, "generalMaximumThreads");
        threads->setText(QStringLiteral("5"));
        // A record that does not unmarshal must fail without touching any control, so the edit
        // made before keeps its "5".
        QVERIFY(!dialog.loadConfiguration("1\n0\nnot a configuration"));
        QCOMPARE(threads->text(), QStringLiteral("5"));
    }

    void editsAreChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        // Ports below 1000 are refused; the limits come from the message checked in
        // okRefusesBadEditsAndStaysOpen.
        QTest::newRow("port below range") << "networkClientsPort" << "80" << true;
        QTest::newRow("port in range") << "networkClientsPort" << "9790" << false;
        // 9782 is already the notificator port in the sample, so using it again is refused.
        QTest::newRow("port shared") << "networkManagementPort" << "9782" << true;
        QTest::newRow("empty count") << "generalMaximumThreads" << "" << true;
        QTest::newRow("zero count") << "generalMaximumThreads" << "0" << true;
        // Zero wake-up attempts is allowed, unlike a zero thread count.
        QTest::newRow("zero wake-up attempts") << "wolMaxAttempts" << "0" << false;
        QTest::newRow("free number not a number") << "flagJobsAsArchivedNum" << "seven" << true;
        // The sample enables the post-chunk action, so a program name of blanks only is refused.
        QTest::newRow("enabled action without program") << "postChunkAction" << " " << true;
        QTest::newRow("password") << "queueDBPassword" << "new secret" << false;
    }
    void editsAreChecked()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(sampleConfiguration().Marshall()));
        // Each row edits a single field of the loaded sample; every other field stays as it came.
        qobject_cast<QLineEdit *>(dialog.control(field))->setText(value);
        const QStringList problems = dialog.checkEdits();
        QCOMPARE(!problems.isEmpty(), refused);
        // A secret never shows up in a message.
        QVERIFY(!problems.join(QString()).contains(QLatin1String("secret")));
    }

    void okRefusesBadEditsAndStaysOpen()
    {
        RecordingSession session;
        QStringList boxes;
        // OK with a bad port: refused with a box, the dialog stays; then Cancel.
        onNextModal<DispatcherPreferencesDialog>([&boxes](DispatcherPreferencesDialog *dialog) {
            qobject_cast<QLineEdit *>(dialog->control(QStringLiteral("webHTTPPort")))->setText(QStringLiteral("1"));
            // The timer is queued before OK is clicked, so it runs inside the message box's own
            // event loop, records the box's text and closes it.
            QTimer::singleShot(0, [&boxes] {
                auto *box = QApplication::activeModalWidget();
                QVERIFY(box && !qobject_cast<DispatcherPreferencesDialog *>(box));
                boxes << qobject_cast<QSkinnedMessageBox *>(box)->text();
                box->close();
            });
            dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
            // A refused OK leaves the dialog open.
            QVERIFY(dialog->isVisible());
            dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        });
        DispatcherPreferencesHost host;
        // After Cancel the flow reports false, shows exactly one box and sends nothing.
        QVERIFY(!runDispatcherPreferences(session, sampleConfiguration().Marshall(), host));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QLatin1String("HTTP port: \"1\" is not a whole number from 1000 to 65535.")), qPrintable(boxes.first()));
        QVERIFY(session.sent.isEmpty());
    }

    void flowSendsTheEditedRecord()
    {
        RecordingSession session;
        QStringList events;
        DispatcherPreferencesHost host;
        // Each host callback logs an event, so the test can check the order of the wait, its
        // closing and any error report.
        host.showWait = [&](const QString &text) { events << QStringLiteral("wait ") + text; };
        host.closeWait = [&] { events << QStringLiteral("close"); };
        host.dataException = [&] { events << QStringLiteral("exception"); };

        // Unreadable: reported, wait closed, no dialog, nothing sent.
        QVERIFY(!runDispatcherPreferences(session, "garbage", host));
        // An unreadable record reports the error and closes the wait, without ever showing the
        // sending wait.
        QCOMPARE(events, QStringList({"exception", "close"}));
        QVERIFY(session.sent.isEmpty());

        // The pages are built while the wait is up, and the window answers
        // meanwhile: a turn of the event loop comes before the wait closes.
        events.clear();
        // A single-shot timer only fires when the event loop turns, so "turn" coming before
        // "close" shows that events are processed while the pages are built.
        QTimer::singleShot(0, [&events] { events << QStringLiteral("turn"); });
        onNextModal<DispatcherPreferencesDialog>([](DispatcherPreferencesDialog *dialog) {
            qobject_cast<QCheckBox *>(dialog->control(QStringLiteral("notifyExclusions")))->setChecked(true);
            dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(runDispatcherPreferences(session, sampleConfiguration().Marshall(), host));
        // The wait shown after the dialog is the one for sending the record.
        QCOMPARE(events, QStringList({"turn", "close", "wait Streaming data to/from the Dispatcher service..."}));
        QCOMPARE(session.sent.size(), 1);
        // One request is sent, with code 882 and the sample record in which only notifyExclusions
        // changed.
        QCOMPARE(session.sent.first().first, 882);
        RDispatcherConfiguration expected = sampleConfiguration();
        expected.setNotifyExclusions(true);
        QCOMPARE(session.sent.first().second, expected.Marshall());

        // The link went down while the dialog was open: nothing sent, no wait.
        events.clear();
        session.sent.clear();
        onNextModal<DispatcherPreferencesDialog>([&session](DispatcherPreferencesDialog *dialog) {
            // Going offline inside the dialog means that after accept the flow sends nothing and
            // shows no sending wait, so only the first wait's close is logged.
            session.online = false;
            dialog->accept();
        });
        QVERIFY(!runDispatcherPreferences(session, sampleConfiguration().Marshall(), host));
        QCOMPARE(events, QStringList({"close"}));
        QVERIFY(session.sent.isEmpty());
    }

    void enablersFollowTheLoadedValues()
    {
        RDispatcherConfiguration c = sampleConfiguration();
        // With SMTP authentication off the mail password is disabled. The web port follows
        // webEnable, which the sample leaves off, and the post-chunk timeout follows its override
        // check box.
        c.setMailSMTPAuth(false);
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(c.Marshall()));
        QVERIFY(!dialog.control(QStringLiteral("mailPassword"))->isEnabled());
        QVERIFY(!dialog.control(QStringLiteral("webHTTPPort"))->isEnabled());
        QVERIFY(dialog.control(QStringLiteral("postChunkAction"))->isEnabled());
        QVERIFY(!dialog.control(QStringLiteral("postChunkTimeout"))->isEnabled());
        QVERIFY(dialog.control(QStringLiteral("networkStatisticsResolution"))->isEnabled());
        control<QCheckBox>(dialog, "overridePostChunkTimeout")->click();
        QVERIFY(dialog.control(QStringLiteral("postChunkTimeout"))->isEnabled());
        control<QCheckBox>(dialog, "webEnable")->click();
        QVERIFY(dialog.control(QStringLiteral("webHTTPPort"))->isEnabled());
    }

    void editingAMapKeepsItsDrive()
    {
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(sampleConfiguration().Marshall()));
        auto *tree = qobject_cast<QTreeWidget *>(dialog.control(QStringLiteral("mappedDrivesList")));
        ModalDialogDriver driver;
        // No selection: no editor, the tree is only rebuilt.
        dialog.editMap();
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(dialog.control(QStringLiteral("mappedDeleteMap"))->isEnabled());
        // The driver is queued before editMap: it types the new path into the editor's field and
        // presses OK.
        driver.typeText(QStringLiteral("\\\\nas\\edited"), QStringLiteral("OK"));
        dialog.editMap();
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(driver.seenDialogs().size(), 1);
        // Editing changes only the path; the drive and the second map stay as they were.
        QCOMPARE(dialog.driveMaps().at(0).getDrive(), QByteArray("P:"));
        QCOMPARE(dialog.driveMaps().at(0).getPath(), QByteArray("\\\\nas\\edited"));
        QCOMPARE(dialog.driveMaps().at(1).getPath(), QByteArray("\\\\srv\\twin"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("\\\\nas\\edited"));
    }

    void removingAMapActsOnTheFirstOfTwinDrives()
    {
        DispatcherPreferencesDialog dialog(1, {});
        QVERIFY(dialog.loadConfiguration(sampleConfiguration().Marshall()));
        auto *tree = qobject_cast<QTreeWidget *>(dialog.control(QStringLiteral("mappedDrivesList")));
        // The second row is selected, but its drive "P:" is shared with the first row.
        tree->setCurrentItem(tree->topLevelItem(1));
        ModalDialogDriver driver;
        // The first removal is answered with Cancel and keeps both maps; the second is answered
        // with Yes.
        driver.pressButton(QStringLiteral("Cancel")).pressButton(QStringLiteral("Yes"));
        dialog.removeMap();
        QCOMPARE(dialog.driveMaps().size(), 2);
        tree->setCurrentItem(tree->topLevelItem(1));
        dialog.removeMap();
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(dialog.driveMaps().size(), 1);
        // What remains is the twin, so the first map with the selected drive was removed, not the
        // selected row.
        QCOMPARE(dialog.driveMaps().first().getPath(), QByteArray("\\\\srv\\twin"));
        QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("Never"));
    }
};

class TestMailTemplates : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        // Template 5's default is pinned exactly, an index out of range such as 99 falls back to
        // template 0, and every default must pass the tag check.
        QCOMPARE(MailTemplates::defaultText(5),
                 QStringLiteral("<html>\n\t<head>\n\t\t<title>Rovane - Log dump</title>\n\t</head>\n\t<body>\n"
                                "\t\t<table class=\"log\">%ATTR(LOGS)</table>\n\t</body>\n</html>\n"));
        QVERIFY(MailTemplates::defaultText(2).contains(
            QStringLiteral("\t\t\t\t<td>Job %ATTR(job_name)(%ATTR(job_id)) started on %ATTR(job_starting_time) completed on "
                           "%ATTR(job_ending_time)\n<BR>Some frames have been requeued<BR>\n\t\t\t\t</td>\n")));
        QCOMPARE(MailTemplates::defaultText(99), MailTemplates::defaultText(0));
        for (int i = 0; i < MailTemplates::Count; ++i)
            QVERIFY2(MailTemplates::problems(i, MailTemplates::defaultText(i)).isEmpty(), qPrintable(QString::number(i)));
    }

    void lenientBase64()
    {
        // Characters outside the base64 alphabet, like the '*' here, are skipped on decoding;
        // encode and decode round-trip non-ASCII text.
        QCOMPARE(MailTemplates::decode("aGVs*bG8="), QStringLiteral("hello"));
        QCOMPARE(MailTemplates::decode(MailTemplates::encode(QStringLiteral("ü €"))), QStringLiteral("ü €"));
    }

    void problems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // Each broken tag counts once: a tag must close on its own line and have a nonempty name
        // without blanks, so the last row has two faults.
        QTest::newRow("fine") << "a %ATTR(job_id) b %ATTR(LOGS)" << 0;
        QTest::newRow("no tags") << "<p>plain</p>" << 0;
        QTest::newRow("left open") << "%ATTR(job_id b" << 1;
        QTest::newRow("closed on the next line") << "%ATTR(job_id\n)" << 1;
        QTest::newRow("empty name") << "%ATTR()" << 1;
        QTest::newRow("blank in name") << "%ATTR(job id) %ATTR(x" << 2;
    }
    void problems()
    {
        QFETCH(QString, text);
        QTEST(MailTemplates::problems(1, text).size(), "count");
    }

    void editorAsksBeforeSwitching()
    {
        templatesEditorDialog editor;
        QStringList texts;
        for (int i = 0; i < MailTemplates::Count; ++i)
            texts << QStringLiteral("text %1").arg(i);
        editor.setTemplates(texts);
        QCOMPARE(editor.templateText()->toPlainText(), QStringLiteral("text 0"));

        ModalDialogDriver driver;
        // The driver answers three questions in turn, one for each switch made while the shown
        // template has unsaved changes.
        driver.pressButton(QStringLiteral("Cancel")).pressButton(QStringLiteral("No")).pressButton(QStringLiteral("Yes"));
        editor.templateText()->setPlainText(QStringLiteral("edited 0"));
        editor.templatesList()->setCurrentIndex(1);   // Cancel: stays, edit kept
        QCOMPARE(editor.templatesList()->currentIndex(), 0);
        QCOMPARE(editor.templateText()->toPlainText(), QStringLiteral("edited 0"));
        editor.templatesList()->setCurrentIndex(1);   // No: switches, edit dropped
        QCOMPARE(editor.templateText()->toPlainText(), QStringLiteral("text 1"));
        // The undo history is cleared on a switch, so undo cannot bring back the previous
        // template's text.
        QVERIFY(!editor.templateText()->document()->isUndoAvailable());
        editor.restoreDefaults();
        editor.templatesList()->setCurrentIndex(2);   // Yes: stored first
        QVERIFY(driver.waitUntilDone());
        QStringList back;
        editor.getTemplates(back);
        // Template 0 keeps "text 0" because its edit was dropped with No; template 1 holds the
        // defaults stored by Yes.
        QCOMPARE(back.at(0), QStringLiteral("text 0"));
        QCOMPARE(back.at(1), MailTemplates::defaultText(1));
        QCOMPARE(back.at(2), QStringLiteral("text 2"));
    }

    void editorRefusesBrokenTags()
    {
        templatesEditorDialog editor;
        editor.setTemplates(QVector<QString>(7, QStringLiteral("%ATTR(broken")).toList());
        editor.show();
        // Untouched: what came may go back.
        editor.preAccept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));

        templatesEditorDialog second;
        second.setTemplates(QVector<QString>(7).toList());
        second.show();
        second.templateText()->setPlainText(QStringLiteral("Job %ATTR(job_name"));
        // Apply stores the broken edit. preAccept then raises a box mentioning "not closed", the
        // driver confirms it with Ok, and the editor stays open.
        second.buttonBox()->button(QDialogButtonBox::Apply)->click();
        ModalDialogDriver driver;
        driver.pressButton(QStringLiteral("Ok"));
        second.preAccept();
        QVERIFY(driver.waitUntilDone());
        QVERIFY(second.isVisible());
        QVERIFY(driver.seenDialogs().join(QString()).contains(QLatin1String("not closed")));
    }
};

class TestListEditors : public QObject
{
    Q_OBJECT

private slots:
    void mailContent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("valid");
        // Valid content is at least two addresses joined by ';' with no blanks, line breaks or
        // trailing separator; a single address is not enough.
        QTest::newRow("two") << "a@b.c;d@e.f" << true;
        QTest::newRow("three, upper case") << "A@B.C;d@e.f;x.y@z.org" << true;
        QTest::newRow("one") << "a@b.c" << false;
        QTest::newRow("trailing separator") << "a@b.c;d@e.f;" << false;
        QTest::newRow("blank") << "a@b.c; d@e.f" << false;
        QTest::newRow("line break") << "a@b.c;\nd@e.f" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mailContent()
    {
        QFETCH(QString, content);
        QTEST(ConfigureMails::contentIsValid(content), "valid");
    }

    void mailListsIdsAndNames()
    {
        QList<RMailList *> lists;
        for (int id : {3, 7}) {
            auto *list = new RMailList;
            list->setId(id);
            list->setName(id == 3 ? "untitled" : "leads");
            lists << list;
        }
        ConfigureMails editor;
        editor.setMailLists(lists);
        // New lists take ids from the highest existing one, 7, on up: 8 and then 9. The duplicate
        // of row 1 gets 10, and all three get "untitled" names numbered on from 2.
        editor.addNew();
        editor.addNew();
        editor.mailsWidget()->setCurrentRow(1);
        editor.duplicateMail();
        QList<RMailList *> back;
        editor.getMailLists(back);
        QCOMPARE(back.size(), 5);
        QCOMPARE(back.at(2)->getId(), 8);
        QCOMPARE(back.at(2)->getName(), QByteArray("untitled2"));
        QCOMPARE(back.at(3)->getName(), QByteArray("untitled3"));
        QCOMPARE(back.at(4)->getId(), 10);
        QCOMPARE(back.at(4)->getName(), QByteArray("untitled4"));
        qDeleteAll(lists);
        // Both the given and the returned lists are deleted, so the test relies on getMailLists
        // handing back objects of its own.
        qDeleteAll(back);
    }

    void mailListEditAskedOnLeaving()
    {
        auto *first = new RMailList;
        first->setId(1);
        first->setName("one");
        first->setContent("a@b.c;d@e.f");
        auto *second = new RMailList(*first);
        second->setId(2);
        second->setName("two");
        const QList<RMailList *> lists = {first, second};
        ConfigureMails editor;
        editor.setMailLists(lists);
        editor.mailsWidget()->setCurrentRow(0);
        // Apply is enabled only once the shown content has been edited.
        QVERIFY(!editor.applyButton()->isEnabled());
        editor.mailContent()->setPlainText(QStringLiteral("only@one.address"));
        QVERIFY(editor.applyButton()->isEnabled());
        ModalDialogDriver driver;
        // Apply? Yes; the content is one address: keep it anyway? No.
        driver.pressButton(QStringLiteral("Yes")).pressButton(QStringLiteral("No"));
        editor.mailsWidget()->setCurrentRow(1);
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(editor.mailsWidget()->currentRow(), 0);
        QCOMPARE(editor.mailContent()->toPlainText(), QStringLiteral("only@one.address"));
        QList<RMailList *> back;
        editor.getMailLists(back);
        QCOMPARE(back.first()->getContent(), QByteArray("a@b.c;d@e.f"));
        qDeleteAll(back);
        qDeleteAll(lists);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("drive");
        QTest::addColumn<bool>("unix");
        // A network path needs a host and a share; a drive path is a letter of either case and a
        // colon, then optionally parts without dots or blanks; a Unix path needs at least one part
        // and no trailing slash.
        QTest::newRow("share") << "\\\\srv-1.lan\\projects\\a" << true << false << false;
        QTest::newRow("host only") << "\\\\srv" << false << false << false;
        QTest::newRow("drive alone") << "P:" << false << true << false;
        QTest::newRow("drive path") << "p:\\shows\\ep_1" << false << true << false;
        QTest::newRow("drive with dot") << "P:\\a.b" << false << false << false;
        QTest::newRow("drive with blank") << "P:\\a b" << false << false << false;
        QTest::newRow("unix") << "/mnt/projects.v2" << false << false << true;
        QTest::newRow("unix root") << "/" << false << false << false;
        QTest::newRow("unix trailing slash") << "/mnt/" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void paths()
    {
        QFETCH(QString, path);
        QTEST(ConfigurePaths::isNetworkPath(path), "network");
        QTEST(ConfigurePaths::isDrivePath(path), "drive");
        QTEST(ConfigurePaths::isUnixPath(path), "unix");
    }

    void repositoriesIdsNamesAndScope()
    {
        auto *repository = new RRepository;
        repository->setId(4);
        repository->setName("Untitled");
        repository->setScope(9);
        const QList<RRepository *> list = {repository};
        ConfigurePaths editor;
        // The added repository takes the given next id, 10, and its name is numbered after the
        // existing "Untitled".
        editor.setNextRepositoryId(10);
        editor.setRepositories(list);
        // Column 1 shows scope 9 as "Global", and the scope index 2 chosen below as "Client".
        QCOMPARE(editor.pathsWidget()->topLevelItem(0)->text(1), QStringLiteral("Global"));
        editor.addNew();
        editor.pathsWidget()->setCurrentItem(editor.pathsWidget()->topLevelItem(1));
        editor.field(QStringLiteral("winPath"))->setText(QStringLiteral("\\\\srv\\share"));
        editor.field(QStringLiteral("serverPath"))->setText(QStringLiteral("/srv/share"));
        editor.field(QStringLiteral("linuxPath"))->setText(QStringLiteral("/mnt/share"));
        editor.field(QStringLiteral("macPath"))->setText(QStringLiteral("/Volumes/share"));
        editor.pathScope()->setCurrentIndex(2);
        // itemEdited and then applyChanges store the path and scope edits into the selected
        // repository.
        editor.itemEdited();
        editor.applyChanges();
        QList<RRepository *> back;
        editor.getRepositories(back);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(1)->getId(), 10);
        QCOMPARE(back.at(1)->getName(), QByteArray("Untitled2"));
        QCOMPARE(back.at(1)->getScope(), 2);
        QCOMPARE(back.at(1)->getMacSide(), QByteArray("/Volumes/share"));
        QCOMPARE(editor.pathsWidget()->topLevelItem(1)->text(1), QStringLiteral("Client"));
        qDeleteAll(back);
        qDeleteAll(list);
    }
};

namespace {

// A group of a page: wants 150 px of width, narrows to 100 (the one across
// columns wants 250, narrows to 150).
class Block : public QWidget
{
public:
    // The hints are fixed: least is the minimum width and wanted the preferred width, both 30 px
    // high.
    Block(const QString &name, int least, int wanted) : m_least(least), m_wanted(wanted)
    {
        setObjectName(name);
    }
    QSize minimumSizeHint() const override { return QSize(m_least, 30); }
    QSize sizeHint() const override { return QSize(m_wanted, 30); }

private:
    int m_least;
    int m_wanted;
};

} // namespace

class TestFoldingGrid : public QObject
{
    Q_OBJECT

private slots:
    void arrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("folded");
        // With spacing 6, two wanted widths need 150+6+150 = 306 px and two least widths need
        // 100+6+100 = 206 px, so 205 px is the first width that folds.
        QTest::newRow("roomy") << 500 << "A B|C D|E" << false;
        QTest::newRow("as wanted") << 306 << "A B|C D|E" << false;
        QTest::newRow("between least and wanted") << 250 << "A B|C D|E" << false;
        QTest::newRow("at the least side by side") << 206 << "A B|C D|E" << false;
        QTest::newRow("a pixel less") << 205 << "A|C|B|D|E" << true;
        QTest::newRow("narrowest") << 150 << "A|C|B|D|E" << true;
    }

    // Side by side while the columns' least widths fit, the row across both
    // columns below them; narrower, one group under the other down the
    // first column, then down the second, the row across last. No group is
    // given less than its least width nor passes the right edge, and the
    // height for the width is the height the groups take.
    void arrangement()
    {
        QFETCH(int, width);
        QFETCH(QString, rows);
        QFETCH(bool, folded);
        QWidget page;
        auto *layout = new FoldingGridLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        QList<Block *> blocks;
        for (const char *name : {"A", "B", "C", "D"})
            blocks << new Block(QLatin1String(name), 100, 150);
        blocks << new Block(QStringLiteral("E"), 150, 250);
        layout->addWidget(blocks.at(0), 0, 0);
        layout->addWidget(blocks.at(1), 0, 1);
        layout->addWidget(blocks.at(2), 1, 0);
        layout->addWidget(blocks.at(3), 1, 1);
        // E starts in column 0 and spans both columns.
        layout->addWidget(blocks.at(4), 2, 0, 2);
        // Folded, every group sits in one column, so the least width of the whole layout is the
        // widest least width, E's 150.
        QCOMPARE(layout->minimumSize().width(), 150);
        QCOMPARE(layout->foldsAt(width), folded);
        const int height = layout->heightForWidth(width);
        layout->setGeometry(QRect(0, 0, width, height));

        // Sorting by top, then left, reads the groups row by row; blocks with the same top are
        // joined by a blank and each new row starts with '|'.
        std::sort(blocks.begin(), blocks.end(), [](const Block *a, const Block *b) {
            return std::make_pair(a->y(), a->x()) < std::make_pair(b->y(), b->x());
        });
        QString seen;
        int bottom = 0;
        for (const Block *block : blocks) {
            if (!seen.isEmpty())
                seen += block->y() == blocks.at(blocks.indexOf(const_cast<Block *>(block)) - 1)->y() ? " " : "|";
            seen += block->objectName();
            QVERIFY2(block->width() >= block->minimumSizeHint().width() && block->x() >= 0
                         && block->geometry().right() < width,
                     qPrintable(QStringLiteral("%1 at x %2, %3 wide").arg(block->objectName()).arg(block->x())
                                    .arg(block->width())));
            bottom = qMax(bottom, block->geometry().bottom() + 1);
        }
        QCOMPARE(seen, rows);
        // The lowest bottom edge must equal heightForWidth, so the height asked for is exactly the
        // height the groups take.
        QCOMPARE(bottom, height);
        if (!folded)
            QCOMPARE(blocks.last()->width(), width);
    }

    void captionsWrapOnlyWhenNarrowed_data()
    {
        QTest::addColumn<QString>("skin");
        for (const QString &name : BuiltInSkinScope::names())
            QTest::newRow(qPrintable(name)) << name;
    }

    // A caption given the width it asks for keeps to one line, as high as
    // the same caption that never wraps; narrowed to its longest word it
    // goes on over more lines.
    void captionsWrapOnlyWhenNarrowed()
    {
        QFETCH(QString, skin);
        const BuiltInSkinScope scope(skin);
        for (const QString &text : {QStringLiteral("Folders priority calculation mode:"),
                                    QStringLiteral("Launch any process inside a shell (valid only for Mac and Linux)")}) {
            QWidget page;
            auto *label = new WrappingLabel(text, &page);
            auto *oneLine = new QLabel(text, &page);
            auto *check = new WrappingCheckBox(text, &page);
            auto *plainCheck = new QCheckBox(text, &page);
            page.ensurePolished();
            // At its hint width the wrapping label stays one line, exactly as high as a plain
            // QLabel, and the wrapping check box asks for the same size as a plain one.
            QCOMPARE(label->heightForWidth(label->sizeHint().width()), oneLine->sizeHint().height());
            QCOMPARE(check->sizeHint(), plainCheck->sizeHint());
            QCOMPARE(check->heightForWidth(check->sizeHint().width()), plainCheck->sizeHint().height());
            QVERIFY(label->minimumSizeHint().width() < label->sizeHint().width());
            QVERIFY(check->minimumSizeHint().width() < check->sizeHint().width());
            // At its minimum width, that of its longest word, each caption takes more lines than
            // one.
            QVERIFY(label->heightForWidth(label->minimumSizeHint().width()) > oneLine->sizeHint().height());
            QVERIFY(check->heightForWidth(check->minimumSizeHint().width()) > plainCheck->sizeHint().height());
        }
    }
};

// Runs all four test classes from one executable.
ROVANE_TEST_MAIN_MULTI(runTestClass<TestDispatcherPreferences>, runTestClass<TestFoldingGrid>, runTestClass<TestMailTemplates>,
                       runTestClass<TestListEditors>)
#include "tst_dispconfig.moc"
