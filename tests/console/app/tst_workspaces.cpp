/*
 * Drives the console's workspaces through its menu actions and the workspace chooser combo box.
 * `ScriptedUser` answers in order from queued text answers (names) and button answers (message
 * boxes), and records what is shown. In these tests, built-in workspaces have negative ids (-1,
 * -2) and user copies count up from 1. The chooser lists three built-ins, then a separator line,
 * then the user workspaces. Files are written only after `setViewsBuilt(true)`. `Workspaces.xml`
 * in the user data folder carries state from one `Console` to the next.
 */
#include "tst_console.h"

#include "Console.h"
#include "ConsoleMenuBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "QSkinnedDockWidget.h"
#include "layouts/Workspace.h"
#include "layouts/WorkspaceItem.h"

namespace {
// Returns every item text in chooser order, separator line included.
QStringList chooserTexts(Console &console)
{
    QStringList texts;
    QComboBox *chooser = console.consoleMenuBar()->workspaceChooser();
    for (int i = 0; i < chooser->count(); ++i)
        texts << chooser->itemText(i);
    return texts;
}
} // namespace

void tst_Console::workspaceDuplicateAndRestore()
{
    ScriptedUser user;
    user.install();
    {
        Console console;
        console.initialize();
        console.buildWorkspace();
        // A fresh console shows workspace -1 with four items, one of them a queue view, and lists
        // no user workspaces yet. `wsRename` is disabled on a built-in.
        QCOMPARE(console.currentWorkspaceId(), -1);
        QCOMPARE(chooserTexts(console),
                 QStringList({"Default right submission", "Default left submission",
                              "Default floating views", "--------------------------"}));
        QCOMPARE(console.queueViews().size(), 1);
        QCOMPARE(console.currentWorkspace()->items().size(), 4);
        QVERIFY(console.currentWorkspace()->items().first()->dock);
        QVERIFY(!console.action(QStringLiteral("wsRename"))->isEnabled());

        // The views of a live connection are shown; now the file may be written.
        console.setViewsBuilt(true);
        user.textAnswers << QStringLiteral("Lighting");
        // The name prompt proposes "Untitled", and the answer "Lighting" becomes user workspace 1.
        // That raises `nextWorkspaceId` to 2 and enables renaming.
        console.action(QStringLiteral("wsDuplicate"))->trigger();
        QCOMPARE(user.textProposals, QStringList({"Untitled"}));
        QCOMPARE(console.currentWorkspaceId(), 1);
        QCOMPARE(console.userWorkspaces().size(), 1);
        QCOMPARE(chooserTexts(console).last(), QStringLiteral("Lighting"));
        QVERIFY(console.action(QStringLiteral("wsRename"))->isEnabled());
        QCOMPARE(console.nextWorkspaceId(), 2);

        // The new queue view is the item found under id 4 after the restart.
        console.action(QStringLiteral("viewCreateJobsView"))->trigger();
        QCOMPARE(console.queueViews().size(), 2);
        QCOMPARE(console.queueViews().last()->name, QStringLiteral("Queue view (4)"));

        // Stores the live layout into the current workspace first, so the added queue view is part
        // of what `saveWorkspaces` writes.
        console.storeCurrentWorkspace();
        QVERIFY(console.saveWorkspaces());
        QVERIFY(user.shown.isEmpty());
    }
    // The block ends, destroying the first console before the file is checked and read again.
    QVERIFY(QFile::exists(Console::userDataFile(QStringLiteral("Workspaces.xml"))));

    // A restart reads the user workspace back and selects it.
    Console restarted;
    restarted.initialize();
    // `loadWorkspaces` comes before `buildWorkspace`, so the build selects the loaded workspace 1
    // and docks its views again.
    QVERIFY(restarted.loadWorkspaces());
    restarted.buildWorkspace();
    QCOMPARE(restarted.userWorkspaces().size(), 1);
    QCOMPARE(restarted.userWorkspaces().first()->name(), QStringLiteral("Lighting"));
    QCOMPARE(restarted.currentWorkspaceId(), 1);
    QCOMPARE(restarted.queueViews().size(), 2);
    QCOMPARE(restarted.consoleMenuBar()->workspaceChooser()->currentText(),
             QStringLiteral("Lighting"));
    QVERIFY(restarted.findWorkspaceItem(4));
    QVERIFY(restarted.findWorkspaceItem(4)->dock);
}

void tst_Console::workspaceNamesChecked()
{
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    user.textAnswers << QStringLiteral("One");
    console.action(QStringLiteral("wsDuplicate"))->trigger();
    // Empty and duplicate names are refused and asked again.
    user.textAnswers << QString() << QStringLiteral("One") << QStringLiteral("Two");
    console.action(QStringLiteral("wsDuplicate"))->trigger();
    QCOMPARE(user.texts(), QStringList({"Workspace name cannot be empty!",
                                        "The workspace name already exists!"}));
    QCOMPARE(console.userWorkspaces().size(), 2);
    QCOMPARE(console.currentWorkspaceId(), 2);

    // Rename to a taken name is refused; a new one renames entry and copy.
    user.shown.clear();
    // "One" is refused, then "Three" renames both the chooser entry and the workspace.
    user.textAnswers << QStringLiteral("One") << QStringLiteral("Three");
    console.action(QStringLiteral("wsRename"))->trigger();
    QCOMPARE(user.texts(), QStringList({"The workspace name already exists!"}));
    QCOMPARE(console.consoleMenuBar()->workspaceChooser()->currentText(), QStringLiteral("Three"));
    QCOMPARE(console.currentWorkspace()->name(), QStringLiteral("Three"));

    // Default workspaces cannot be renamed or deleted.
    console.consoleMenuBar()->workspaceChooser()->setCurrentIndex(1);
    QCOMPARE(console.currentWorkspaceId(), -2);
    user.shown.clear();
    QMetaObject::invokeMethod(&console, "runMenuAction", Q_ARG(QString, "wsRename"));
    QMetaObject::invokeMethod(&console, "runMenuAction", Q_ARG(QString, "wsRemove"));
    QCOMPARE(user.texts(), QStringList({"Default workspaces cannot be renamed!",
                                        "Default workspaces cannot be deleted!"}));

    // Deleting a user workspace switches to the first built-in one.
    console.consoleMenuBar()->workspaceChooser()->setCurrentIndex(4);
    QCOMPARE(console.currentWorkspaceId(), 1);
    user.answers << QMessageBox::Yes;
    QMetaObject::invokeMethod(&console, "runMenuAction", Q_ARG(QString, "wsRemove"));
    QCOMPARE(console.currentWorkspaceId(), -1);
    QCOMPARE(console.userWorkspaces().size(), 1);
    QCOMPARE(console.consoleMenuBar()->workspaceChooser()->count(), 5);

    // The separator line keeps the current workspace.
    console.consoleMenuBar()->workspaceChooser()->setCurrentIndex(3);
    QCOMPARE(console.currentWorkspaceId(), -1);
    QCOMPARE(console.consoleMenuBar()->workspaceChooser()->currentIndex(), 0);
}

void tst_Console::workspaceViewsAndRemoval()
{
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    console.buildWorkspace();
    QSignalSpy changed(&console, &Console::jobsViewsChanged);

    // Workspace -2 docks the submission panel left, the rest right.
    console.consoleMenuBar()->workspaceChooser()->setCurrentIndex(1);
    QCOMPARE(console.currentWorkspaceId(), -2);
    for (WorkspaceItem *item : console.currentWorkspace()->items()) {
        const Qt::DockWidgetArea expected = item->type == WorkspaceItem::SubmissionPanel
                                                ? Qt::LeftDockWidgetArea
                                                : Qt::RightDockWidgetArea;
        QCOMPARE(console.dockWidgetArea(item->dock), expected);
    }
    // Switching workspaces may already have emitted the signal, so the spy starts from zero here.
    changed.clear();

    // Closing a queue view's dock: No keeps it, Yes removes it.
    WorkspaceItem *queue = console.queueViews().first();
    user.answers << QMessageBox::No;
    // Emitting `destroyed` stands for the dock closing. The console asks first: after No the view
    // stays, after Yes it is removed, and `jobsViewsChanged` is emitted once.
    emit queue->dock->destroyed(queue->dock);
    QCOMPARE(console.queueViews().size(), 1);
    user.answers << QMessageBox::Yes;
    emit queue->dock->destroyed(queue->dock);
    QVERIFY(console.queueViews().isEmpty());
    QCOMPARE(changed.count(), 1);

    // Closing a logs view emits nothing about queue views.
    WorkspaceItem *logs = console.findWorkspaceItem(2);
    QVERIFY(logs && logs->type == WorkspaceItem::LogsView);
    user.answers << QMessageBox::Yes;
    emit logs->dock->destroyed(logs->dock);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(console.currentWorkspace()->items().size(), 2);

    // No views menu while no connection shows the views; then one toggle
    // entry per view, titled like its dock.
    QVERIFY(!console.createViewsMenu());
    console.setViewsBuilt(true);
    std::unique_ptr<QMenu> menu(console.createViewsMenu());
    QVERIFY(menu);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << a->text();
    QCOMPARE(entries, QStringList({"Instances view", "Submission panel"}));
}

void tst_Console::workspaceSaveFailureAsksBeforeQuitting()
{
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    console.buildWorkspace();
    console.setViewsBuilt(true);
    int endedWith = -1;
    // Ending the process is swapped for a callback, so the exit code can be checked. -1 means it
    // was never called.
    console.setProcessEnder([&](int code) { endedWith = code; });

    // A folder in the file's place: the save fails and says so.
    QVERIFY(QDir().mkpath(Console::userDataFile(QStringLiteral("Workspaces.xml"))));
    // The three shown messages are answered in turn. The second reports the failed save, and No to
    // the third ("quit anyway") ignores the close event. The process does not end, and
    // `Alarms.xml` is not written.
    user.answers << QMessageBox::Yes << QMessageBox::Ok << QMessageBox::No;
    QCloseEvent first;
    QCoreApplication::sendEvent(&console, &first);
    QVERIFY(!first.isAccepted());
    QCOMPARE(endedWith, -1);
    QCOMPARE(user.shown.size(), 3);
    QVERIFY(user.shown.at(1).second.startsWith(QLatin1String("Workspaces won't be saved")));
    QVERIFY(user.shown.at(2).second.contains(QLatin1String("quit anyway")));
    QVERIFY(!QFile::exists(Console::userDataFile(QStringLiteral("Alarms.xml"))));

    // Quitting anyway ends the process after saving the rest.
    user.answers << QMessageBox::Yes << QMessageBox::Ok << QMessageBox::Yes;
    QCloseEvent second;
    QCoreApplication::sendEvent(&console, &second);
    QVERIFY(second.isAccepted());
    QCOMPARE(endedWith, 0);
    QVERIFY(QFile::exists(Console::userDataFile(QStringLiteral("Alarms.xml"))));
}

// A Workspaces.xml that cannot be read is kept as "Workspaces.xml.invalid"
// before the save made when the console closes replaces it.
void tst_Console::unreadableWorkspacesKeptWhenClosing()
{
    ScriptedUser user;
    user.install();
    const QString path = Console::userDataFile(QStringLiteral("Workspaces.xml"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // Truncated XML with no closing tags, so reading it fails.
    const QByteArray damaged("<?xml version=\"1.0\"?>\n<Rovane version=\"8.0\">\n"
                             "<Workspace><name>Mine</name><id>4</id>");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(damaged) == damaged.size());
    }
    Console console;
    console.initialize();
    // The failed read shows one message naming `Workspaces.xml.invalid`, the file the damaged one
    // is kept as.
    QVERIFY(!console.loadWorkspaces());
    QCOMPARE(user.shown.size(), 1);
    QVERIFY(user.shown.at(0).second.contains(QLatin1String("Workspaces.xml.invalid")));
    console.buildWorkspace();
    console.setViewsBuilt(true);
    int endedWith = -1;
    console.setProcessEnder([&](int code) { endedWith = code; });

    QCloseEvent close;
    // No answers are queued, and the close is accepted anyway. The `.invalid` copy keeps the
    // damaged bytes exactly, and the new `Workspaces.xml` is complete up to `</Rovane>`.
    QCoreApplication::sendEvent(&console, &close);
    QVERIFY(close.isAccepted());
    QCOMPARE(endedWith, 0);
    QFile kept(path + QStringLiteral(".invalid"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("</Rovane>"));
}
