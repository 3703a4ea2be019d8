/*
 * Presents the console's jobs as a tree item model whose top-level list and folder child lists
 * hold job pointers, each index carrying its job and its row. Beside the cells it keeps per-status
 * id sets, counted owner, project and department names, and a name order per tree level, all kept
 * in step as jobs are entered and left. Record changes are gathered per job as column bits by
 * markChanged and reach views as few dataChanged notices when the single-shot flush timer fires,
 * with adjacent rows of one folder merged into one notice. Which columns changed is found by
 * comparing two records field by field, and a change of job type repaints every column.
 */
#include "jobsBaseModel.h"

#include "QueueBuild.h"
#include "QueueTeardown.h"

#include <core/EpochTime.h>

#include "job.h"

#include <rclientlib/RFarmConstants.h>
#include <rframework/ShownText.h>

#include <QDateTime>

#include <algorithm>
#include <functional>

namespace JobStatus = RClientLib::JobStatus;

namespace {

// Persistent keys of the built-in columns, indexed by column number; builtinColumn and columnKey
// translate through this table. It has entries for every column but the last, so that column has
// no key.
const char *const kColumnKeys[jobsBaseModel::ColumnCount - 1] = {
    "_builtin_name",
    "_builtin_lock",
    "_builtin_timeevent",
    "_builtin_archive",
    "_builtin_id",
    "_builtin_priority",
    "_builtin_pool",
    "_builtin_excluded_pool",
    "_builtin_workingnodes",
    "_builtin_submittedby",
    "_builtin_parentid",
    "_builtin_dependid",
    "_builtin_engine",
    "_builtin_maxworkingnodes",
    "_builtin_packettype",
    "_builtin_status",
    "_builtin_progress",
    "_builtin_packetsize",
    "_builtin_requeued",
    "_builtin_paused",
    "_builtin_skiperrors",
    "_builtin_submissiontime",
    "_builtin_type",
    "_builtin_startedon",
    "_builtin_completedon",
    "_builtin_overridemailaddress",
    "_builtin_mailaddress",
    "_builtin_overridejobcheck",
    "_builtin_overridechunkcheck",
    "_builtin_jobcheck",
    "_builtin_chunkcheck",
    "_builtin_jobchecktype",
    "_builtin_chunkchecktype",
    "_builtin_notes",
    "_builtin_totaltime",
    "_builtin_group",
    "_builtin_department",
};

// Header titles in the same column order, marked for translation here and translated in
// headerData; like the keys, the last column has no title and so shows no header text.
const char *const kColumnTitles[jobsBaseModel::ColumnCount - 1] = {
    QT_TRANSLATE_NOOP("jobsBaseModel", "Job name"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "L"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "T"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "A"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "ID"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Priority"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Pool"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Pool(X)"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Cpu working"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Owner"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Parent ID"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Depend from"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Engine"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Max cpu working"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Packet type"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Status"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Progress"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Packet size"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Requeued"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Paused"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Skip errors"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Submission Time"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Type"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Started on"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Completed on"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Override Mail Address"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Mail Address"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Override Job Check"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Override Chunk Check"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Job Check"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Chunk Check"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Job Check Type"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Chunk Check Type"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Notes"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Total time"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Job project"),
    QT_TRANSLATE_NOOP("jobsBaseModel", "Job department"),
};

// Prefix of a directory login's name (see job::loginName); ownerDisplayName strips it and appends
// "(D)" instead.
const QString kDirectoryPrefix = QStringLiteral("@directory@");

// Job type 0 is a plain job; any other type counts as not plain here, while the folder tests
// elsewhere look for type 1 only.
bool isPlain(const job *item)
{
    return item->getJobType() == 0;
}

// Seconds since the epoch turned into local time; every time column and the clock column's tooltip
// go through this.
QDateTime localTime(qint64 seconds)
{
    return EpochTime::toLocal(seconds);
}

} // namespace

jobsBaseModel::jobsBaseModel(QObject *parent)
    : QAbstractItemModel(parent), m_slices([this](const RFramework::PaceSlice &slice) { return runSlice(slice); })
{
    // A burst of updates (one socket read brings dozens) repaints the views
    // once, not once per event-loop turn.
    m_flushTimer.setSingleShot(true);
    // Changes wait at most 40 ms before views hear of them; setFlushInterval changes this wait.
    m_flushTimer.setInterval(40);
    connect(&m_flushTimer, &QTimer::timeout, this, &jobsBaseModel::flushPendingChanges);
}

jobsBaseModel::~jobsBaseModel()
{
    // Views see the model go with `destroyed`; the jobs are released
    // quietly (a folder releases its children).
    const QVector<job *> roots = m_rootJobs;
    m_rootJobs.clear();
    m_jobsById.clear();
    for (job *item : roots)
        item->Release();
    for (job *item : m_incoming)
        item->Release();
    m_incoming.clear();
    releaseHeldChanges();
    m_build.reset();
    m_teardown.reset();
    for (job *item : qAsConst(m_retired))
        item->Release();
}

// ---- item model ----------------------------------------------------------

job *jobsBaseModel::jobAt(const QModelIndex &index)
{
    // Each index carries its job as the internal pointer; an invalid index stands for the top
    // level and gives null.
    return index.isValid() ? static_cast<job *>(index.internalPointer()) : nullptr;
}

QModelIndex jobsBaseModel::indexFor(const job *item, int column) const
{
    // A job not placed in any list has row -1 and therefore gets no index.
    if (!item || item->m_row < 0)
        return QModelIndex();
    return createIndex(item->m_row, column, const_cast<job *>(item));
}

QVector<job *> &jobsBaseModel::listOf(job *folder)
{
    // A null folder means the top level; the list returned is the one the folder's rows index
    // into.
    return folder ? folder->m_children : m_rootJobs;
}

int jobsBaseModel::levelId(const job *folder)
{
    // The name order keys the top level with 0 and any other level with its folder's job id.
    return folder ? folder->getJobId() : 0;
}

QVector<int> jobsBaseModel::rowsByName(const QModelIndex &parent) const
{
    // Only column 0 has rows under it, so any other column gives an empty order.
    if (parent.isValid() && parent.column() != 0)
        return QVector<int>();
    const job *folder = jobAt(parent);
    return m_nameOrder.rows(levelId(folder), folder ? folder->m_children : m_rootJobs);
}

QModelIndex jobsBaseModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, as views expect of a tree.
    if (column < 0 || column >= ColumnCount || row < 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    // jobAt cannot give null here, because the parent index was checked to be valid.
    const QVector<job *> &list = parent.isValid() ? jobAt(parent)->m_children : m_rootJobs;
    if (row >= list.size())
        return QModelIndex();
    // Every column of a row carries the same job pointer; only the column number differs.
    return createIndex(row, column, list.at(row));
}

QModelIndex jobsBaseModel::parent(const QModelIndex &child) const
{
    const job *item = jobAt(child);
    if (!item || !item->m_parent)
        return QModelIndex();
    // A child's parent index always points at column 0 of the folder's row, matching index(),
    // which hangs rows under column 0 only.
    return indexFor(item->m_parent, 0);
}

int jobsBaseModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_rootJobs.size();
    // Cells of a folder outside column 0 report no rows, consistent with index().
    if (parent.column() != 0)
        return 0;
    return jobAt(parent)->m_children.size();
}

int jobsBaseModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool jobsBaseModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QString jobsBaseModel::poolText(const job *item, bool excluded) const
{
    // An empty pool list falls back by the job's place: a top-level job (parent id below 1) reads
    // "Entire Farm" when including and nothing when excluding, while a job inside a folder takes
    // its folder's pools. E.g. empty included pools with parent id 0 give "Entire Farm"; with
    // parent id 12 they give "Derived from parent".
    const QString pools = QString::fromUtf8(excluded ? item->getExcludedPools()
                                                     : item->getIncludedPools());
    if (!pools.isEmpty())
        return pools;
    if (item->getParentId() < 1)
        return excluded ? QString() : tr("Entire Farm");
    return tr("Derived from parent");
}

QString jobsBaseModel::engineName(const job *item) const
{
    // Without a resolver, or when it returns a null string, the engine reads "Unavailable"; an
    // empty but non-null name is shown as it is.
    const QString name = m_templateName ? m_templateName(item->getTemplateID()) : QString();
    return name.isNull() ? tr("Unavailable") : name;
}

QVariant jobsBaseModel::displayValue(const job *item, int column) const
{
    if (!item)
        return QVariant();
    // The first switch holds the columns every job shows; the second only runs for plain jobs, so
    // a folder's cells in those columns stay empty.
    const bool folder = !isPlain(item);
    switch (column) {
    case 0:
        return QString::fromUtf8(item->getName());
    case 4:
        return item->getJobId();
    case 5:
        return item->getPriority();
    case 6:
        return poolText(item, false);
    case 7:
        return poolText(item, true);
    case 8:
        // Working column as "working(max)": 3 working of at most 8 gives "3(8)"; for a folder the
        // working count is the sum over its children.
        return QStringLiteral("%1(%2)").arg(item->getWorkingNodes()).arg(item->getMaximumNodes());
    case 9:
        return ownerDisplayName(QString::fromUtf8(item->getOwner()));
    case 10:
        return item->getParentId();
    case 11:
        return QString::fromUtf8(item->getDepends());
    case 16:
        // For a folder this is the average of its children's progress, as kept by the job.
        return item->getProgress();
    case 19:
        return item->getPaused();
    case 33: {
        QString memo;
        // The notes column reads the "memo" attribute into a text that starts empty.
        item->attributeString(QStringLiteral("memo"), memo);
        return memo;
    }
    case 35:
        return QString::fromUtf8(item->getProject());
    case 36:
        return QString::fromUtf8(item->getDepartment());
    default:
        break;
    }
    if (folder)
        return QVariant();
    switch (column) {
    case 12:
        return engineName(item);
    case 13:
        return item->getMaximumNodes();
    case 14:
        return item->getPacketType();
    case 15:
        return item->getStatus();
    case 17:
        return item->getPacketSize();
    case 18:
        return item->getRequeued();
    case 20:
        return item->getExitCodesErrorCheckType();
    case 21:
        return localTime(item->getSubmissionTime());
    case 22:
        return item->getJobType();
    case 23:
        // A start time of 0 means the job has not started, so the cell shows a text instead of a
        // time; the end time below works the same way.
        if (item->getStartTime() == 0)
            return tr("Not started yet!");
        return localTime(item->getStartTime());
    case 24:
        if (item->getEndTime() == 0)
            return tr("Not available yet!");
        return localTime(item->getEndTime());
    case 25:
        return item->getOverrideMailAddress();
    case 26:
        return QString::fromUtf8(item->getMailAddress());
    case 27:
        return item->getOverrideNotificationsAtJobLevel();
    case 28:
        return item->getOverrideNotificationsAtChunkLevel();
    case 31:
        return item->getNotificationsAtJobLevelType();
    case 32:
        return item->getNotificationsAtChunkLevelType();
    case 34:
        // Total time is the job's duration in seconds, formatted by formatDuration.
        return formatDuration(item->duration());
    case 37:
        return item->getLogsErrorCheckType();
    default:
        return QVariant();
    }
}

// The picture of a job's status; on queue for any value it does not know.
jobsBaseModel::IconId jobsBaseModel::statusIcon(int status)
{
    using namespace JobStatus;
    switch (status) {
    case InProgress:
        return IconStarted;
    case InProgressWarnings:
        return IconWarning;
    case InProgressErrors:
        return IconError;
    case Completed:
        return IconCompleted;
    case CompletedWarnings:
        return IconCompletedWarning;
    case CompletedErrors:
        return IconCompletedError;
    default:
        // Statuses outside the named ones are matched against two groups, the started group first,
        // then the action group; anything else shows the queue picture.
        if (isOneOf(status, ActionsDrawnStarted))
            return IconStarted;
        if (isOneOf(status, ActionsDrawnAsAction))
            return IconAction;
        return IconOnQueue;
    }
}

QVariant jobsBaseModel::decoration(const job *item, int column) const
{
    switch (column) {
    case 0:
        // A folder shows only the folder or paused folder picture, never a status; a paused plain
        // job shows the paused picture instead of its status.
        if (item->getJobType() == 1)
            return m_icons[item->getPaused() ? IconPausedFolder : IconFolder];
        if (item->getPaused())
            return m_icons[IconPaused];
        return m_icons[statusIcon(item->getStatus())];
    case 1:
        // Columns 1 to 3 show a picture only while their flag is set; an empty QVariant leaves the
        // cell blank.
        return item->getLocked() ? QVariant(m_icons[IconLocked]) : QVariant();
    case 2:
        // Any non-zero scheduled time, whether pause, resume or start, gives the clock picture.
        if (item->getPauseOn() || item->getResumesOn() || item->getStartsOn())
            return m_icons[IconTime];
        return QVariant();
    case 3:
        return item->getArchivied() ? QVariant(m_icons[IconArchived]) : QVariant();
    default:
        return QVariant();
    }
}

QVariant jobsBaseModel::toolTip(const job *item, int column) const
{
    // The name column's tooltip shows the notes only while job popups are switched on; empty notes
    // give a placeholder text.
    if (column == 0 && m_showJobsPopups) {
        QString memo;
        item->attributeString(QStringLiteral("memo"), memo);
        return memo.isEmpty() ? tr("No notes available...") : RFramework::shownText(memo);
    }
    if (column == 2) {
        QString text;
        // One line per scheduled time that is set; with none set the clock column has no tooltip.
        if (item->getPauseOn())
            text += QStringLiteral("Will pause at ") + localTime(item->getPauseOn()).toString()
                    + QLatin1Char('\n');
        if (item->getResumesOn())
            text += QStringLiteral("Will resume at ") + localTime(item->getResumesOn()).toString()
                    + QLatin1Char('\n');
        if (item->getStartsOn())
            text += QStringLiteral("Will start at ") + localTime(item->getStartsOn()).toString()
                    + QLatin1Char('\n');
        if (!text.isEmpty())
            return text;
    }
    return QVariant();
}

QVariant jobsBaseModel::data(const QModelIndex &index, int role) const
{
    const job *item = jobAt(index);
    if (!item || index.column() >= ColumnCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // A view shows a line's start only; the whole text for an editor.
        if (index.column() == 0)
            return RFramework::shownText(item->getName());
        // Other columns pass the same raw value the editor gets through shownValue.
        return RFramework::shownValue(displayValue(item, index.column()));
    case Qt::EditRole:
        return displayValue(item, index.column());
    case Qt::DecorationRole:
        return decoration(item, index.column());
    case Qt::ToolTipRole:
        return toolTip(item, index.column());
    case Qt::SizeHintRole:
        // Every cell answers the same fixed size hint of 16 by 20.
        return QSize(16, 20);
    default:
        return QVariant();
    }
}

QVariant jobsBaseModel::headerData(int section, Qt::Orientation, int role) const
{
    // Both orientations get the title; only the display role and sections with a title answer.
    if (role != Qt::DisplayRole || section < 0 || section >= ColumnCount - 1)
        return QVariant();
    return tr(kColumnTitles[section]);
}

Qt::ItemFlags jobsBaseModel::flags(const QModelIndex &index) const
{
    // The root only takes drops (item views refuse anything else there).
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only the first column holds rows. The other columns answer without
    // reading the job: a header checks every row's cells of a column
    // whenever the selection changes.
    if (index.column() != 0)
        return result | Qt::ItemNeverHasChildren;
    const job *item = jobAt(index);
    const bool folder = item && item->getJobType() == 1;
    // Only folders hold rows: a tree view then neither asks a job for
    // children nor keeps it among its expanded rows when all are expanded.
    if (!folder)
        result |= Qt::ItemNeverHasChildren;
    // Every row can be dragged; only a folder takes drops, besides the top level (see above).
    result |= Qt::ItemIsDragEnabled;
    if (folder)
        result |= Qt::ItemIsDropEnabled;
    return result;
}

Qt::DropActions jobsBaseModel::supportedDropActions() const
{
    // Drops only move jobs; no copy action is offered.
    return Qt::MoveAction;
}

void jobsBaseModel::invalidate()
{
    // The name orders are cleared inside the reset, so no view reads an order made for the old
    // rows.
    beginResetModel();
    m_nameOrder.clear();
    endResetModel();
}

// ---- queries -------------------------------------------------------------

job *jobsBaseModel::findJob(int id) const
{
    // Null for an id the model does not hold.
    return m_jobsById.value(id, nullptr);
}

bool jobsBaseModel::hasJob(int id) const
{
    return m_jobsById.contains(id);
}

QModelIndex jobsBaseModel::indexOfJob(int id) const
{
    // An unknown id, or a job not placed in any list, gives an invalid index.
    return indexFor(findJob(id), 0);
}

void jobsBaseModel::counters(int &completed, int &completedWarning, int &completedError,
                             int &queued, int &active, int &paused, int &locked,
                             int &archived) const
{
    // Each count is the size of one status set, kept current by countJob, uncountJob and
    // refileJob, so reading them walks no jobs.
    completed = counter(CompletedCount);
    completedWarning = counter(CompletedWarningCount);
    completedError = counter(CompletedErrorCount);
    queued = counter(QueuedCount);
    active = counter(ActiveCount);
    paused = counter(PausedCount);
    locked = counter(LockedCount);
    archived = counter(ArchivedCount);
}

int jobsBaseModel::counter(Counter which) const
{
    // A counter outside the known range reads 0.
    return which >= 0 && which < CounterCount ? m_statusSets[which].size() : 0;
}

bool jobsBaseModel::isInStatusSet(Counter which, int id) const
{
    return which >= 0 && which < CounterCount && m_statusSets[which].contains(id);
}

QStringList jobsBaseModel::users() const
{
    // Names come from the counted owner map in key order, each shown with a directory prefix
    // turned into "(D)".
    QStringList names;
    for (auto it = m_ownerCounts.cbegin(); it != m_ownerCounts.cend(); ++it)
        names.append(ownerDisplayName(it.key()));
    return names;
}

QStringList jobsBaseModel::groups() const
{
    // Project names, shown the same way as owners.
    QStringList names;
    for (auto it = m_groupCounts.cbegin(); it != m_groupCounts.cend(); ++it)
        names.append(ownerDisplayName(it.key()));
    return names;
}

QStringList jobsBaseModel::departments() const
{
    return m_departmentCounts.keys();
}

bool jobsBaseModel::isTemplateUsed(int templateId) const
{
    // Walks every known job; the first using the template id answers true.
    for (const job *item : m_jobsById) {
        if (item->getTemplateID() == templateId)
            return true;
    }
    return false;
}

QSet<int> jobsBaseModel::templatesInUse() const
{
    QSet<int> ids;
    for (const job *item : m_jobsById) {
        // Template ids of 0 or below are left out of the set.
        if (item->getTemplateID() > 0)
            ids.insert(item->getTemplateID());
    }
    return ids;
}

// ---- bookkeeping ---------------------------------------------------------

quint16 jobsBaseModel::statusSetsOf(const job *item)
{
    // One bit per counter. A plain job that is not paused lands in exactly one of queued, the
    // three completed sets or active (any other status); archived counts plain jobs only, while
    // paused and locked count folders too. E.g. a paused, locked plain job on queue gets the
    // paused and locked bits but not queued.
    quint16 sets = 0;
    const auto in = [&sets](int counter) { sets |= quint16(1u << counter); };
    if (isPlain(item)) {
        if (!item->getPaused()) {
            switch (item->getStatus()) {
            case JobStatus::OnQueue:
                in(QueuedCount);
                break;
            case JobStatus::Completed:
                in(CompletedCount);
                break;
            case JobStatus::CompletedWarnings:
                in(CompletedWarningCount);
                break;
            case JobStatus::CompletedErrors:
                in(CompletedErrorCount);
                break;
            default:
                in(ActiveCount);
                break;
            }
        }
        if (item->getArchivied())
            in(ArchivedCount);
    }
    if (item->getPaused())
        in(PausedCount);
    if (item->getLocked())
        in(LockedCount);
    return sets;
}

void jobsBaseModel::countJob(const job *item)
{
    if (!item)
        return;
    const int id = item->getJobId();
    const quint16 sets = statusSetsOf(item);
    for (int counter = 0; counter < CounterCount; ++counter) {
        if (sets & (1u << counter))
            m_statusSets[counter].insert(id);
    }
    // The bits are kept on the job so uncountJob and refileJob know where its id sits without
    // reading a record that may since have changed.
    item->m_countedIn = sets;
}

void jobsBaseModel::uncountJob(const job *item)
{
    // Taken out of the sets it was put in, whatever its record says now
    // (it may have changed behind the model's back).
    if (!item)
        return;
    const int id = item->getJobId();
    for (int counter = 0; counter < CounterCount; ++counter) {
        if (item->m_countedIn & (1u << counter))
            m_statusSets[counter].remove(id);
    }
    item->m_countedIn = 0;
}

void jobsBaseModel::refileJob(const job *item)
{
    const quint16 was = item->m_countedIn;
    // Only sets that differ are touched: a job going from queued to active leaves the queued set
    // and enters the active one, the others untouched; with no difference nothing happens.
    const quint16 now = statusSetsOf(item);
    if (was == now)
        return;
    const int id = item->getJobId();
    for (int counter = 0; counter < CounterCount; ++counter) {
        const quint16 bit = quint16(1u << counter);
        if ((was & bit) && !(now & bit))
            m_statusSets[counter].remove(id);
        else if ((now & bit) && !(was & bit))
            m_statusSets[counter].insert(id);
    }
    item->m_countedIn = now;
}

void jobsBaseModel::addName(QMap<QString, int> &table, const QString &name,
                            jobsBaseModel *model, void (jobsBaseModel::*added)(const QString &), int count)
{
    // A name's first use inserts it with the given count and emits the added signal; later uses
    // only raise its count.
    auto it = table.find(name);
    if (it == table.end()) {
        table.insert(name, count);
        emit(model->*added)(name);
    } else {
        it.value() += count;
    }
}

void jobsBaseModel::removeName(QMap<QString, int> &table, const QString &name,
                               jobsBaseModel *model,
                               void (jobsBaseModel::*removed)(const QString &))
{
    auto it = table.find(name);
    if (it == table.end())
        return;
    // The name leaves, with the removed signal, when its count would fall to 0; an unknown name is
    // ignored, so an extra removal emits nothing.
    if (it.value() <= 1) {
        table.erase(it);
        emit(model->*removed)(name);
    } else {
        --it.value();
    }
}

void jobsBaseModel::addOwner(const QString &name)
{
    addName(m_ownerCounts, name, this, &jobsBaseModel::newUser);
}

void jobsBaseModel::addDepartment(const QString &name)
{
    addName(m_departmentCounts, name, this, &jobsBaseModel::newDepartment);
}

void jobsBaseModel::addGroup(const QString &name)
{
    addName(m_groupCounts, name, this, &jobsBaseModel::newGroup);
}

void jobsBaseModel::removeOwner(const QString &name)
{
    removeName(m_ownerCounts, name, this, &jobsBaseModel::userRemoved);
}

void jobsBaseModel::removeDepartment(const QString &name)
{
    removeName(m_departmentCounts, name, this, &jobsBaseModel::departmentRemoved);
}

void jobsBaseModel::removeGroup(const QString &name)
{
    removeName(m_groupCounts, name, this, &jobsBaseModel::groupRemoved);
}

void jobsBaseModel::enterNames(const job *item)
{
    // Every job, plain or folder, counts once toward its owner, project and department names,
    // empty names included.
    addOwner(QString::fromUtf8(item->getOwner()));
    addGroup(QString::fromUtf8(item->getProject()));
    addDepartment(QString::fromUtf8(item->getDepartment()));
}

void jobsBaseModel::leaveNames(const job *item)
{
    // Must see the same names enterNames saw for this job, or the counts go out of step with the
    // jobs held.
    removeOwner(QString::fromUtf8(item->getOwner()));
    removeGroup(QString::fromUtf8(item->getProject()));
    removeDepartment(QString::fromUtf8(item->getDepartment()));
}

void jobsBaseModel::clear()
{
    settle();
    QVector<job *> roots;
    if (!m_rootJobs.isEmpty()) {
        // The top-level rows go in one notice; the list is swapped out inside it, so views find
        // zero rows at endRemoveRows.
        beginRemoveRows(QModelIndex(), 0, m_rootJobs.size() - 1);
        roots.swap(m_rootJobs);
        m_nameOrder.clear();
        endRemoveRows();
    }
    m_ownerCounts.clear();
    m_departmentCounts.clear();
    m_groupCounts.clear();
    // Pending notices are dropped while ids can still find their jobs, which clears each job's
    // pending bits before the id map is emptied.
    dropPendingChanges();
    m_jobsById.clear();
    for (QSet<int> &set : m_statusSets)
        set.clear();
    for (job *item : roots) {
        // Row -1 marks each root as placed nowhere before its reference goes; releasing a folder
        // releases its children.
        item->m_row = -1;
        item->Release();
    }
}

// ---- seams ---------------------------------------------------------------

void jobsBaseModel::setIconLoader(
    const std::function<QIcon(const QString &, const QString &)> &loader)
{
    // A null loader leaves the icons as they were.
    if (!loader)
        return;
    const QString jobs = QStringLiteral("Jobs/");
    m_icons[IconOnQueue] = loader(jobs, QStringLiteral("jobs/onqueue"));
    m_icons[IconStarted] = loader(jobs, QStringLiteral("jobs/started"));
    m_icons[IconCompleted] = loader(jobs, QStringLiteral("jobs/completed"));
    m_icons[IconWarning] = loader(jobs, QStringLiteral("jobs/warning"));
    m_icons[IconError] = loader(jobs, QStringLiteral("jobs/error"));
    m_icons[IconCompletedWarning] = loader(jobs, QStringLiteral("jobs/completedw"));
    m_icons[IconCompletedError] = loader(jobs, QStringLiteral("jobs/completede"));
    m_icons[IconLocked] = loader(jobs, QStringLiteral("jobs/locked"));
    m_icons[IconPaused] = loader(jobs, QStringLiteral("jobs/paused"));
    m_icons[IconFolder] = loader(jobs, QStringLiteral("jobs/folder"));
    m_icons[IconPausedFolder] = loader(jobs, QStringLiteral("jobs/paused_folder"));
    m_icons[IconAction] = loader(jobs, QStringLiteral("jobs/action"));
    // Both action slots load the same picture.
    m_icons[IconAction2] = loader(jobs, QStringLiteral("jobs/action"));
    m_icons[IconArchived] = loader(jobs, QStringLiteral("jobs/archived"));
    // The clock picture comes from another icon folder than the job pictures.
    m_icons[IconTime] = loader(QStringLiteral("Instances/"), QStringLiteral("instances/time"));
}

void jobsBaseModel::setTemplateNameResolver(const std::function<QString(int)> &resolver)
{
    // An empty resolver makes every engine cell read "Unavailable".
    m_templateName = resolver;
}

// ---- batched notifications ----------------------------------------------

void jobsBaseModel::markChanged(const job *item, quint64 columns)
{
    // Nothing is marked for a null job or an empty column set.
    if (!item || !columns)
        return;
    // A job joins the id list only on its first mark since the last flush; later marks just add
    // column bits, so each job is listed once per batch.
    if (!item->m_pendingColumns)
        m_pendingIds.append(item->getJobId());
    item->m_pendingColumns |= columns;
    scheduleFlush();
}

void jobsBaseModel::dropPendingChanges()
{
    // Clears the bits of every waiting job so a later mark lists it again; ids whose job is gone
    // are skipped.
    for (int id : qAsConst(m_pendingIds)) {
        if (job *item = findJob(id))
            item->m_pendingColumns = 0;
    }
    m_pendingIds.clear();
}

void jobsBaseModel::markAggregateChain(job *first, job *top)
{
    // Marks first, then each folder above it up to and including top; with no top, or top equal to
    // first, only first is marked. E.g. a job in folder A inside folder B, with top B, marks the
    // job, A and B.
    if (!first)
        return;
    markChanged(first, AggregateColumns);
    if (!top || first == top)
        return;
    for (job *folder = first->m_parent; folder; folder = folder->m_parent) {
        markChanged(folder, AggregateColumns);
        if (folder == top)
            break;
    }
}

quint64 jobsBaseModel::changedColumns(const job *before, const job *after)
{
    const RClientLib::RJob::Fields &b = before->record();
    const RClientLib::RJob::Fields &a = after->record();
    // A job turning into a folder, or back, shows different cells everywhere, so every column
    // changes.
    if (b.jobType != a.jobType)
        return AllColumns;
    return changedScalarColumns(before, after) | changedVariableColumns(before, after);
}

namespace {

void markColumns(quint64 &columns, bool changed, std::initializer_list<int> list)
{
    // Column n is bit n of the mask, so marked columns must stay below 64.
    if (changed) {
        for (int column : list)
            columns |= quint64(1) << column;
    }
}

} // namespace

quint64 jobsBaseModel::changedScalarColumns(const job *before, const job *after)
{
    // The stored fields compared in place (a getter returns a copy); only
    // progress and working nodes go through the getters, which give a
    // folder's sums.
    const RClientLib::RJob::Fields &b = before->record();
    const RClientLib::RJob::Fields &a = after->record();
    // Repeated here because this function can be called on its own, without changedColumns.
    if (b.jobType != a.jobType)
        return AllColumns;
    quint64 columns = 0;
    auto mark = [&columns](bool changed, std::initializer_list<int> list) {
        markColumns(columns, changed, list);
    };
    const bool statusChanged = b.status != a.status;
    const bool pausedChanged = b.paused != a.paused;
    // The pool columns depend on whether the parent id is below 1 (see poolText), so a parent
    // change repaints them with the parent id column.
    const bool parentChanged = (b.parentId < 1) != (a.parentId < 1) || b.parentId != a.parentId;
    // Status and pause feed the name column's picture, the status and paused columns and total
    // time.
    mark(statusChanged || pausedChanged, {0, 15, 19, 34});
    mark(b.locked != a.locked, {1});
    mark(b.pauseOn != a.pauseOn || b.resumesOn != a.resumesOn || b.startsOn != a.startsOn, {2});
    mark(b.archivied != a.archivied, {3});
    mark(b.jobId != a.jobId, {4});
    mark(b.priority != a.priority, {5});
    mark(parentChanged, {6, 7, 10});
    // Column 8 shows both working and maximum nodes, so either change repaints it and column 13;
    // the getter gives a folder's summed count.
    mark(before->getWorkingNodes() != after->getWorkingNodes() || b.maximumNodes != a.maximumNodes,
         {8, 13});
    mark(b.templateId != a.templateId, {12});
    mark(b.packetType != a.packetType, {14});
    mark(before->getProgress() != after->getProgress(), {16});
    mark(b.packetSize != a.packetSize, {17});
    mark(b.requeued != a.requeued, {18});
    mark(b.exitCodesErrorCheckType != a.exitCodesErrorCheckType, {20});
    mark(b.submissionTime != a.submissionTime, {21});
    // Start and end times also feed total time (column 34).
    mark(b.startTime != a.startTime, {23, 34});
    mark(b.endTime != a.endTime, {24, 34});
    mark(b.overrideMailAddress != a.overrideMailAddress, {25});
    mark(b.overrideNotificationsAtJobLevel != a.overrideNotificationsAtJobLevel, {27});
    mark(b.overrideNotificationsAtChunkLevel != a.overrideNotificationsAtChunkLevel, {28});
    mark(b.notificationsAtJobLevelType != a.notificationsAtJobLevelType, {31});
    mark(b.notificationsAtChunkLevelType != a.notificationsAtChunkLevelType, {32});
    mark(b.logsErrorCheckType != a.logsErrorCheckType, {37});
    return columns;
}

quint64 jobsBaseModel::changedVariableColumns(const job *before, const job *after)
{
    const RClientLib::RJob::Fields &b = before->record();
    const RClientLib::RJob::Fields &a = after->record();
    quint64 columns = 0;
    auto mark = [&columns](bool changed, std::initializer_list<int> list) {
        markColumns(columns, changed, list);
    };
    mark(b.name != a.name, {0});
    mark(b.includedPools != a.includedPools, {6});
    mark(b.excludedPools != a.excludedPools, {7});
    mark(b.owner != a.owner, {9});
    mark(b.depends != a.depends, {11});
    mark(b.mailAddress != a.mailAddress, {26});
    // Attributes hold the notes shown in column 33 and in the name column's tooltip, so both
    // repaint.
    mark(b.attributesMap != a.attributesMap, {0, 33});
    mark(b.project != a.project, {35});
    mark(b.department != a.department, {36});
    return columns;
}

void jobsBaseModel::scheduleFlush()
{
    // The first change starts the wait; later ones join it, so notices are
    // never held longer than the interval.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void jobsBaseModel::setFlushInterval(int ms)
{
    m_flushTimer.setInterval(qMax(0, ms));
}

void jobsBaseModel::flushPendingChanges()
{
    // Stopped first, so a direct call does not leave the timer running for a second, empty flush.
    m_flushTimer.stop();
    if (m_pendingIds.isEmpty())
        return;
    // Rows by folder, then one notification per run of adjacent rows over
    // the columns that changed in any of them. One sorted list: a list per
    // folder would cost an allocation for each of thousands of folders.
    struct Changed
    {
        job *folder;
        int row;
        quint64 columns;
    };
    QVector<Changed> changed;
    changed.reserve(m_pendingIds.size());
    for (int id : qAsConst(m_pendingIds)) {
        // An id comes twice when its job left and another took the id; the
        // first visit takes the columns.
        job *item = findJob(id);
        if (!item || !item->m_pendingColumns)
            continue;
        // A job no longer placed in a list (row -1) just loses its bits without a notice.
        if (item->m_row >= 0)
            changed.append({item->m_parent, item->m_row, item->m_pendingColumns});
        item->m_pendingColumns = 0;
    }
    m_pendingIds.clear();
    // Sorted by folder pointer, then row, so each folder's rows sit together in row order.
    std::sort(changed.begin(), changed.end(), [](const Changed &a, const Changed &b) {
        if (a.folder != b.folder)
            return std::less<job *>()(a.folder, b.folder);
        return a.row < b.row;
    });
    int first = 0;
    while (first < changed.size()) {
        job *folder = changed.at(first).folder;
        int last = first;
        quint64 columns = changed.at(first).columns;
        // A run grows while the next entry is in the same folder and its row is at most one past
        // the last. E.g. rows 3, 4, 5 and 9 give notices over 3..5 and 9..9, the first over the
        // union of the three rows' columns.
        while (last + 1 < changed.size() && changed.at(last + 1).folder == folder
               && changed.at(last + 1).row <= changed.at(last).row + 1) {
            ++last;
            columns |= changed.at(last).columns;
        }
        const QVector<job *> &list = listOf(folder);
        const int top = changed.at(first).row;
        const int bottom = changed.at(last).row;
        // A notice spans from the lowest to the highest set column bit: bits 0 and 16 give columns
        // 0 to 16, which repaints the columns between as well.
        const int left = qCountTrailingZeroBits(columns);
        const int right = 63 - qCountLeadingZeroBits(columns);
        // Indexes are built from the current list, so they carry the jobs now at those rows.
        emit dataChanged(createIndex(top, left, list.at(top)), createIndex(bottom, right, list.at(bottom)));
        first = last + 1;
    }
}

// ---- conversions ---------------------------------------------------------

QString jobsBaseModel::ownerDisplayName(const QString &name)
{
    // E.g. "@directory@user" becomes "user(D)"; other names pass unchanged.
    if (name.startsWith(kDirectoryPrefix))
        return name.mid(kDirectoryPrefix.size()) + QStringLiteral("(D)");
    return name;
}

QString jobsBaseModel::formatDuration(qint64 seconds)
{
    // Zero seconds means there is no duration yet.
    if (seconds == 0)
        return tr("Not available yet!");
    // E.g. 90061 seconds is 1 day, 1 hour, 1 minute and 1 second, shown with days; 59 gives "59
    // secs". Only leading zero units are dropped, so 3600 reads "1 Hours 0 Mins 0 Secs".
    const qint64 days = seconds / 86400;
    const qint64 hours = (seconds - days * 86400) / 3600;
    const qint64 rest = seconds - days * 86400 - hours * 3600;
    const qint64 minutes = rest / 60;
    const qint64 secs = rest % 60;
    if (days != 0)
        return tr("%1 Days %2 Hours %3 Mins %4 Secs").arg(days).arg(hours).arg(minutes).arg(secs);
    if (hours != 0)
        return tr("%1 Hours %2 Mins %3 Secs").arg(hours).arg(minutes).arg(secs);
    if (minutes != 0)
        return tr("%1 Mins %2 secs").arg(minutes).arg(secs);
    return tr("%1 secs").arg(secs);
}

int jobsBaseModel::builtinColumn(const QString &key)
{
    // The map is built once, on first call, from the key table; an unknown key gives -1.
    static const QHash<QString, int> columns = [] {
        QHash<QString, int> map;
        for (int i = 0; i < ColumnCount - 1; ++i)
            map.insert(QString::fromLatin1(kColumnKeys[i]), i);
        return map;
    }();
    return columns.value(key, -1);
}

QString jobsBaseModel::columnKey(int column)
{
    // Columns out of range, the last one included, have no key and give a null string.
    if (column < 0 || column >= ColumnCount - 1)
        return QString();
    return QString::fromLatin1(kColumnKeys[column]);
}
