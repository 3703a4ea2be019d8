// The remote log browser: its rows and sort rules, a host's logs listed,
// paged, read, removed and refreshed against the scripted farmhand, the
// chunk log handed to the external viewer, and the dispatcher mode through
// a recording console.
#include "FileModes.h"
#include "TestProfile.h"

#include <SimFarmhandServer.h>

#include <nodecontrol/hostSocket.h>
#include <nodecontrol/hostSocketContext.h>
#include <nodes/host.h>
#include <remote/LQTreeWidgetItem.h>
#include <remote/logsInspector.h>
#include <remote/logsInspectorContext.h>
#include <remote/servicestatus.h>
#include <remote/viewerFiles.h>
#include <rservice/ServiceRequestThread.h>

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>


namespace {
// The one address the tests' host uses; QuietLinks names only this address render3.
const QString Address = QStringLiteral("127.0.0.1");

// Socket context that records each wait text and critical message, names only Address, and refuses
// every password request.
class QuietLinks : public hostSocketContext
{
public:
    QString hostName(const QString &address) const override { return address == Address ? "render3" : QString(); }
    bool keepManagementSocket() const override { return false; }
    void socketCreated(hostSocket *) override {}
    void showWait(const QString &text) override { waits << text; }
    void closeWait() override {}
    void pushBusyCursor() override {}
    void restoreBusyCursor() override {}
    void critical(const QString &text) override { criticals << text; }
    bool askPassword(const QString &, QString *) override { return false; }
    QStringList waits, criticals;
};

// The console as a browser sees it: every request, wait, box and viewer
// launch recorded; questions answered Yes.
class RecordingConsole : public logsInspectorContext
{
public:
    void requestDispatcherLogs() override { requests << "list"; }
    void requestDispatcherActivityLogs() override { requests << "activity list"; }
    void requestDispatcherLog(const QString &name) override { requests << "log " + name; }
    void requestDispatcherActivityLog(const QString &name) override { requests << "activity log " + name; }
    void removeDispatcherLog(const QString &name) override { requests << "remove " + name; }
    void removeDispatcherActivityLog(const QString &name) override { requests << "remove activity " + name; }
    bool hasRight(unsigned long long mask) const override { return (rights & mask) != 0; }
    int managementPort() const override { return port; }
    QString textViewer() const override { return viewer; }
    void showWait(const QString &text, bool progress) override
    {
        // The " [bar]" suffix marks waits shown with a progress bar, so a test can compare against
        // "Streaming file... [bar]".
        waits << text + (progress ? " [bar]" : "");
        waitOpen = true;
    }
    void setWaitRange(int, int maximum) override { waitMaximum = maximum; }
    void setWaitProgress(int) override {}
    void closeWait() override { waitOpen = false; }
    void critical(QWidget *, const QString &text) override { criticals << text; }
    bool question(QWidget *, const QString &text) override
    {
        questions << text;
        // Every confirmation is accepted, so removals go ahead without a user.
        return true;
    }
    bool startViewer(const QString &program, const QString &file) override
    {
        launched << program + ' ' + file;
        return viewerStarts;
    }
    viewerFiles &filesForViewer() override { return files; }

    QStringList requests, waits, criticals, questions, launched;
    // All bits set, so hasRight is true for any nonzero mask; a test sets 0 to take every right
    // away.
    unsigned long long rights = ~0ULL;
    int port = 0;
    QString viewer = QStringLiteral("viewer");
    // What startViewer returns; false stands for a viewer program that could not be started.
    bool viewerStarts = true;
    // True from showWait until closeWait, so a test can check that no wait is left open after a
    // failure.
    bool waitOpen = false;
    // Only the maximum of the last setWaitRange call is kept.
    int waitMaximum = 0;
    viewerFiles files;
};


QString readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty string, so a content comparison fails instead
    // of aborting.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
} // namespace

// Each test gets fresh contexts from init; the farmhand and host exist only in tests that call
// startFarmhand.
class tst_Remote : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsFromNames_data();
    void rowsFromNames();
    void sortRules();
    void hostLogsListPageReadRemove();
    void logOpenedByNameWhileBrowserOpen();
    void endlessLogKeepsItsEnd();
    void chunkLogToExternalViewer();
    void viewerFilesOwnerOnlyFromCreation();
    void unavailableChunkLogCloses();
    void dispatcherMode();
    void findWrapsAround();
    void serviceDialogFollowsItsCall_data();
    void serviceDialogFollowsItsCall();

private:
    void startFarmhand();
    // Looks the child up by object name, so a renamed widget gives null and the test crashes on
    // use.
    QTreeWidget *list(logsInspector *inspector) const { return inspector->findChild<QTreeWidget *>("logsList"); }
    QPushButton *button(logsInspector *inspector, const char *name) const
    {
        return inspector->findChild<QPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<SimFarmhandServer> m_farmhand;
    std::unique_ptr<QuietLinks> m_links;
    std::unique_ptr<RecordingConsole> m_console;
    std::unique_ptr<host> m_host;
};

// Installed before each test so any host or browser made in it reports to these recorders.
void tst_Remote::init()
{
    m_links = std::make_unique<QuietLinks>();
    m_console = std::make_unique<RecordingConsole>();
    hostSocket::setContext(m_links.get());
    logsInspector::setDefaultContext(m_console.get());
}

// The host goes first so its browser gives its connection back; the farmhand is stopped only after
// that, and the contexts are cleared last.
void tst_Remote::cleanup()
{
    m_host.reset();
    // As the tests use it, this query returns null once no connection to Address remains.
    QTRY_VERIFY(!hostSocket::getSocket(Address, 0, false));
    m_farmhand.reset();
    logsInspector::setDefaultContext(nullptr);
    hostSocket::setContext(nullptr);
}

void tst_Remote::startFarmhand()
{
    SimFarmhandOptions options;
    options.port = 0;
    options.hostName = QStringLiteral("render3");
    options.seed = 3;
    // With 12 process logs and pages of 5 the list comes in three answers (5, 5, 2); 1000-byte
    // chunks make each log take several reads.
    options.pageSize = 5;
    options.chunkSize = 1000;
    options.processLogs = 12;
    m_farmhand = std::make_unique<SimFarmhandServer>(options);
    QString error;
    QVERIFY2(m_farmhand->listen(&error), qPrintable(error));
    // Set before any browser opens, because the browser takes the port from the console.
    m_console->port = m_farmhand->port();
    m_host = std::make_unique<host>();
    m_host->setHostIP(Address);
    m_host->setHostName(QStringLiteral("render3"));
}

// Mode 0 is a host's process logs, 1 its activity logs, 2 and 3 the dispatcher's logs and activity
// logs; a process name splits on dots into time, number, chunk, instance and job, with the rest of
// the dots kept in the job.
void tst_Remote::rowsFromNames_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("jobKey");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QString>("instance");
    // "1700000000.12.3.node_01.shot.final" gives time 1700000000, job "(12)shot.final" with sort
    // key "shot.final", chunk "3" and instance "node_01".
    QTest::newRow("process log, dotted job name") << 0 << "1700000000.12.3.node_01.shot.final"
        << "(12)shot.final" << "shot.final" << qint64(1700000000) << "3" << "node_01";
    QTest::newRow("process log, empty parts kept") << 0 << "1700000000.12..node_01.shot"
        << "(12)shot" << "shot" << qint64(1700000000) << "" << "node_01";
    // Four parts are not enough for a job, so every field is empty and the time is 0.
    QTest::newRow("process log, too few parts") << 0 << "1700000000.12.3.node_01"
        << "" << "" << qint64(0) << "" << "";
    QTest::newRow("activity log") << 1 << "1700086400.log" << "" << "" << qint64(1700086400) << "" << "";
    QTest::newRow("farmhand.log has no time") << 1 << "farmhand.log" << "" << "" << qint64(0) << "" << "";
    QTest::newRow("dispatcher.log has no time") << 2 << "dispatcher.log" << "" << "" << qint64(0) << "" << "";
    QTest::newRow("actions: dispatcher.log at time 0") << 3 << "dispatcher.log" << "" << "" << qint64(0) << "" << "";
    QTest::newRow("single part") << 2 << "notes" << "" << "" << qint64(0) << "" << "";
}

void tst_Remote::rowsFromNames()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, job);
    QFETCH(QString, jobKey);
    QFETCH(qint64, time);
    QFETCH(QString, chunk);
    QFETCH(QString, instance);
    const LQTreeWidgetItem row(mode, name);
    QCOMPARE(row.text(4), name);
    QCOMPARE(row.columnMode(), mode);
    // The sort key for time sits in Qt::UserRole of column 1 for process rows and of column 0 for
    // every other mode.
    const int timeColumn = mode == 0 ? 1 : 0;
    QCOMPARE(row.data(timeColumn, Qt::UserRole).toLongLong(), time);
    if (mode == 0) {
        QCOMPARE(row.text(0), job);
        QCOMPARE(row.data(0, Qt::UserRole).toString(), jobKey);
        QCOMPARE(row.text(2), chunk);
        QCOMPARE(row.text(3), instance);
    } else {
        QCOMPARE(row.text(1), name);
    }
    // A name without a time shows no time, never the first day of 1970.
    QCOMPARE(row.text(timeColumn).isEmpty(), time == 0);
}

// Three rows where text order and sort order differ in every sorted column.
void tst_Remote::sortRules()
{
    QTreeWidget tree;
    tree.setColumnCount(6);
    // By time the numbers count, not the text; by job the job name alone.
    tree.addTopLevelItem(new LQTreeWidgetItem(0, "999999999.7.10.b.zeta"));
    tree.addTopLevelItem(new LQTreeWidgetItem(0, "1000000000.12.9.a.alpha"));
    tree.addTopLevelItem(new LQTreeWidgetItem(0, "1000000001.3.2.c.Beta"));
    // Sorts by one column and returns the leading time part of each row's full name, in row order.
    auto order = [&tree](int column) {
        tree.sortItems(column, Qt::AscendingOrder);
        QStringList names;
        for (int row = 0; row < tree.topLevelItemCount(); ++row)
            names << tree.topLevelItem(row)->text(4).section('.', 0, 0);
        return names;
    };
    QCOMPARE(order(1), (QStringList{"999999999", "1000000000", "1000000001"}));
    // The texts "(7)zeta", "(12)alpha", "(3)Beta" would sort alpha, Beta, zeta as text; the keys
    // without the number sort Beta first, because the comparison is case-sensitive.
    QCOMPARE(order(0), (QStringList{"1000000001", "1000000000", "999999999"})); // Beta, alpha, zeta
    QCOMPARE(order(2), (QStringList{"999999999", "1000000001", "1000000000"})); // "10" < "2" < "9" as text
}

void tst_Remote::hostLogsListPageReadRemove()
{
    startFarmhand();
    SimNode &node = m_farmhand->node();
    const QStringList names = node.logNames(SimNode::LogKind::Process);
    QCOMPARE(names.size(), 12);

    // An empty name opens the list itself rather than one log.
    QPointer<logsInspector> inspector = m_host->openRemoteLogs(true, QString(), false);
    QVERIFY(inspector);
    QCOMPARE(inspector->headerTitle(), QStringLiteral("Remote logs of host render3(127.0.0.1)"));
    // Shown once connected; the list arrives over three pages of five.
    QTRY_VERIFY(inspector->isVisible());
    // Twelve rows appear only after all three pages have arrived.
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), 12);
    QCOMPARE(inspector->columnMode(), 0);
    QVERIFY(button(inspector, "deleteAllLogsButton")->isEnabled());
    QVERIFY(!button(inspector, "inspectLogButton")->isEnabled());
    // Connecting is disabled while the browser is connected.
    QVERIFY(!button(inspector, "connectToHost")->isEnabled());

    // Reading one: chunks of 1000 bytes until the end of the file.
    QTreeWidgetItem *row = list(inspector)->topLevelItem(4);
    const QString name = row->text(4);
    row->setSelected(true);
    QVERIFY(button(inspector, "inspectLogButton")->isEnabled());
    QVERIFY(button(inspector, "deleteLogButton")->isEnabled());
    button(inspector, "inspectLogButton")->click();
    auto *content = inspector->findChild<QTextEdit *>("logContent");
    const QString expected = QString::fromLatin1(node.logContent(SimNode::LogKind::Process, name));
    // Checks that the log spans several 1000-byte chunks, so the reading loop really runs more
    // than once.
    QVERIFY(expected.size() > 1000);
    QTRY_COMPARE(content->toPlainText(), expected);
    QTRY_VERIFY(!inspector->findChild<QProgressBar *>("progressBar")->isVisible());

    // Removing the selected file takes its row away.
    button(inspector, "deleteLogButton")->click();
    // RecordingConsole answers Yes, so the removal is sent.
    QCOMPARE(m_console->questions.last(), QStringLiteral("Are you sure you want to remove the selected log(s) ?"));
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), 11);
    QVERIFY(!node.hasLog(SimNode::LogKind::Process, name));
    QVERIFY(!button(inspector, "deleteLogButton")->isEnabled());

    // The activity category lists the service's own logs.
    inspector->findChild<QComboBox *>("logCategory")->setCurrentIndex(1);
    // The expected count comes from the node, since the activity logs are not set by the options.
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), node.logNames(SimNode::LogKind::Activity).size());
    QCOMPARE(inspector->columnMode(), 1);
    inspector->findChild<QComboBox *>("logCategory")->setCurrentIndex(0);
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), 11);

    // Delete All sends "*"; the answer refreshes the list, now empty.
    button(inspector, "deleteAllLogsButton")->click();
    QTRY_VERIFY(node.logNames(SimNode::LogKind::Process).isEmpty());
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), 0);
    QTRY_VERIFY(button(inspector, "refreshLogsButton")->isEnabled());
    QVERIFY(!button(inspector, "deleteAllLogsButton")->isEnabled());

    // A second opening reuses the browser and holds no second user.
    QCOMPARE(m_host->openRemoteLogs(false, QString(), false), inspector.data());
    QCOMPARE(hostSocket::getSocket(Address, 0, false)->userCount(), 1);

    // Closing gives the connection back (dropped at 0) and disposes of it.
    inspector->close();
    QVERIFY(!hostSocket::getSocket(Address, 0, false));
    QTRY_VERIFY(!inspector);
    QVERIFY(!m_host->remoteLogs());
}

// A chunk's log opened while the host's browser is open: the list the
// opening asks for again does not take the place of the log.
void tst_Remote::logOpenedByNameWhileBrowserOpen()
{
    startFarmhand();
    SimNode &node = m_farmhand->node();
    QPointer<logsInspector> inspector = m_host->openRemoteLogs(true, QString(), false);
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), 12);

    const QString name = node.logNames(SimNode::LogKind::Process).at(3);
    // The browser already open is reused to show the named log.
    QCOMPARE(m_host->openRemoteLogs(true, name, false), inspector.data());
    auto *content = inspector->findChild<QTextEdit *>("logContent");
    QTRY_COMPARE(content->toPlainText(), QString::fromLatin1(node.logContent(SimNode::LogKind::Process, name)));
    // The list stays at 12 rows after the reload the opening triggers.
    QTRY_COMPARE(list(inspector)->topLevelItemCount(), 12);
    QTRY_VERIFY(!inspector->findChild<QProgressBar *>("progressBar")->isVisible());
    inspector->close();
}

// A log that never ends keeps its last part; the window says the start went.
void tst_Remote::endlessLogKeepsItsEnd()
{
    logsInspector inspector(m_console.get());
    auto *content = inspector.findChild<QTextEdit *>("logContent");
    auto *dropped = inspector.findChild<QLabel *>("startDropped");
    // Lines as a log has them, a megabyte a chunk.
    const auto chunkOf = [](int i) {
        // Each line is 100 characters (99 letters and a newline), so a chunk of 10000 lines is
        // 1,000,000 characters.
        const QString line = QString(99, QChar('a' + i % 26)) + QLatin1Char('\n');
        return line.repeated(10000);
    };
    const int chunk = chunkOf(0).size();
    // Enough chunks to hold twice the display cap, so the start must be dropped at least once.
    const int chunks = 2 * logsInspector::MaxShownCharacters / chunk;
    long next = 0;
    for (int i = 0; i < chunks; ++i) {
        next += chunk;
        // The total is one chunk larger than what is sent, so the log never reaches its end during
        // the loop.
        inspector.logContent(long(chunks + 1) * chunk, next, chunkOf(i));
        // The cap holds after every chunk, not just at the end.
        QVERIFY(content->document()->characterCount() <= logsInspector::MaxShownCharacters);
    }
    QVERIFY(!dropped->isHidden());
    QVERIFY(dropped->text().startsWith("The start of this log was dropped"));
    const QString text = content->toPlainText();
    QVERIFY(text.size() >= chunk);
    QVERIFY(text.endsWith(chunkOf(chunks - 1)));
    // What the cap dropped is gone, not kept for an undo.
    QVERIFY(!content->document()->isUndoAvailable());

    // The next log starts whole again.
    inspector.setDispatcherMode(true);
    // The item is added to the list by its parent argument; column 4 holds the name, as in real
    // rows.
    inspector.itemDoubleClicked(new QTreeWidgetItem(list(&inspector), {"", "", "", "", "dispatcher.log"}), 0);
    QVERIFY(dropped->isHidden());
    QVERIFY(content->toPlainText().isEmpty());
}

void tst_Remote::chunkLogToExternalViewer()
{
    startFarmhand();
    SimNode &node = m_farmhand->node();
    const QString name = node.logNames(SimNode::LogKind::Process).at(2);
    // The name is passed upper-cased, and the launched file still holds the original log, so the
    // lookup ignores case; true sends the log to the external viewer and the browser is never
    // shown.
    QPointer<logsInspector> inspector = m_host->openRemoteLogs(true, name.toUpper(), true);
    QVERIFY(inspector);
    QTRY_COMPARE(m_console->launched.size(), 1);
    QVERIFY(!inspector || !inspector->isVisible());
    // Exactly two waits: the list, then the file with a progress bar.
    QCOMPARE(m_console->waits, (QStringList{"Streaming files list...", "Streaming file... [bar]"}));
    QVERIFY(!m_console->waitOpen);
    // A launch is recorded as program, space, file, so the second field is the path.
    const QString file = m_console->launched.first().section(' ', 1);
    QVERIFY(file.endsWith(".txt"));
    QCOMPARE(readAll(file), QString::fromLatin1(node.logContent(SimNode::LogKind::Process, name)));
    // Owner read and write only.
    QCOMPARE(modeOf(file), mode_t(0600));
    QCOMPARE(QFileInfo(file).absolutePath(), m_console->files.folder());
    // The viewer may still be reading it when the browser is gone.
    QTRY_VERIFY(!inspector);
    QVERIFY(QFile::exists(file));
    QVERIFY(m_console->criticals.isEmpty());
    m_console->files.removeAll();
    QVERIFY(!QFile::exists(file));
}

void tst_Remote::viewerFilesOwnerOnlyFromCreation()
{
    QString folder, first;
    {
        const OpenMask openMask;
        viewerFiles files;
        QString error;
        // Made, empty, not yet written: already private.
        const std::unique_ptr<QFile> file = files.create(&error);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(file->size(), qint64(0));
        QCOMPARE(modeOf(file->fileName()), mode_t(0600));
        folder = files.folder();
        QCOMPARE(modeOf(folder), mode_t(0700));
        QVERIFY(folder.startsWith(QDir::tempPath()));
        first = file->fileName();

        const QString written = files.write(QStringLiteral("node log"), &error);
        QCOMPARE(modeOf(written), mode_t(0600));
        QCOMPARE(readAll(written), QStringLiteral("node log"));
        // Each write makes a new file rather than reusing the one create returned.
        QVERIFY(written != first);
    }
    // Gone with their owner.
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_Remote::unavailableChunkLogCloses()
{
    startFarmhand();
    // With no viewer configured the only message is the unavailable-log one, and nothing is
    // launched.
    m_console->viewer.clear();
    QPointer<logsInspector> inspector = m_host->openRemoteLogs(true, "1.2.3.node.missing", true);
    QTRY_COMPARE(m_console->criticals, QStringList{"Log file 1.2.3.node.missing is unavailable!"});
    // The wait is closed after the failure, not left open.
    QVERIFY(!m_console->waitOpen);
    QTRY_VERIFY(!inspector);
    QVERIFY(m_console->launched.isEmpty());
}

void tst_Remote::dispatcherMode()
{
    // No farmhand here; in dispatcher mode every request goes to the recording console.
    logsInspector inspector(m_console.get());
    inspector.setDispatcherMode(true);
    // Until a list arrives, refresh and the list are disabled.
    QVERIFY(!button(&inspector, "refreshLogsButton")->isEnabled());
    QVERIFY(!list(&inspector)->isEnabled());
    inspector.refreshLog();
    QCOMPARE(m_console->requests, QStringList{"list"});

    QStringList names{"dispatcher.log"};
    // 301 names: dispatcher.log and 300 logs a minute apart.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("%1.log").arg(1700000000 + i * 60);
    inspector.logsListAvailable(names);
    QCOMPARE(inspector.columnMode(), 2);
    QCOMPARE(list(&inspector)->topLevelItemCount(), 301);
    QVERIFY(list(&inspector)->isEnabled());

    // Deleting takes the first 256 selected rows only, in selection order.
    list(&inspector)->selectAll();
    m_console->requests.clear();
    inspector.deleteLog();
    // 301 rows are selected but only 256 remove requests go out.
    QCOMPARE(m_console->requests.size(), 256);
    QVERIFY(m_console->requests.first().startsWith("remove "));
    // mid(7) strips "remove " to leave the name; logRemoved drops that row, 301 to 300.
    inspector.logRemoved(m_console->requests.first().mid(7));
    QCOMPARE(list(&inspector)->topLevelItemCount(), 300);

    // Without the right the rows can be inspected but not deleted.
    m_console->rights = 0;
    list(&inspector)->topLevelItem(0)->setSelected(true);
    QVERIFY(button(&inspector, "inspectLogButton")->isEnabled());
    QVERIFY(!button(&inspector, "deleteLogButton")->isEnabled());
    m_console->requests.clear();
    inspector.inspectLog();
    QCOMPARE(m_console->requests.size(), 1);
    QVERIFY(m_console->requests.first().startsWith("log "));

    // The second category asks the activity requests.
    inspector.findChild<QComboBox *>("logCategory")->setCurrentIndex(1);
    QCOMPARE(m_console->requests.last(), QStringLiteral("activity list"));
    inspector.logsListAvailable({"dispatcher.log", "1700000000.log"});
    QCOMPARE(inspector.columnMode(), 3);
    inspector.deleteAllLogs();
    // "*" asks for every activity log to be removed.
    QCOMPARE(m_console->requests.last(), QStringLiteral("remove activity *"));
    inspector.invalidLog("gone.log");
    QCOMPARE(m_console->criticals.last(), QStringLiteral("Log file gone.log is unavailable!"));

    // Streamed text ends when the offset reaches the total.
    auto *content = inspector.findChild<QTextEdit *>("logContent");
    content->clear();
    // Arguments are total, offset reached and text: 5 of 10, then 10 of 10, the second ending the
    // stream with the parts joined.
    inspector.logContent(10, 5, "hello");
    inspector.logContent(10, 10, " world");
    QCOMPARE(content->toPlainText(), QStringLiteral("hello world"));
    // Closing only hides it.
    inspector.show();
    inspector.close();
    QVERIFY(!inspector.isVisible());
}

void tst_Remote::findWrapsAround()
{
    logsInspector inspector(m_console.get());
    inspector.setDispatcherMode(true);
    auto *content = inspector.findChild<QTextEdit *>("logContent");
    content->setPlainText("alpha\nbeta\ngamma");
    QTextCursor end = content->textCursor();
    end.movePosition(QTextCursor::End);
    // The cursor starts at the end, so finding "beta" needs the search to wrap to the start;
    // "BETA" matching shows case is ignored.
    content->setTextCursor(end);
    inspector.findChild<QLineEdit *>("findString")->setText("BETA");
    inspector.findString();
    QCOMPARE(content->textCursor().selectedText(), QStringLiteral("beta"));
    inspector.findChild<QLineEdit *>("findString")->setText("nowhere");
    inspector.findString();
    // A failed search changes no text.
    QCOMPARE(content->toPlainText(), QStringLiteral("alpha\nbeta\ngamma"));

    // Without a viewer the text stays and the user is told.
    m_console->viewer.clear();
    inspector.openExternal();
    QCOMPARE(m_console->criticals.last(), QStringLiteral("Please configure a textual viewer in the preferences!"));
    // Without a viewer no file is made, so no path is recorded.
    QVERIFY(inspector.lastExternalFile().isEmpty());
    // A file no viewer reads is not left behind.
    m_console->viewer = "viewer";
    m_console->viewerStarts = false;
    inspector.openExternal();
    QCOMPARE(m_console->criticals.last(), QStringLiteral("Cannot launch textual viewer: viewer"));
    QVERIFY(!inspector.lastExternalFile().isEmpty());
    // When the viewer fails to start the path is recorded but the file is deleted.
    QVERIFY(!QFile::exists(inspector.lastExternalFile()));
    m_console->viewerStarts = true;
    inspector.openExternal();
    // A successful launch leaves the file with the shown text.
    QCOMPARE(readAll(inspector.lastExternalFile()), QStringLiteral("alpha\nbeta\ngamma"));
}

ROVANE_TEST_MAIN(tst_Remote)
void tst_Remote::serviceDialogFollowsItsCall_data()
{
    QTest::addColumn<QByteArray>("shell");
    // A fake ssh script: one answers at once, the other sleeps 600 seconds, so only Cancel or
    // abandon can end it within the wait below.
    QTest::addColumn<QString>("ending"); // "none", "Cancel" or "abandon"
    // -1 means requestDone must never be sent; otherwise it is the status the signal carries, with
    // 0 meaning success.
    QTest::addColumn<int>("status");     // -1: no outcome told
    const QByteArray answers("#!/bin/sh\necho SUCCESS\n");
    const QByteArray hangs("#!/bin/sh\nexec sleep 600\n");
    QTest::newRow("the node answers") << answers << "none" << 0;
    QTest::newRow("Cancel") << hangs << "Cancel" << 6;
    QTest::newRow("abandoned by its owner") << hangs << "abandon" << -1;
}

// The "Service Control" dialog shows its call's progress and is the user's
// way to cancel it, tells the outcome once unless its owner left, and goes
// with its call.
void tst_Remote::serviceDialogFollowsItsCall()
{
    QFETCH(QByteArray, shell);
    QFETCH(QString, ending);
    QFETCH(int, status);
    QTemporaryDir folder;
    QFile program(folder.filePath(QStringLiteral("ssh")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(shell);
    program.close();
    // Owner read and execute only, so the script can be run as the remote shell program.
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    RService::RemoteShellSettings settings;
    settings.program = program.fileName();
    // The script ignores its arguments; the template only has to expand.
    settings.argumentTemplate = QStringLiteral("%IP% %CMD%");
    RService::ServiceTiming timing;
    timing.holdMs = 0;
    // Held by QPointer because the dialog deletes itself with its call, and the test ends by
    // waiting for that.
    QPointer<servicestatus> dialog = new servicestatus;
    // The spy is attached before run so an outcome from a fast node is not missed.
    QSignalSpy done(dialog.data(), &servicestatus::requestDone);
    dialog->run(new RService::ServiceRequestThread(QStringLiteral("127.0.0.9"), RService::LinuxPlatform, true,
                                                   QStringLiteral("Starting service on render9(127.0.0.9)"),
                                                   RService::NodeServiceControl(settings, {}, {}, timing)));
    // A node that answers at once may end the call, and its dialog, before
    // the dialog was looked at.
    QTRY_VERIFY(!dialog || dialog->isVisible());
    // In the hanging cases the dialog must still exist and show its call's text.
    if (ending != QLatin1String("none")) {
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), QStringLiteral("Starting service on render9(127.0.0.9)"));
    }
    if (ending == QLatin1String("Cancel"))
        dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    else if (ending == QLatin1String("abandon"))
        dialog->abandon();
    // Waits up to 15000 ms for the dialog to delete itself after its call ends.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 15000);
    QCOMPARE(done.size(), status < 0 ? 0 : 1);
    if (status >= 0) {
        // The first argument is success, true only for status 0; the second is the status itself.
        QCOMPARE(done.first().at(0).toBool(), status == 0);
        QCOMPARE(done.first().at(1).toInt(), status);
    }
}

#include "tst_remote.moc"
