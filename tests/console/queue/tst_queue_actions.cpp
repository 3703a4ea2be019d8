// Every job action against the scripted dispatcher: the exact request it
// sends for a selection, with the dialogs answered as a user would.
#include "tst_queue.h"

#include <core/ViewKeys.h>

#include "ModalDialogDriver.h"

#include <JobFolderView.h>
#include <JobView.h>
#include <JobViewHolder.h>

#include <rclientlib/RFarmConstants.h>

#include <QueueServices.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTreeView>
#include <QtTest>

namespace Rights = RClientLib::Rights;

namespace {

// Steps for the dialog driver: "press:Yes", "type:text:Ok".
void queueSteps(ModalDialogDriver &driver, const QStringList &steps)
{
    // Each step is split on ':' into a verb and its fields, and a step with an unknown verb is
    // skipped. With "type::Ok" the text field is empty, so an empty line is typed before Ok is
    // pressed.
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts.value(0) == QLatin1String("press"))
            driver.pressButton(parts.value(1));
        else if (parts.value(0) == QLatin1String("type"))
            driver.typeText(parts.value(1), parts.value(2));
        else if (parts.value(0) == QLatin1String("close"))
            driver.closeDialog();
    }
}

// The folder picker's rows top to bottom, every branch open.
QList<QModelIndex> pickerRows(JobFolderView *picker)
{
    // Expanding every branch first lets indexBelow reach nested folders; rows under a closed
    // branch would not be listed.
    QTreeView *tree = picker->tree();
    tree->expandAll();
    QList<QModelIndex> rows;
    // Walks the visible rows from the first top-level row until indexBelow returns an invalid
    // index past the last one.
    for (QModelIndex index = tree->model()->index(0, 0); index.isValid();
         index = tree->indexBelow(index))
        rows << index;
    return rows;
}

} // namespace

// Each row gives a command key, the selected ids, the dialog answers and the exact requests
// expected. Payloads are lines ending in '\n', usually the comma-joined ids first. For example,
// pausing {12, 15} sends only "12\n", because 15 is already paused.
void tst_Queue::actionRequests_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Requests>("expected");

    // The running job 12 and the paused job 15, which belongs to another user.
    const QList<int> both{12, 15};
    QTest::newRow("pause skips the paused job") << "jobPause" << both << QStringList()
                                                << one(841, "12\n");
    // Neither the paused job 15 nor the completed job 20 is paused, so nothing at all is sent.
    QTest::newRow("pause with nothing pausable") << "jobPause" << QList<int>{15, 20}
                                                 << QStringList() << Requests();
    QTest::newRow("resume") << "jobResume" << both << QStringList() << one(842, "15\n");
    QTest::newRow("resume without paused jobs") << "jobResume" << QList<int>{12}
                                                << QStringList() << Requests();
    // Folder 7 is left out of the payload: only job 12 is reinitialised after the Yes.
    QTest::newRow("reinit yes, jobs only") << "jobReinit" << QList<int>{7, 12}
                                           << QStringList{"press:Yes"} << one(843, "12\n");
    QTest::newRow("reinit no") << "jobReinit" << both << QStringList{"press:No"} << Requests();
    QTest::newRow("kill and pause") << "jobKillandpause" << QList<int>{7, 12} << QStringList()
                                    << one(865, "12\n");
    // Unlike pause, the kill commands send both jobs, paused or not.
    QTest::newRow("kill and redo") << "jobKillandredo" << both << QStringList()
                                   << one(866, "12,15\n");
    QTest::newRow("kill and go") << "jobKillandgo" << both << QStringList()
                                 << one(867, "12,15\n");
    // Lock leaves out the already locked job 20, and unlock sends only that job.
    QTest::newRow("lock") << "jobLock" << QList<int>{12, 20} << QStringList() << one(850, "12\n");
    QTest::newRow("unlock") << "jobUnlock" << QList<int>{12, 20} << QStringList()
                            << one(849, "20\n");
    // Of 20 (completed) and 22 (on queue), only 20 is archived.
    QTest::newRow("archive") << "jobArchive" << QList<int>{20, 22} << QStringList()
                             << one(851, "20\n");
    QTest::newRow("unarchive") << "jobUnarchive" << QList<int>{21} << QStringList()
                               << one(852, "21\n");
    // After the Yes, the locked job 20 is skipped. When only locked jobs are selected, no answer
    // is queued, so no question may be asked either.
    QTest::newRow("delete asks, skips locked") << "jobDelete" << QList<int>{12, 20}
                                               << QStringList{"press:Yes"} << one(837, "12\n");
    QTest::newRow("delete locked only: no question") << "jobDelete" << QList<int>{20}
                                                     << QStringList() << Requests();
    QTest::newRow("delete answered no") << "jobDelete" << QList<int>{12}
                                        << QStringList{"press:No"} << Requests();
    // This command keeps only the requeued job 22 out of the selection {12, 22}.
    QTest::newRow("delete requeued") << "jobDeleteRequeuedSelection" << QList<int>{12, 22}
                                     << QStringList{"press:Yes"} << one(837, "22\n");
    // The target parent comes first (-1 for the root), then the ids with a trailing comma.
    QTest::newRow("move to root keeps the comma") << "rootJobs" << both << QStringList()
                                                  << one(809, "-1\n12,15,\n");
    // Pressing Ok with the check box untouched adds a 0 line after the ids.
    QTest::newRow("start on, check box cleared") << "jobStartOn" << both
                                                 << QStringList{"press:Ok"}
                                                 << one(846, "12,15\n0\n");
    // The typed value follows the ids; the same dialog answered with Cancel sends nothing.
    QTest::newRow("priority") << "jobChangePriority" << QList<int>{12}
                              << QStringList{"type:77:Ok"} << one(832, "12\n77\n");
    QTest::newRow("priority cancelled") << "jobChangePriority" << QList<int>{12}
                                        << QStringList{"type:77:Cancel"} << Requests();
    QTest::newRow("project") << "jobChangeProject" << both << QStringList{"type:P1:Ok"}
                             << one(834, "12,15\nP1\n");
    // An empty typed department still sends its line, so the payload ends with an empty line.
    QTest::newRow("department, empty line") << "jobChangeDepartment" << both
                                            << QStringList{"type::Ok"}
                                            << one(833, "12,15\n\n");
    QTest::newRow("maximum instances") << "jobChangeMaxNodes" << QList<int>{12}
                                       << QStringList{"type:5:Ok"} << one(895, "12\n5\n");
    QTest::newRow("dependencies") << "jobChangeDepend" << QList<int>{12}
                                  << QStringList{"type:3,4:Ok"} << one(844, "12\n3,4\n");
    // Notes keep folder 7 in the payload, while environment, in the next row, drops it.
    QTest::newRow("notes") << "jobChangeNotes" << QList<int>{7, 12}
                           << QStringList{"type:hello:Ok"} << one(894, "7,12\nhello\n");
    QTest::newRow("environment, jobs only") << "changeEnvironment" << QList<int>{7, 12}
                                            << QStringList{"type:A=1:Ok"}
                                            << one(929, "12\nA=1\n");
    QTest::newRow("exit codes check") << "changeExitCodesCheck" << QList<int>{12}
                                      << QStringList{"press:Ok"} << one(930, "12\n0\n");
    QTest::newRow("logs check") << "changeLogsCheck" << QList<int>{12}
                                << QStringList{"press:Ok"} << one(931, "12\n0\n");
    QTest::newRow("depend mode success") << "jobChangeDependModeSuccess" << both
                                         << QStringList() << one(845, "12,15\n0\n");
    QTest::newRow("depend mode warning") << "jobChangeDependModeWarning" << both
                                         << QStringList() << one(845, "12,15\n1\n");
    QTest::newRow("depend mode error") << "jobChangeDependModeError" << both << QStringList()
                                       << one(845, "12,15\n2\n");
    // Folder 7 is dropped. The override flag line (1, switched on in the test body) comes before
    // the typed timeout.
    QTest::newRow("chunks timeout: flag first") << "setChunksTimeout" << QList<int>{12, 7}
                                                << QStringList{"type:30:Ok"}
                                                << one(937, "12\n1\n30\n");
    QTest::newRow("mail address: flag first") << "setMailAddress" << QList<int>{12}
                                              << QStringList{"type:a@b.c:Ok"}
                                              << one(939, "12\n1\na@b.c\n");
    // Ok with nothing changed sends two 0 lines after the id.
    QTest::newRow("job notifications") << "setJobNotifications" << QList<int>{12}
                                       << QStringList{"press:Ok"} << one(940, "12\n0\n0\n");
    QTest::newRow("minimum cores") << "jobSetMinimumCores" << QList<int>{12}
                                   << QStringList{"type:4:Ok"} << one(899, "12\n0\n4\n");
    // The typed 1234567 is written in %g form, with six significant digits: 1.23457e+06.
    QTest::newRow("minimum ram in %g") << "jobSetMinimumRamAmount" << QList<int>{12}
                                       << QStringList{"type:1234567:Ok"}
                                       << one(902, "12\n0\n1.23457e+06\n");
    QTest::newRow("minimum speed") << "jobSetMinimumCoresSpeed" << QList<int>{12}
                                   << QStringList{"type:2.5:Ok"} << one(901, "12\n0\n2.5\n");
    QTest::newRow("valid exit codes") << "jobSetProcessValidExitCodes" << QList<int>{12}
                                      << QStringList{"type:0,1:Ok"} << one(904, "12\n0\n0,1\n");
    QTest::newRow("override cancelled") << "jobSetProcessErrorLogTexts" << QList<int>{12}
                                        << QStringList{"type:x:Cancel"} << Requests();
    // For the frames mask the typed path comes first and the flag 1 follows it, the reverse of the
    // timeout and mail rows.
    QTest::newRow("frames mask: path before flag") << "changeFramesPrefixPath" << QList<int>{12}
                                                   << QStringList{"type:/out/s.####.exr:Ok"}
                                                   << one(933, "12\n/out/s.####.exr\n1\n");
    // Ok with nothing changed sends five 0 lines after the id.
    QTest::newRow("missing frames check") << "changeMissingFramesCheck" << QList<int>{12}
                                          << QStringList{"press:Ok"}
                                          << one(932, "12\n0\n0\n0\n0\n0\n");
    // Renaming to the current name "job 12" sends nothing. An empty name is refused with a message
    // that is dismissed with Ok, and the dialog is then shown again.
    QTest::newRow("rename") << "jobRename" << QList<int>{12} << QStringList{"type:new name:Ok"}
                            << one(831, "12\nnew name\n");
    QTest::newRow("rename to the same name") << "jobRename" << QList<int>{12}
                                             << QStringList{"type:job 12:Ok"} << Requests();
    QTest::newRow("rename empty asks again")
        << "jobRename" << QList<int>{7}
        << QStringList{"type::Ok", "press:Ok", "type:renamed:Ok"} << one(831, "7\nrenamed\n");
    // The template number 9 comes from the chooseTemplate stub set in the test body, not from a
    // dialog.
    QTest::newRow("template") << "jobChangeTemplate" << both << QStringList()
                              << one(835, "12,15\n9\n");
    QTest::newRow("owner") << "jobChangeOwner" << both << QStringList()
                           << one(840, "12,15\n@directory@carol\n");
    // Job 12 already includes poolA and job 15 has poolZ, so only 15 differs. The payload is the
    // pool first, then the differing ids.
    QTest::newRow("pools, differing jobs") << "jobChangePool" << both << QStringList()
                                           << one(838, "poolA\n15\n");
    // Job 12 already excludes poolB, so no id differs and only the pool line is sent.
    QTest::newRow("excluded pools, none differ") << "jobChangeExcludedPool" << QList<int>{12}
                                                 << QStringList() << one(839, "poolB\n");
    // Chunks detail asks only for the job's chunks; folder 7 is dropped.
    QTest::newRow("chunks detail") << "jobChunksDetails" << QList<int>{7, 12} << QStringList()
                                   << one(828, "12\n");
    // A key with no matching command sends nothing and raises no dialog.
    QTest::newRow("unknown key") << "jobNoSuchAction" << both << QStringList() << Requests();
}

void tst_Queue::actionRequests()
{
    QFETCH(QString, key);
    QFETCH(QList<int>, selection);
    QFETCH(QStringList, steps);
    QFETCH(Requests, expected);

    // The pools give the pool rows one differing job (15) and one job that already matches (12).
    m_fixture->model()->findJob(12)->setIncludedPools("poolA");
    m_fixture->model()->findJob(15)->setIncludedPools("poolZ");
    m_fixture->model()->findJob(12)->setExcludedPools("poolB");
    // Overrides switched on, so their value fields take typing.
    m_fixture->model()->findJob(12)->setOverrideChunksTimeout(true);
    m_fixture->model()->findJob(12)->setOverrideMailAddress(true);
    // Gives job 12 an empty but enabled mask attribute; the frames mask row expects the flag 1
    // after the typed path.
    m_fixture->model()->findJob(12)->setAttributeString(QStringLiteral("expected_mask"),
                                                        QString(), true, false);
    // The stubs answer the template, owner and pool choices without any dialog. They are cleared
    // at the end so that later tests find these services unset again.
    m_fixture->services().chooseTemplate = [](int, QWidget *) { return 9; };
    m_fixture->services().chooseOwner = [](const QString &, QString &chosen) {
        chosen = QStringLiteral("@directory@carol");
        return true;
    };
    // key is captured by reference, so the pool chosen depends on which command this row runs.
    m_fixture->services().choosePools = [&key](const QString &, QWidget *, QString &chosen) {
        chosen = key == QLatin1String("jobChangePool") ? QStringLiteral("poolA")
                                                       : QStringLiteral("poolB");
        return true;
    };

    // The answers are queued before the action runs, because the action's dialogs open while
    // jobsActions is still executing.
    select(selection);
    ModalDialogDriver driver;
    queueSteps(driver, steps);
    m_holder->view()->jobsActions(key);
    // The driver's own error list becomes the failure message, both for unused steps and for
    // unexpected dialogs.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.errors().join(QLatin1String("; "))));
    QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1String("; "))));
    const Requests sent = m_fixture->takeRequests();
    // Both sides are compared as describe strings, so a failure prints readable codes and
    // payloads.
    QCOMPARE(describe(sent), describe(expected));

    m_fixture->services().chooseTemplate = nullptr;
    m_fixture->services().chooseOwner = nullptr;
    m_fixture->services().choosePools = nullptr;
}

void tst_Queue::moveJobsThroughFolderPicker()
{
    // A queue of its own: folders 7 and 8 at the root, folder 9 under 8, and jobs 12 and 15 in
    // folder 7.
    QList<job *> jobs{QueueFixture::makeJob(7, -1, 1), QueueFixture::makeJob(8, -1, 1),
                      QueueFixture::makeJob(9, 8, 1), QueueFixture::makeJob(12, 7),
                      QueueFixture::makeJob(15, 7)};
    m_fixture->load(jobs);
    select({12, 15});

    // The picker offers folder 8 and its child 9, not 7 (the jobs' folder).
    QStringList offered;
    bool chosen = false;
    // The picker is modal and jobsActions waits for it, so the timer callback does the choosing
    // inside the picker's event loop. If no picker shows, chosen stays false and the next check
    // fails.
    QTimer::singleShot(50, [&]() {
        auto *picker = qobject_cast<JobFolderView *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        QModelIndex pick;
        for (const QModelIndex &index : pickerRows(picker)) {
            offered << index.data().toString();
            if (index.data().toString() == QLatin1String("job 9"))
                pick = index;
        }
        // Ok stays disabled until a folder row is selected.
        QVERIFY(!picker->okButton()->isEnabled());
        picker->tree()->selectionModel()->select(
            pick, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        chosen = picker->okButton()->isEnabled();
        picker->accept();
    });
    m_holder->view()->jobsActions(QStringLiteral("moveJobs"));
    QVERIFY(chosen);
    offered.sort();
    QCOMPARE(offered, (QStringList{"job 8", "job 9"}));
    // The target folder 9 comes first, then the moved ids with a trailing comma.
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(809, "9\n12,15,\n")));

    // Moving folder 8: neither it nor its child folder is offered.
    select({8});
    QStringList offeredForFolder;
    QTimer::singleShot(50, [&]() {
        auto *picker = qobject_cast<JobFolderView *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        for (const QModelIndex &index : pickerRows(picker))
            offeredForFolder << index.data().toString();
        picker->reject();
    });
    // Rejecting the picker ends the move with no request.
    m_holder->view()->jobsActions(QStringLiteral("moveJobs"));
    QCOMPARE(offeredForFolder, QStringList{"job 7"});
    QVERIFY(m_fixture->takeRequests().isEmpty());
}

void tst_Queue::keyPressAcceptance_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("accepted");
    // Ctrl+P, Ctrl+D, Ctrl+G and both Delete keys are accepted as shortcuts; Ctrl+M has no
    // command, so it passes on.
    QTest::newRow("ctrl+p") << int(Qt::Key_P) << int(Qt::ControlModifier) << true;
    QTest::newRow("ctrl+d") << int(Qt::Key_D) << int(Qt::ControlModifier) << true;
    QTest::newRow("ctrl+g") << int(Qt::Key_G) << int(Qt::ControlModifier) << true;
    QTest::newRow("ctrl+m, no command") << int(Qt::Key_M) << int(Qt::ControlModifier) << false;
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
    QTest::newRow("shift+delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true;
}

// A shortcut's press is the view's, so that it goes no further up than the
// view that acts on its release; other keys pass on.
void tst_Queue::keyPressAcceptance()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, accepted);
    // Only the press is sent; the test checks just whether the view accepted the event.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(m_holder->view(), &event);
    QCOMPARE(event.isAccepted(), accepted);
}

// One key, one command: only Ctrl+B stands on two entries ("Set project"
// and "Inspect drive mappings"), and it sets the project. Each entry's hint
// is the key that runs its command.
void tst_Queue::keysAreBoundOnce()
{
    // Groups the keyed rows of the command table by their hint text; a hint with two or more
    // commands is a doubled binding. QMap keeps the hints sorted, so the list order is fixed.
    QMap<QString, QStringList> commands;
    for (const JobView::Command &row : JobView::commands().rows())
        if (row.key != 0)
            commands[ViewKeys::hint(row)] << QLatin1String(row.command);
    QStringList doubled;
    for (auto it = commands.cbegin(); it != commands.cend(); ++it)
        if (it.value().size() > 1)
            doubled << it.key() + QLatin1String(": ") + it.value().join(QLatin1String(", "));
    QCOMPARE(doubled, QStringList{"CTRL+B: jobChangeProject, jobInspectMaps"});
    // When the table resolves Ctrl+B, it picks the project command over the drive-mappings entry.
    QCOMPARE(QLatin1String(JobView::commands().bound(Qt::Key_B, Qt::ControlModifier)->command),
             QLatin1String("jobChangeProject"));

    QStringList hinted;
    // Every keyed row that has a menu entry must end its text with a tab and that row's hint.
    for (const JobView::Command &row : JobView::commands().rows()) {
        QAction *entry = m_holder->view()->menuAction(QLatin1String(row.command));
        if (entry && row.key != 0 && !entry->text().endsWith(QLatin1Char('\t') + ViewKeys::hint(row)))
            hinted << entry->text();
    }
    QVERIFY2(hinted.isEmpty(), qPrintable(hinted.join(QLatin1String(", "))));
    QCOMPARE(m_holder->view()->menuAction("jobChangeProject")->text(), QStringLiteral("Set project\tCTRL+B"));
    // The two spaces before the tab are part of this entry's text and are compared as they stand.
    QCOMPARE(m_holder->view()->menuAction("jobInspectMaps")->text(),
             QStringLiteral("Inspect drive mappings  \tCTRL+B"));
}

void tst_Queue::keysTestRightsInTheAction()
{
    RecordingHub &hub = m_fixture->hub();
    JobView *view = m_holder->view();
    select({12});
    // Sends a press and a release with the same modifiers, as a user's full keystroke would.
    auto press = [view](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent pressEvent(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &pressEvent);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(view, &release);
    };

    // Own job, right "manage own jobs": Ctrl+P pauses.
    hub.rightsMask = Rights::ManageOwnJobs;
    press(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(841, "12\n")));

    // Ctrl let go before P: P went down with Ctrl, so it still pauses. P
    // pressed alone and let go while Ctrl is down does nothing.
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(view, &ctrlP);
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(view, &ctrlUp);
    QKeyEvent bareRelease(QEvent::KeyRelease, Qt::Key_P, Qt::NoModifier);
    QApplication::sendEvent(view, &bareRelease);
    // The Ctrl+P press followed by a bare P release still pauses once.
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(841, "12\n")));
    QKeyEvent bareP(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier);
    QApplication::sendEvent(view, &bareP);
    QKeyEvent ctrlRelease(QEvent::KeyRelease, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(view, &ctrlRelease);
    // A bare P press followed by a release with Ctrl sends nothing.
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // Ctrl+Shift+P does nothing; without any right nothing either.
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    hub.rightsMask = 0;
    press(Qt::Key_P, Qt::ControlModifier);
    // Chunks detail needs the right to receive the job's chunks.
    press(Qt::Key_C, Qt::ControlModifier);
    // Job 15 is another's: manage-own does not cover it.
    hub.rightsMask = Rights::ManageOwnJobs;
    select({15});
    press(Qt::Key_R, Qt::ControlModifier);
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // Offline: no key acts.
    hub.rightsMask = Rights::AllRights;
    // With the hub offline and all rights granted, the key still sends nothing; online is restored
    // for the steps below.
    hub.online = false;
    press(Qt::Key_R, Qt::ControlModifier);
    QVERIFY(m_fixture->takeRequests().isEmpty());
    hub.online = true;

    // Shift+Delete deletes like Delete.
    ModalDialogDriver driver;
    // Delete asks first, so the Yes is queued before the key is pressed.
    driver.pressButton(QStringLiteral("Yes"));
    select({12});
    press(Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(837, "12\n")));
}

// Actions whose subsystem has not installed itself (views under test run
// without them) do nothing and send nothing.
void tst_Queue::missingServicesDoNothing_data()
{
    // Each row names an action whose service the fixture leaves unset.
    QTest::addColumn<QString>("action");
    QTest::newRow("template") << "jobChangeTemplate";
    QTest::newRow("send to submission") << "submission";
    QTest::newRow("select instances") << "instances";
}

void tst_Queue::missingServicesDoNothing()
{
    QFETCH(QString, action);
    select({12});
    JobView *view = m_holder->view();
    if (action == QLatin1String("submission")) {
        // The submission and instances actions take their target as a string argument.
        view->submissionsActions(QStringLiteral("1"));
    } else if (action == QLatin1String("instances")) {
        view->instancesViewActions(QStringLiteral("1"));
    } else {
        view->jobsActions(action);
    }
    // An empty request list describes as an empty string.
    QCOMPARE(describe(m_fixture->takeRequests()), QString());
}

void tst_Queue::scriptsRunWithTheirViewAsContext_data()
{
    QTest::addColumn<bool>("chunks");
    QTest::addColumn<int>("location");
    QTest::newRow("jobs view") << false << 0;
    // location is the number the view passes to setScriptContext: 0 for the jobs view, 3 for the
    // chunks window.
    QTest::newRow("chunks window") << true << 3;
}

// A user script chosen in a view runs with that view as the launching view
// of its context, for its run only.
void tst_Queue::scriptsRunWithTheirViewAsContext()
{
    QFETCH(bool, chunks);
    QFETCH(int, location);
    QObject *view = m_holder->view();
    if (chunks) {
        job *item = m_fixture->model()->findJob(12);
        // Builds job 12's chunks window through the fixture's window makers; its chunks widget
        // then stands in for the view as the launcher.
        item->prepareChunksView(m_fixture->jobWindows());
        view = item->chunksWindow() ? item->chunksWindow()->chunksWidget() : nullptr;
        QVERIFY(view);
    }
    QueueServices &services = m_fixture->services();
    // The guard clears both stubs on any exit, including an early return from a failed check.
    const auto restore = qScopeGuard([&services] {
        services.setScriptContext = nullptr;
        services.launchScript = nullptr;
    });
    QStringList calls;
    QObject script;
    services.setScriptContext = [&](int at, QObject *launcher) {
        // Records each context change, naming whether the launcher was this view, another object
        // or null.
        calls << QStringLiteral("context %1 %2").arg(at).arg(launcher == view ? "view" : launcher ? "other" : "none");
    };
    services.launchScript = [&](QObject *launched, const QString &argument) {
        calls << QStringLiteral("launch %1 '%2'").arg(launched == &script ? "script" : "other", argument);
    };
    // Calls the slot by name; invokeMethod returns false if the view has no such slot.
    QVERIFY(QMetaObject::invokeMethod(view, "onScriptAction", Q_ARG(QObject *, &script)));
    // The context is set to the view, the script is launched with an empty argument, and the
    // context is then reset to null, so the view is the launcher only for that run.
    QCOMPARE(calls, (QStringList{QStringLiteral("context %1 view").arg(location), QStringLiteral("launch script ''"),
                                 QStringLiteral("context %1 none").arg(location)}));
}

void tst_Queue::openOutputOnlyOpensExistingFolders()
{
    QStringList opened;
    m_fixture->services().openFolder = [&opened](const QString &folder) {
        opened << folder;
        return true;
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An absolute path, so the case below is not mistaken for a relative one.
    const QString folder = QDir(dir.path()).absolutePath();
    const QString file = folder + QStringLiteral("/tool.sh");
    // Creates an empty file, so the file case points at something that exists but is not a folder.
    QFile(file).open(QIODevice::WriteOnly);

    job *item = m_fixture->model()->findJob(12);
    // One case: the output folder attribute and whether it is enabled, the project folder, and the
    // folder expected to open (empty when none should).
    struct Case
    {
        QString output;
        bool enabled;
        QString project;
        QString expectedOpened;
    };
    const QList<Case> cases = {
        {folder, true, QString(), folder},
        // A disabled output folder falls back to the project folder.
        {QStringLiteral("/nowhere"), false, folder, folder},
        // A file (or a program) is never opened, nor a relative or missing path.
        {file, true, QString(), QString()},
        {QStringLiteral("relative/dir"), true, QString(), QString()},
        {QStringLiteral("/no/such/folder"), true, QString(), QString()},
    };
    // Each case rewrites job 12's attributes and reselects it. An Ok answer is queued only when
    // nothing should open, because then a message must appear and be dismissed.
    for (const Case &c : cases) {
        opened.clear();
        item->setAttributeString(QStringLiteral("output_folder"), c.output, c.enabled, false);
        item->setAttributeString(QStringLiteral("job_project"), c.project, true, false);
        select({12});
        ModalDialogDriver driver;
        if (c.expectedOpened.isEmpty())
            driver.pressButton(QStringLiteral("Ok"));
        m_holder->view()->jobsActions(QStringLiteral("jobOpenoutput"));
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(opened, c.expectedOpened.isEmpty() ? QStringList() : QStringList{c.expectedOpened});
        if (c.expectedOpened.isEmpty())
            QVERIFY(driver.seenDialogs().value(0).contains(QStringLiteral("Cannot open output folder")));
    }
    // A folder is not opened at all.
    opened.clear();
    // No dialog answer is queued here, so a folder selection must open nothing and show no
    // message.
    select({7});
    m_holder->view()->jobsActions(QStringLiteral("jobOpenoutput"));
    QVERIFY(opened.isEmpty());
    m_fixture->services().openFolder = nullptr;
}

void tst_Queue::menuEnabling()
{
    JobView *view = m_holder->view();
    auto enabled = [view](const char *key) {
        return view->menuAction(QLatin1String(key))->isEnabled();
    };
    select({7});
    // prepareContextMenu returns true when something is selected; it sets the entries' enabled
    // state for that selection.
    QVERIFY(view->prepareContextMenu());
    QVERIFY(enabled("jobRename"));
    for (const char *key : {"inspectAttributes", "jobOpenoutput", "jobChunksDetails",
                            "jobFrameCheck", "jobInspectMaps", "jobReinit", "jobKillandpause",
                            "jobChangeTemplate"})
        QVERIFY2(!enabled(key), key);

    // Jobs under different folders cannot be moved together.
    select({12, 20});
    // Job 12 sits in folder 7 and job 20 at the root, so neither move entry is enabled.
    QVERIFY(view->prepareContextMenu());
    QVERIFY(!enabled("moveJobs"));
    QVERIFY(!enabled("rootJobs"));

    // An archived job disables what needs "manage" and the priority.
    select({21});
    QVERIFY(view->prepareContextMenu());
    QVERIFY(!enabled("jobChangeNotes"));
    QVERIFY(!enabled("jobChangePriority"));
    QVERIFY(enabled("jobUnarchive"));

    // Kill entries need the node-process right; frame check packet type 1.
    m_fixture->hub().rightsMask = Rights::ManageOwnJobs | Rights::ChangeNodeStatus;
    select({12});
    QVERIFY(view->prepareContextMenu());
    QVERIFY(!enabled("jobKillandpause"));
    QVERIFY(enabled("jobFrameCheck"));
    QVERIFY(enabled("jobPause"));
    // Job 22 keeps the default packet type, so its frame check is disabled.
    select({22});
    QVERIFY(view->prepareContextMenu());
    QVERIFY(!enabled("jobFrameCheck"));

    m_holder->clearSelection();
    // With nothing selected the menu is not prepared.
    QVERIFY(!view->prepareContextMenu());
}

void tst_Queue::keyedEntriesFollowTheMenusRules_data()
{
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<qulonglong>("rights");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("enabled");
    // Most rows grant every right, so only the selection decides the entry's state.
    const qulonglong all = Rights::AllRights;
    QTest::newRow("branch of a folder") << QList<int>{7} << all << "expandChilds" << true;
    QTest::newRow("branch of a job") << QList<int>{12} << all << "collapseChilds" << false;
    // Jobs 20 and 22 both sit at the root, so they can be moved together.
    QTest::newRow("move under one parent") << QList<int>{20, 22} << all << "moveJobs" << true;
    QTest::newRow("rename one job") << QList<int>{12} << all << "jobRename" << true;
    QTest::newRow("rename two jobs") << QList<int>{12, 15} << all << "jobRename" << false;
    // A locked job still takes a priority change; an archived one does not.
    QTest::newRow("priority of a locked job") << QList<int>{20} << all << "jobChangePriority" << true;
    QTest::newRow("priority of an archived job") << QList<int>{21} << all << "jobChangePriority" << false;
    // Kill is enabled by the node-process right; the node-status right alone leaves it disabled.
    QTest::newRow("kill with the processes right")
        << QList<int>{12} << qulonglong(Rights::ManageNodeProcesses) << "jobKillandredo" << true;
    QTest::newRow("kill with the node status right")
        << QList<int>{12} << qulonglong(Rights::ChangeNodeStatus) << "jobKillandredo" << false;
    QTest::newRow("pause an archived job") << QList<int>{21} << all << "jobPause" << false;
    QTest::newRow("reinit a queued job") << QList<int>{22} << all << "jobReinit" << false;
    QTest::newRow("reinit a running job") << QList<int>{12} << all << "jobReinit" << true;
    QTest::newRow("output of a job") << QList<int>{12} << all << "jobOpenoutput" << true;
    QTest::newRow("maps of a folder") << QList<int>{7} << all << "jobInspectMaps" << false;
    QTest::newRow("delete a locked job") << QList<int>{20} << all << "jobDelete" << false;
    QTest::newRow("delete an unlocked job") << QList<int>{22} << all << "jobDelete" << true;
}

// A command with a key is enabled in the menu by the menu's rule, which
// may differ from the key's.
void tst_Queue::keyedEntriesFollowTheMenusRules()
{
    QFETCH(QList<int>, selection);
    QFETCH(qulonglong, rights);
    QFETCH(QString, command);
    QFETCH(bool, enabled);
    // The rights are set before the menu is prepared, since the enabled state is decided when
    // prepareContextMenu runs.
    m_fixture->hub().rightsMask = rights;
    select(selection);
    JobView *view = m_holder->view();
    QVERIFY(view->prepareContextMenu());
    QCOMPARE(view->menuAction(command)->isEnabled(), enabled);
}

void tst_Queue::doubleClickRunsThePreferredAction()
{
    JobView *view = m_holder->view();
    // The holder is shown and every branch expanded, so jobs 12 and 15 inside folder 7 have a row
    // on screen to click.
    m_holder->show();
    view->expandAll();
    auto doubleClick = [this, view](int id) {
        select({id});
        // The model index is mapped through the proxy to get the row the view actually draws.
        const QModelIndex index =
            view->proxy()->mapFromSource(m_fixture->model()->indexOfJob(id));
        const QPoint at = view->visualRect(index).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // The default opens the job's chunks.
    doubleClick(22);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(828, "22\n")));
    // "Change status" pauses a running job, resumes a paused one.
    m_fixture->preferences().jobViewDoubleClickAction = 0;
    doubleClick(12);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(841, "12\n")));
    doubleClick(15);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(842, "15\n")));
    // Nothing while offline.
    m_fixture->hub().online = false;
    // Online is restored before the check, so a failure here cannot leave the hub offline.
    doubleClick(12);
    m_fixture->hub().online = true;
    QVERIFY(m_fixture->takeRequests().isEmpty());
}

void tst_Queue::oneRowRulesEveryPath_data()
{
    QTest::addColumn<qulonglong>("ownRight");
    QTest::addColumn<int>("keyRule");
    QTest::addColumn<int>("menuRule");
    QTest::addColumn<qulonglong>("userRights");
    QTest::addColumn<bool>("menuActs");
    QTest::addColumn<bool>("keyActs");
    QTest::addColumn<bool>("clickActs");
    // Each row sets the pause row's own-job right and its key and menu rules, the user's rights,
    // and whether the menu, the key and the double click each send the pause.
    const qulonglong manage = Rights::ManageOwnJobs, lock = Rights::LockOwnJobs;
    const int unlocked = JobView::Unlocked, pausable = JobView::PausableLive;
    QTest::newRow("as built, user manages") << manage << unlocked << pausable << manage << true << true << true;
    // The row as built needs manage-own, so a user holding only the lock right gets nothing by any
    // path.
    QTest::newRow("as built, user locks") << manage << unlocked << pausable << lock << false << false << false;
    // Switching the row's right to the lock right reverses which user can pause.
    QTest::newRow("lock right, user locks") << lock << unlocked << pausable << lock << true << true << true;
    QTest::newRow("lock right, user manages") << lock << unlocked << pausable << manage << false << false << false;
    // Job 12 is unlocked: a key rule wanting a locked job stops the key
    // and the double click, not the menu; a menu rule, the menu alone.
    QTest::newRow("key rule changed") << manage << int(JobView::Locked) << pausable << manage << true << false << false;
    QTest::newRow("menu rule changed") << manage << unlocked << int(JobView::Locked) << manage << false << true << true;
}

// The pause command's row is all its ways read: its menu entry (enabled
// state and the handler behind it), Ctrl+P and the double click choosing
// "Change status" follow a change of the row's rights or rules.
void tst_Queue::oneRowRulesEveryPath()
{
    QFETCH(qulonglong, ownRight);
    QFETCH(int, keyRule);
    QFETCH(int, menuRule);
    QFETCH(qulonglong, userRights);
    QFETCH(bool, menuActs);
    QFETCH(bool, keyActs);
    QFETCH(bool, clickActs);

    // Edits a copy of the command table and builds a separate view from it, so the shared table
    // the holder uses stays unchanged.
    QList<JobView::Command> rows = JobView::commands().rows();
    bool changed = false;
    for (JobView::Command &row : rows) {
        if (QLatin1String(row.command) != QLatin1String("jobPause"))
            continue;
        row.rights.own = ownRight;
        row.keyRule = keyRule;
        row.menuRule = menuRule;
        changed = true;
    }
    // Fails if the table has no jobPause row to change.
    QVERIFY(changed);
    JobView view(2, m_fixture->context(), JobView::Commands(rows));
    view.resize(800, 400);
    // Shown and expanded, so job 12 inside folder 7 has a visual rect for the double click.
    view.show();
    view.expandAll();
    // The rights are set after the view is built; each path reads them when it acts.
    m_fixture->hub().rightsMask = userRights;
    m_fixture->preferences().jobViewDoubleClickAction = 0;
    const Requests pause = one(841, "12\n");
    // Taken once: the queue does not change during this test, so the index stays valid for every
    // path.
    const QModelIndex index = view.proxy()->mapFromSource(m_fixture->model()->indexOfJob(12));
    // Reselects only job 12 before each path, and checks that the row really is selected.
    auto selectRunning = [&view, &index]() {
        view.selectionModel()->clearSelection();
        view.selectJob(12);
        QVERIFY(view.selectionModel()->isRowSelected(index.row(), index.parent()));
    };

    selectRunning();
    QVERIFY(view.prepareContextMenu());
    QAction *entry = view.menuAction(QStringLiteral("jobPause"));
    QCOMPARE(entry->isEnabled(), menuActs);
    // Chosen where it is enabled: the handler behind it tests the row's rights.
    if (entry->isEnabled())
        entry->trigger();
    QCOMPARE(describe(m_fixture->takeRequests()), describe(menuActs ? pause : Requests()));

    selectRunning();
    // A full Ctrl+P press and release, the keystroke that runs the pause row through its key rule.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(&view, &release);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(keyActs ? pause : Requests()));

    selectRunning();
    // With the preference set to "Change status", the double click on running job 12 should pause
    // it.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(index).center());
    QCOMPARE(describe(m_fixture->takeRequests()), describe(clickActs ? pause : Requests()));
}
