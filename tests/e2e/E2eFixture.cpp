/*
 * Drives a real console against a simulated dispatcher on loopback and compares what the console's
 * models hold with the generated farm. start builds the templates, the farm and a server on a
 * system-chosen port. connectConsole fills the connect dialog with that port and the account start
 * made, and waitConnected polls until every transfer has ended. The mismatch checks read the farm
 * and the console's models and return the first difference as text, or an empty text when they
 * agree. Message boxes answered in Bare mode are recorded in a list at file scope that each new
 * fixture clears.
 */
#include "E2eFixture.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <link/DispatcherLink.h>
#include <ConsoleStartup.h>
#include <ConsoleMessages.h>
#include <QHFTCPSocket.h>
#include <SocketQueues.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <SimOptions.h>
#include <SimTemplates.h>
#include <admin/poolsModel.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <rtemplate/RManager.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include <algorithm>

using namespace RClientLib;

namespace {

// Texts of the boxes the Bare-mode handler answered. It is kept at file scope so the handler
// lambda reaches it without capturing anything; the constructor clears it, and boxes() and the
// warning in waitConnected read it.
QStringList g_boxes;

// The farm's root is any parent below 1; the console keeps -1.
int parentOf(int parentId)
{
    // For example, parentOf(0) and parentOf(-1) both give -1 and parentOf(5) gives 5, so a root
    // job compares equal whichever root value each side stores.
    return parentId < 1 ? -1 : parentId;
}

// For example, differs("job 3 name", "a", "b") gives "job 3 name: farm a, console b".
QString differs(const QString &what, const QString &farmSide, const QString &consoleSide)
{
    return QStringLiteral("%1: farm %2, console %3").arg(what, farmSide, consoleSide);
}

template <typename T>
QString idText(const T &ids)
{
    // Sorting keeps the text independent of a QSet's hash order, so the same difference always
    // reads the same: {7,2,5} gives "2,5,7".
    QList<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int id : sorted)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// What the console lacks and what it has too many of.
template <typename A, typename B>
QString idDifference(const QString &what, const A &farmIds, const B &shownIds)
{
    const QSet<int> farmSet(farmIds.begin(), farmIds.end());
    const QSet<int> shownSet(shownIds.begin(), shownIds.end());
    // The size test catches duplicates in the shown ids, which the sets hide: farm {1,2} and shown
    // [1,2,2] give equal sets but 3 entries for 2, so the text has empty lacks and besides lists
    // and "3 shown for 2".
    if (farmSet == shownSet && int(shownIds.size()) == farmSet.size())
        return QString();
    return QStringLiteral("%1: console lacks [%2], has besides [%3], %4 shown for %5")
        .arg(what, idText(farmSet - shownSet), idText(shownSet - farmSet))
        .arg(shownIds.size())
        .arg(farmSet.size());
}

} // namespace

E2eFixture::E2eFixture(Mode mode)
{
    g_boxes.clear();
    // Program mode returns before any message handler is installed, so its boxes are real and a
    // test must answer them. A window that is never exposed within the wait only raises a warning,
    // and the fixture goes on.
    if (mode == Mode::Program) {
        m_console.reset(new Console);
        m_console->setTemplatesFolder(Console::userDataFolder() + QStringLiteral("/templates"));
        ConsoleStartup::loadConsole(*m_console, [](const QString &) {});
        m_console->resize(1400, 900);
        m_console->show();
        m_console->activateWindow();
        if (!QTest::qWaitForWindowExposed(m_console.get(), TestWaits::ConditionMs))
            qWarning("the console window was never shown");
        return;
    }
    // Bare mode records each box text and answers at once.
    ConsoleMessages::setHandler(
        [](ConsoleMessages::Kind, const QString &text, QMessageBox::StandardButtons buttons) {
            g_boxes.append(text);
            // Yes is the answer when Yes is among the buttons, otherwise Ok: Yes|No gives Yes, and
            // Ok|Cancel gives Ok.
            return int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
    m_console.reset(new Console);
    m_console->initialize();
}

E2eFixture::~E2eFixture()
{
    if (m_console) {
        // The disconnect is marked as requested before the console is destroyed, as restartConsole
        // and disconnectConsole also do.
        m_console->link()->setDisconnectRequested(true);
        m_console.reset();
    }
    // The server goes after the console, and only then is the handler removed, so no later
    // fixture's boxes reach this one's recorder.
    m_server.reset();
    ConsoleMessages::setHandler(nullptr);
    // restoreOverrideCursor pops one cursor at a time, so the loop empties whatever stack of
    // cursors the console left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Checks in order: work the server still has under way, then every server-side socket, then the
// console's socket, including its pending frame bytes. Any queued or unread byte gives false. A
// console without a socket counts as at rest.
bool E2eFixture::linkAtRest() const
{
    if (m_server->hasWorkUnderWay())
        return false;
    for (const SimConnection *connection : m_server->connections()) {
        const QTcpSocket *socket = connection->socket();
        if (socket && (SocketQueues::unsent(*socket) != 0 || SocketQueues::unread(*socket) != 0))
            return false;
    }
    const QHFTCPSocket *socket = m_console->link()->socket();
    return !socket
           || (SocketQueues::unsent(*socket) == 0 && SocketQueues::unread(*socket) == 0
               && socket->pendingSendBytes() == 0 && socket->pendingRcvBytes() == 0);
}

void E2eFixture::prepareProcess()
{
    ConsoleStartup::applySettingsIdentity();
    qputenv("ROVANE_NO_KEYRING", "1");
}

void E2eFixture::resetProfile()
{
    // Each QSettings() is a temporary under the identity set by prepareProcess. sync writes the
    // cleared store and the disabled update check before the user data folder and the template
    // manager are emptied.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("behaviours/checkUpdates"), QStringLiteral("0"));
    QSettings().sync();
    QDir(Console::userDataFolder()).removeRecursively();
    RTemplateEngine::RManager::getUniqueClass()->clear();
}

void E2eFixture::restartConsole()
{
    // The old console is destroyed before the new one is made. loadQueueCache runs after
    // initialize and reads what the old console left behind.
    m_console->link()->setDisconnectRequested(true);
    m_console.reset();
    m_console.reset(new Console);
    m_console->initialize();
    m_console->loadQueueCache();
}

bool E2eFixture::start(const SimFarmSettings &settings, QString *error)
{
    // Templates come first, because their ids go into the farm settings below. A failed generation
    // returns false with the error filled in.
    m_templates.reset(new SimTemplates);
    if (!m_templates->generate(m_templateCount, error))
        return false;
    SimDispatcherOptions options;
    // Port 0 lets the system choose a free port; connectConsole reads it back through
    // m_server->port().
    options.port = 0;
    SimAccount admin;
    // The account's name and password match what connectConsole types into the dialog.
    if (!SimAccount::parse(QStringLiteral("admin:secret:0x10000000"), &admin, error))
        return false;
    options.accounts = {admin};
    options.farm = settings;
    options.farm.templateIds = m_templates->ids();
    m_farm.generate(options.farm);
    // The server gets raw pointers to m_farm and m_templates. The members are declared so that the
    // server is destroyed before either of them.
    m_server.reset(new SimDispatcherServer(&m_farm, m_templates.get(), options));
    return m_server->listen(error);
}

void E2eFixture::connectConsole(bool forceResync)
{
    ConnectDialog *dialog = m_console->connectDialog();
    dialog->setDispatcherAddress(QStringLiteral("127.0.0.1"));
    dialog->setDispatcherPort(m_server->port());
    dialog->setLoginName(QStringLiteral("admin"));
    dialog->setPassword(QStringLiteral("secret"));
    dialog->setFlowFilter(7);
    // The dialog must hold a check box with this object name, because the result of findChild is
    // used without a check.
    dialog->findChild<QCheckBox *>(QStringLiteral("forceQueueResync"))->setChecked(forceResync);
    dialog->startConnection(true);
}

// The condition is tested before any wait, so a condition that already holds returns true even
// with a zero timeout. Each round runs a local event loop for 5 ms, and the time is only checked
// between rounds, so a wait can overrun by one round plus the time the condition takes.
bool E2eFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool E2eFixture::waitConnected(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const bool done = waitFor(
        [this]() {
            // Every part must hold at once: the console is online at the named step, none of the
            // four transfers runs, and the server holds exactly one connection, so a connection
            // left from an earlier session keeps the wait going.
            return m_console->isOnline() && m_console->link()->connectionStep() == 7
                   && !m_console->link()->isTransferRunning(Transfer::Jobs) && !m_console->link()->isTransferRunning(Transfer::Hosts)
                   && !m_console->link()->isTransferRunning(Transfer::Logs) && !m_console->link()->isTransferRunning(Transfer::Pools)
                   && m_server->connections().size() == 1;
        },
        timeoutMs);
    // On timeout, the warning gives the link's step, the four transfer flags in the order jobs,
    // hosts, logs, pools, the pending log count and the recorded boxes.
    if (!done)
        qWarning("not connected after %lld ms: step %d, transfers %d%d%d%d, logs pending %d, "
                 "boxes %s",
                 timer.elapsed(), m_console->link()->connectionStep(),
                 m_console->link()->isTransferRunning(Transfer::Jobs), m_console->link()->isTransferRunning(Transfer::Hosts),
                 m_console->link()->isTransferRunning(Transfer::Logs), m_console->link()->isTransferRunning(Transfer::Pools),
                 m_console->logsModel()->pendingCount(),
                 qPrintable(g_boxes.join(QLatin1String(" | "))));
    return done;
}

bool E2eFixture::disconnectConsole(int timeoutMs)
{
    m_console->link()->setDisconnectRequested(true);
    m_console->link()->socket()->disconnectFromHost();
    // Until the queue went too, kept as the cache.
    return waitFor(
        [this]() {
            return !m_console->isOnline() && m_server->connections().isEmpty() && m_console->jobsModel()->isSettled();
        },
        timeoutMs);
}

bool E2eFixture::reconnect()
{
    // Uses the default timeouts, and connectConsole's default, which asks for a full queue resync.
    if (!disconnectConsole())
        return false;
    connectConsole();
    return waitConnected();
}

QString E2eFixture::startAndConnect(const SimFarmSettings &settings,
                                    const std::function<void()> &beforeConnect)
{
    QString error;
    if (!start(settings, &error))
        return error;
    // beforeConnect runs once the server listens but before the console connects, so it can still
    // change the farm or the server.
    if (beforeConnect)
        beforeConnect();
    connectConsole();
    if (!waitConnected())
        return QStringLiteral("the console did not connect");
    return QString();
}

QStringList E2eFixture::boxes() const
{
    return g_boxes;
}

QString E2eFixture::jobsMismatch() const
{
    const jobsBaseModel *model = m_console->jobsModel();
    // Counts are compared first. When they differ, ids are probed from 1 to twice the farm's count
    // plus 100, so a farm of 10 jobs probes ids 1 to 120, and shown ids beyond that range are not
    // listed.
    if (model->jobCount() != m_farm.jobCount()) {
        QList<int> shownIds;
        for (int id = 1; id <= m_farm.jobCount() * 2 + 100; ++id)
            if (model->hasJob(id))
                shownIds << id;
        return idDifference(QStringLiteral("jobs"), m_farm.jobIds(), shownIds)
               + QStringLiteral(" (%1 held)").arg(model->jobCount());
    }
    // Each farm job is checked for parent, name, type, status, paused state, progress and tree
    // position, in that order, and the first field that differs is returned.
    for (int id : m_farm.jobIds()) {
        const RJob expected = m_farm.job(id);
        const job *shown = model->findJob(id);
        const QString what = QStringLiteral("job %1").arg(id);
        if (!shown)
            return what + QStringLiteral(" missing in the console");
        if (parentOf(shown->getParentId()) != parentOf(expected.getParentId()))
            return differs(what + QStringLiteral(" parent"),
                           QString::number(expected.getParentId()),
                           QString::number(shown->getParentId()));
        if (shown->getName() != expected.getName())
            return differs(what + QStringLiteral(" name"), QString::fromUtf8(expected.getName()),
                           QString::fromUtf8(shown->getName()));
        if (shown->getJobType() != expected.getJobType())
            return differs(what + QStringLiteral(" type"), QString::number(expected.getJobType()),
                           QString::number(shown->getJobType()));
        if (shown->getStatus() != expected.getStatus())
            return differs(what + QStringLiteral(" status"), QString::number(expected.getStatus()),
                           QString::number(shown->getStatus()));
        if (shown->getPaused() != expected.getPaused())
            return differs(what + QStringLiteral(" paused"),
                           QString::number(expected.getPaused()),
                           QString::number(shown->getPaused()));
        // A folder shows the average of its children, not its record.
        if (expected.getJobType() != 1 && !qFuzzyCompare(1.0 + shown->getProgress(),
                                                         1.0 + expected.getProgress()))
            return differs(what + QStringLiteral(" progress"),
                           QString::number(expected.getProgress()),
                           QString::number(shown->getProgress()));
        // The tree the views show: the row sits under its parent's index.
        const QModelIndex index = model->indexOfJob(id);
        const QModelIndex parentIndex = index.parent();
        const int shownParent =
            parentIndex.isValid() ? jobsBaseModel::jobAt(parentIndex)->getJobId() : -1;
        // An invalid index also fails here; its shownParent is then -1 from the invalid parent
        // index.
        if (!index.isValid() || shownParent != parentOf(expected.getParentId()))
            return differs(what + QStringLiteral(" row parent"),
                           QString::number(parentOf(expected.getParentId())),
                           QString::number(shownParent));
    }
    return QString();
}

QString E2eFixture::instancesMismatch() const
{
    const instancesBaseModel *model = m_console->instancesModel();
    QSet<int> shownIds;
    for (const instance *node : model->instances())
        shownIds.insert(node->getNodeId());
    const QList<int> farmIds = m_farm.nodeIds();
    // The ids are compared as sets plus counts first. Then the row count is compared, and then
    // each node's address, name and status.
    const QString idsDiffer = idDifference(QStringLiteral("instances"), farmIds, shownIds);
    if (!idsDiffer.isEmpty())
        return idsDiffer;
    if (model->rowCount() != farmIds.size())
        return differs(QStringLiteral("instance rows"), QString::number(farmIds.size()),
                       QString::number(model->rowCount()));
    for (int id : farmIds) {
        const RNode expected = m_farm.node(id);
        const instance *shown = model->getInstance(id);
        const QString what = QStringLiteral("instance %1").arg(id);
        if (!shown)
            return what + QStringLiteral(" not found by id");
        if (shown->getHostIP() != expected.getHostIP())
            return differs(what + QStringLiteral(" address"),
                           QString::fromUtf8(expected.getHostIP()),
                           QString::fromUtf8(shown->getHostIP()));
        if (shown->getInstanceName() != expected.getInstanceName())
            return differs(what + QStringLiteral(" name"),
                           QString::fromUtf8(expected.getInstanceName()),
                           QString::fromUtf8(shown->getInstanceName()));
        if (shown->getStatus() != expected.getStatus())
            return differs(what + QStringLiteral(" status"), QString::number(expected.getStatus()),
                           QString::number(shown->getStatus()));
    }
    return QString();
}

QString E2eFixture::hostsMismatch() const
{
    const hostsBaseModel *hosts = m_console->instancesModel()->hostsModel();
    QStringList farmAddresses = m_farm.hostAddresses();
    QStringList shownAddresses;
    for (const host *entry : hosts->hosts())
        shownAddresses << entry->getHostIP();
    farmAddresses.sort();
    shownAddresses.sort();
    // Both address lists are sorted, so order does not matter, but they are compared as lists, so
    // a duplicate address on either side makes them differ.
    if (farmAddresses != shownAddresses)
        return differs(QStringLiteral("hosts"), farmAddresses.join(QLatin1Char(',')),
                       shownAddresses.join(QLatin1Char(',')));
    if (hosts->rowCount() != farmAddresses.size())
        return differs(QStringLiteral("host rows"), QString::number(farmAddresses.size()),
                       QString::number(hosts->rowCount()));
    for (const host *entry : hosts->hosts()) {
        QSet<int> shown;
        for (const instance *node : entry->instances())
            shown.insert(node->getNodeId());
        const QList<int> expected = m_farm.nodesOfHost(entry->getHostIP());
        const QString what = QStringLiteral("instances of host %1").arg(entry->getHostIP());
        const QString idsDiffer = idDifference(what, expected, shown);
        if (!idsDiffer.isEmpty())
            return idsDiffer;
        // The host's rows are its instances, each found under the host.
        const QModelIndex hostRow = hosts->index(hosts->hosts().indexOf(const_cast<host *>(entry)), 0);
        if (hosts->rowCount(hostRow) != expected.size())
            return differs(what + QStringLiteral(" rows"), QString::number(expected.size()),
                           QString::number(hosts->rowCount(hostRow)));
        for (int id : expected)
            if (hosts->indexOfInstance(id).parent() != hostRow)
                return what + QStringLiteral(": instance %1 not under its host row").arg(id);
    }
    return QString();
}

QString E2eFixture::logsMismatch() const
{
    const logsBaseModel *model = m_console->logsModel();
    QList<int> farmIds;
    for (const RLog &entry : m_farm.logs())
        farmIds << entry.getEventID();
    QList<int> shownIds;
    for (const dlog *entry : model->logs())
        shownIds << entry->getEventID();
    // After the event ids agree, the model's rows must match the farm's count and no entry may
    // still be pending.
    const QString idsDiffer = idDifference(QStringLiteral("event log"), farmIds, shownIds);
    if (!idsDiffer.isEmpty())
        return idsDiffer;
    if (model->rowCount() != farmIds.size() || model->pendingCount() != 0)
        return differs(QStringLiteral("event log rows, pending"),
                       QString::number(farmIds.size()),
                       QStringLiteral("%1, %2").arg(model->rowCount()).arg(model->pendingCount()));
    return QString();
}

QString E2eFixture::poolsMismatch() const
{
    const RPools &shown = m_console->poolsModelPtr()->shownPools();
    const QVector<RPool> expected = m_farm.pools();
    // Pools are matched by name and compared in their marshalled form, so a difference in any
    // field shows as the two marshalled texts.
    if (shown.getPoolsCount() != expected.size())
        return differs(QStringLiteral("pool count"), QString::number(expected.size()),
                       QString::number(shown.getPoolsCount()));
    for (const RPool &pool : expected) {
        const RPool *held = shown.getPool(pool.getName());
        const QString what = QStringLiteral("pool %1").arg(QString::fromUtf8(pool.getName()));
        if (!held)
            return what + QStringLiteral(" missing in the console");
        if (held->Marshall() != pool.Marshall())
            return differs(what, QString::fromUtf8(pool.Marshall()),
                           QString::fromUtf8(held->Marshall()));
    }
    return QString();
}

QString E2eFixture::mismatch() const
{
    // The initializer list builds all five texts before the loop, so every check runs; the order
    // only decides which difference is reported.
    for (const QString &found : {jobsMismatch(), instancesMismatch(), hostsMismatch(),
                                 logsMismatch(), poolsMismatch()})
        if (!found.isEmpty())
            return found;
    return QString();
}
