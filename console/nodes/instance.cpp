/*
 * Wraps one render node's state (RNode) for the nodes views: the text and icon of each column,
 * figures derived from the node's usage reports, its realtime log window and its resource alarms.
 * Every update read through Unmarshall passes through afterUnmarshall, which recomputes the
 * average disk use, opens a log window that was asked for earlier, and then evaluates the alarms,
 * which read that fresh average. The alarm flags are kept on the instance, but evaluateAlarms and
 * setAlarmState consult and report to the owning model's instanceAlarms, which remembers accepted
 * alarms across updates. The owner is the QObject parent; without one, a failed read and the
 * alarms are not reported, and no alarm is evaluated. The icons come from one static table filled
 * by loadIcons.
 */
#include "instance.h"

#include "instancesBaseModel.h"
#include "nodeColumns.h"
#include "nodeUsage.h"
#include "rtlogView.h"

#include <QDateTime>

using namespace nodeColumns;
namespace NodeStatus = RClientLib::NodeStatus;

static QIcon s_icons[instance::IconCount];

instance::instance(int nodeId, QObject *parent) : QObject(parent)
{
    // Clear runs before the id is set, so a new instance starts from reset fields with only its id
    // given.
    Clear();
    setNodeId(nodeId);
}

instance::~instance()
{
    // The instance owns its log window; a null QPointer makes the delete a no-op.
    delete logView.data();
}

void instance::loadIcons(const std::function<QIcon(const QString &name)> &load)
{
    static const char *const names[IconCount] = {
        "instances/idle",     "instances/started",   "instances/paused",
        "instances/offline",  "instances/logged",    "instances/services",
        "instances/time",     "instances/python",    "instances/norights",
        "instances/exclusion", "instances/logsview", "instances/warning",
        "instances/warningaccepted"};
    for (int i = 0; i < IconCount; ++i)
        s_icons[i] = load ? load(QString::fromLatin1(names[i])) : QIcon();
}

QIcon instance::icon(Icon which)
{
    return which >= 0 && which < IconCount ? s_icons[which] : QIcon();
}

instancesBaseModel *instance::model() const
{
    // Null when the parent is not an instances model, and every step that needs the model checks
    // for that.
    return qobject_cast<instancesBaseModel *>(parent());
}

void instance::setRamUsage(const QByteArray &usage)
{
    RNode::setRamUsage(usage);
    // The derived score is recomputed whenever the raw text changes, so the two never disagree.
    m_memoryScore = nodeUsage::memoryScore(usage);
}

void instance::setCpuUsage(const QByteArray &usage)
{
    RNode::setCpuUsage(usage);
    m_averageCpu = nodeUsage::averageCpu(usage);
}

bool instance::Unmarshall(const QList<QByteArray> &lines)
{
    return afterUnmarshall(RNode::Unmarshall(lines));
}

bool instance::Unmarshall(const QByteArray &text)
{
    return afterUnmarshall(RNode::Unmarshall(text));
}

bool instance::afterUnmarshall(bool read)
{
    // A failed read is reported to the owner and skips every recomputation, so the derived values
    // stay as the last good update left them.
    if (!read) {
        if (instancesBaseModel *owner = model())
            owner->reportDataException();
        return false;
    }
    updateAverageDisks();
    // A log view asked for before the node had reported opens on the first good update; clearing
    // the flag keeps later updates from raising it again.
    if (realtimeLog && openOnNextUpdate) {
        openRealtimeLogView();
        openOnNextUpdate = false;
    }
    // Runs after updateAverageDisks because the disk alarm reads averageDisks.
    evaluateAlarms();
    return true;
}

void instance::updateAverageDisks()
{
    // A drive that reports no size says nothing about fullness and is left
    // out rather than divided by.
    double sum = 0;
    int counted = 0;
    for (const RClientLib::RDrive &drive : getPhysicalDisks()) {
        const double used = nodeUsage::driveUsage(drive.getMountPointTotalSize(),
                                                  drive.getMountPointFreeSpace());
        // A negative result marks a drive without a usable size: drives at 40 and 60 percent plus
        // one such drive average 50.
        if (used < 0)
            continue;
        sum += used;
        ++counted;
    }
    // With no usable drive the average is 0 instead of a division by zero.
    averageDisks = counted ? sum / counted : 0;
}

// Addresses, usage, MAC addresses and the client version are read as Latin-1; names, notes and job
// texts as UTF-8.
static QVariant latin1(const QByteArray &text)
{
    return QString::fromLatin1(text);
}

static QVariant utf8(const QByteArray &text)
{
    return QString::fromUtf8(text);
}

QVariant instance::displayData(int column, bool showFloating) const
{
    switch (column) {
    case InstanceName:
        return utf8(getInstanceName());
    case Id:
        return getNodeId();
    case IpAddress:
        return latin1(getHostIP());
    case Priority:
        return getSelectionPriority();
    case ProcessPriority:
        // Values 1 to 4 map to named levels; 0 or anything outside that range shows Undefined.
        switch (getProcessPriority()) {
        case 1:
            return tr("Idle");
        case 2:
            return tr("Normal");
        case 3:
            return tr("High");
        case 4:
            return tr("Realtime");
        default:
            return tr("Undefined");
        }
    case Platform:
        return platformText(getHostPlatform());
    case Procs:
        return getLogicalThreadsCount();
    case Status:
        return utf8(getStatusDescription());
    case MemoryUsage:
        return latin1(getRamUsage());
    case CpuUsage:
        return latin1(getCpuUsage());
    case CurrentJob:
        return utf8(getCurrentJobName());
    case CurrentChunk:
        return utf8(showFloating ? getCurrentChunkName() : getCurrentChunkNameNoFP());
    case Notes:
        return utf8(getNotes());
    case MacAddresses:
        return latin1(getHostMacAddresses());
    case CommandLine:
        return utf8(getCurrentCommandLine());
    case Progress:
        // Progress shows only while the node is busy, so an idle node shows no stale percentage.
        return isBusy() ? QVariant(getCurrentJobTotalProgress()) : QVariant();
    case ProcessorsType:
        return utf8(getPhysicalCoreType());
    case ProcessorsSpeed:
        return getPhysicalCoreSpeed();
    case ProcessorsCores:
        return getPhysicalCoresCount();
    case ProcessorsUnits:
        return getPhysicalCpusCount();
    case AverageDisksUsage:
        return averageDisks;
    case OsDescription:
        return utf8(getPlatformDescription());
    case AffinityMask:
        return getProcsAffinityMask();
    case Version:
        return latin1(getClientVersion());
    case Elapsed:
        return getElapsedText();
    default:
        return QVariant();
    }
}

QVariant instance::decorationData(int column) const
{
    switch (column) {
    case InstanceName: {
        // A pending pause shows the paused icon whatever the status.
        if (getWillPause())
            return s_icons[PausedIcon];
        switch (getStatus()) {
        case NodeStatus::Idle:
            return s_icons[IdleIcon];
        case NodeStatus::Paused:
            return s_icons[PausedIcon];
        case NodeStatus::Working:
        case NodeStatus::JobInProgress:
        case NodeStatus::StartingJob:
        case NodeStatus::PreChunkAction:
        case NodeStatus::PostChunkAction:
        case NodeStatus::WillingToConnect:
        case NodeStatus::JobKilled:
            // Every working-related status shares the started icon.
            return s_icons[StartedIcon];
        case NodeStatus::NoRights:
            return s_icons[NoRightsIcon];
        case NodeStatus::TimeLocked:
            return s_icons[TimeIcon];
        case NodeStatus::UserLocked:
            return s_icons[LoggedIcon];
        case NodeStatus::Offline:
            return s_icons[OfflineIcon];
        case NodeStatus::ProcessLocked:
            return s_icons[ServicesIcon];
        case NodeStatus::PythonLocked:
            return s_icons[PythonIcon];
        // An unknown status shows no icon.
        default:
            return QVariant();
        }
    }
    case TemplatesExclusion:
        return getTemplatesExclusion().isEmpty() ? QVariant() : QVariant(s_icons[ExclusionIcon]);
    case JobsExclusion:
        return getJobsExclusion().isEmpty() ? QVariant() : QVariant(s_icons[ExclusionIcon]);
    case RealtimeLog:
        // The streaming icon is hidden while the node is offline, even with realtimeLog set.
        return realtimeLog && getStatus() != NodeStatus::Offline ? QVariant(s_icons[LogsViewIcon])
                                                     : QVariant();
    case Alarm: {
        const instanceAlarmState &s = alarmState;
        // A sounding alarm takes precedence; the accepted icon shows only when a raised alarm has
        // been accepted and none is sounding.
        if (s.isSounding())
            return s_icons[WarningIcon];
        if ((s.ramAlarm && s.ramAccepted) || (s.diskAlarm && s.diskAccepted)
            || (s.cpuAlarm && s.cpuAccepted))
            return s_icons[WarningAcceptedIcon];
        return QVariant();
    }
    default:
        return QVariant();
    }
}

bool instance::hasElapsed() const
{
    // A start time of 0 means none is known, so no elapsed time is shown.
    return isBusy() && getProcessStartTime() != 0;
}

QString instance::getElapsedText() const
{
    if (!hasElapsed())
        return QString();
    const qint64 start = getProcessStartTime();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A clock behind the start time gives 0 seconds instead of a negative span.
    return elapsedText(start < now ? now - start : 0);
}

QString instance::elapsedText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // The largest non-zero unit picks the form and lower units follow even when zero: 90061 gives
    // 1 Days 1 Hours 1 Mins 1 Secs, 3600 gives 1 Hours 0 Mins 0 Secs, 75 gives 1 Mins 15 secs.
    const qint64 days = seconds / 86400;
    const qint64 hours = (seconds % 86400) / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    if (days)
        return tr("%1 Days %2 Hours %3 Mins %4 Secs").arg(days).arg(hours).arg(minutes).arg(secs);
    if (hours)
        return tr("%1 Hours %2 Mins %3 Secs").arg(hours).arg(minutes).arg(secs);
    if (minutes)
        return tr("%1 Mins %2 secs").arg(minutes).arg(secs);
    return tr("%1 secs").arg(secs);
}

void instance::openRealtimeLogView()
{
    if (!logView) {
        instancesBaseModel *owner = model();
        // Made once and reused; with no owner it has no parent window.
        logView = new rtlogView(owner ? owner->windowParent() : nullptr);
        logView->setWindowTitle(tr("Realtime log streaming from instance %1 (%2)")
                                    .arg(QString::fromUtf8(getInstanceName()),
                                         QString::fromLatin1(getHostIP())));
    }
    // Asked for again while open behind another window, it comes forward
    // with the keyboard, as the user asked to see it.
    logView->show();
    logView->raise();
    logView->activateWindow();
}

void instance::appendRealtimeLog(const QString &text)
{
    // Text is dropped while no window is open.
    if (logView)
        logView->appendText(text);
}

bool instance::isRealtimeLogVisible() const
{
    return logView && logView->isVisible();
}

void instance::deallocLogView()
{
    // Nulling afterwards lets the next openRealtimeLogView build a new window.
    delete logView.data();
    logView = nullptr;
}

void instance::setAlarmState(const instanceAlarmState &state)
{
    alarmState = state;
    instancesBaseModel *owner = model();
    if (!owner)
        return;
    instanceAlarms *alarms = owner->alarms();
    const int id = getNodeId();
    // Only unaccepted alarms are reported as active; accepted ones stay set in alarmState for the
    // accepted icon.
    alarms->report(instanceAlarms::Cpu, id, state.cpuAlarm && !state.cpuAccepted);
    alarms->report(instanceAlarms::Ram, id, state.ramAlarm && !state.ramAccepted);
    alarms->report(instanceAlarms::Disk, id, state.diskAlarm && !state.diskAccepted);
}

void instance::acceptAlarm(instanceAlarms::Kind kind)
{
    // A copy is changed and applied through setAlarmState, so the model is told at once that the
    // alarm is no longer active.
    instanceAlarmState state = alarmState;
    switch (kind) {
    case instanceAlarms::Cpu:
        state.cpuAccepted = true;
        break;
    case instanceAlarms::Ram:
        state.ramAccepted = true;
        break;
    case instanceAlarms::Disk:
        state.diskAccepted = true;
        break;
    default:
        // Any other kind is ignored, with nothing changed.
        return;
    }
    setAlarmState(state);
    if (instancesBaseModel *owner = model())
        owner->alarms()->addAccepted(kind, getNodeId());
}

void instance::evaluateAlarms()
{
    instancesBaseModel *owner = model();
    if (!owner)
        return;
    instanceAlarms *alarms = owner->alarms();
    const alarmSettings &set = alarms->settings();
    const int id = getNodeId();
    const int status = getStatus();
    const bool busy = isBusyStatus(status);
    const bool offline = status == NodeStatus::Offline;
    instanceAlarmState s = alarmState;

    // Dropping also forgets the acceptance, so an alarm raised again later sounds anew.
    auto drop = [&](instanceAlarms::Kind kind, bool &alarm, bool &accepted) {
        alarm = false;
        accepted = false;
        alarms->dropAccepted(kind, id);
    };
    // Raising restores an acceptance the model recorded, so each new evaluation does not sound an
    // accepted alarm again.
    auto raise = [&](instanceAlarms::Kind kind, bool &alarm, bool &accepted) {
        alarm = true;
        if (alarms->isAccepted(kind, id))
            accepted = true;
    };

    // CPU: a working node whose threads stay below the limit for a while.
    bool lowUsage = false;
    bool cpuCounted = set.enableCpuAlarm;
    if (cpuCounted) {
        const QList<QByteArray> values = nodeUsage::splitFields(getCpuUsage());
        // A report with fewer values than the expected thread count is incomplete, so the CPU
        // alarm is dropped instead of judged.
        if (values.size() < nodeUsage::boundedThreads(getLogicalThreadsCount())) {
            cpuCounted = false;
        } else if (busy) {
            const quint64 mask = getProcsAffinityMask();
            for (int i = 0; i < values.size(); ++i) {
                // The mask has 64 bits; later threads take part only when
                // no mask restricts the node.
                const bool takesPart = mask == 0 || (i < 64 && (mask >> i) & 1u);
                // One counted thread below the limit is enough to call the usage low.
                if (takesPart && values.at(i).toDouble() < set.cpuAlarmPercent) {
                    lowUsage = true;
                    break;
                }
            }
        }
    }
    if (!cpuCounted || !lowUsage) {
        drop(instanceAlarms::Cpu, s.cpuAlarm, s.cpuAccepted);
        // Clearing the start means low usage must last the whole threshold again before the alarm
        // sounds.
        s.lowCpuStart = QDateTime();
    } else {
        const QDateTime now = alarms->now();
        // The first low evaluation starts the clock: with a threshold of 60, low usage that began
        // 50 seconds ago stays silent and at 60 seconds raises.
        if (s.lowCpuStart.isNull())
            s.lowCpuStart = now;
        const quint32 seconds = quint32(s.lowCpuStart.secsTo(now));
        // A negative threshold is taken as 0, which raises on the first low evaluation.
        if (seconds >= quint32(qMax(0, set.cpuAlarmThresold)))
            raise(instanceAlarms::Cpu, s.cpuAlarm, s.cpuAccepted);
    }

    // RAM and swap.
    if (!set.enableRamAlarm && !set.enableSwapAlarm) {
        drop(instanceAlarms::Ram, s.ramAlarm, s.ramAccepted);
    } else {
        double ram = 0;
        double swap = 0;
        nodeUsage::ramPercents(getRamUsage(), ram, swap);
        // A node that is offline never raises the RAM alarm, whatever its last figures.
        if ((ram >= set.ramAlarmPercent || swap >= set.ramSwapAlarmPercent) && !offline)
            raise(instanceAlarms::Ram, s.ramAlarm, s.ramAccepted);
        else
            drop(instanceAlarms::Ram, s.ramAlarm, s.ramAccepted);
    }

    // Disks.
    if (set.enableDiskAlarm && averageDisks >= set.diskAlarmPercent && !offline)
        raise(instanceAlarms::Disk, s.diskAlarm, s.diskAccepted);
    else
        drop(instanceAlarms::Disk, s.diskAlarm, s.diskAccepted);

    // One call stores the new state and reports all three kinds to the model.
    setAlarmState(s);
}
