/*
 * A two-level Qt item model of a job's chunks: each top row is a chunk and its children are that
 * chunk's history records. fill() takes a hold (Retain) on every chunk and record. It makes the
 * rows at once for a short list, or in clock-paced slices through a PacedTask, and endFill() then
 * resets the model and starts any sort the view asked for meanwhile. Records keep arrival order:
 * m_order maps shown row to record and m_rowOfRecord maps back. A history index stores its record
 * plus one as internal id, and a chunk index stores 0. Sorts are stable, run on another thread
 * above ThreadedSortRows, and are guarded by m_generation; chunkChanged() queues rows that
 * placeChanged() moves after a timer.
 */
#include "ChunksModel.h"

#include <core/ConsolePreferences.h>
#include <core/EpochTime.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rframework/Pacer.h>

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

namespace ChunkStatus = RClientLib::ChunkStatus;
namespace HistoryStatus = RClientLib::HistoryStatus;
using RFramework::PaceSlice;

namespace {

// Rows made between two looks at the clock.
constexpr int FillStride = 512;
// Centres both ways. It is used for the columns from absolute frames through rendered by, in both
// headers and cells.
constexpr int Alignment = int(Qt::AlignHCenter | Qt::AlignVCenter);

// Splits seconds into zero-padded hours, minutes and seconds: 3725 gives "01:02:05". The width is
// a minimum, so 100 hours shows as "100:00:00".
QString spanText(qint64 span)
{
    const qint64 hours = span / 3600;
    const qint64 minutes = (span - hours * 3600) / 60;
    const qint64 seconds = span - hours * 3600 - minutes * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

// The time between two times, none while either is missing.
QString spanBetween(qint64 start, qint64 end)
{
    return start > 0 && end > 0 ? spanText(end - start) : QString();
}

// Three decimals when floating, otherwise truncated to an integer: 12.5 shows as "12.500" or "12".
QString frameNumber(float value, bool floating)
{
    return floating ? QString::number(double(value), 'f', 3) : QString::number(int(value));
}

// The text of column 1 or 2 for a packet type.
QString frameText(int column, int packetType, float start, float end, float by, int frameStart,
                  int frameStep, bool floating)
{
    // For packet type 1, absolute shows the start and end frames. Relative counts frames as (end -
    // start + by) / by and steps from frameStart by frameStep. Start 1, end 10 and by 1 give 10
    // frames, so frameStart 100 with step 2 shows "100 to 118". The last number is computed in 64
    // bits.
    if (packetType == 1) {
        if (column == ChunksModel::AbsoluteFramesColumn)
            return QStringLiteral("%1 to %2").arg(frameNumber(start, floating), frameNumber(end, floating));
        // A zero step would divide by zero: such a chunk counts one frame.
        int n = 1;
        if (by != 0.0f) {
            const float frames = (end - start + by) / by;
            // A count below one, or one beyond int range, keeps the single frame.
            if (frames >= 1.0f && frames < 2147483647.0f)
                n = int(frames);
        }
        const qint64 last = qint64(frameStart) + qint64(n - 1) * frameStep;
        return QStringLiteral("%1 to %2").arg(frameStart).arg(last);
    }
    if (column == ChunksModel::RelativeFramesColumn)
        return QString();
    // Type 2 shows the end and by values as pixels, in the absolute column only. Other types show
    // "No frames" there and nothing in the relative column.
    if (packetType == 2)
        return QStringLiteral("%1px to %2px").arg(int(end)).arg(int(by));
    return QObject::tr("No frames");
}

// Whether a chunk row shows who rendered it: a chunk on hold only for a
// job whose packets carry no frames.
bool showsRenderedBy(const chunk *item, const job *owner)
{
    const int packetType = owner ? owner->getPacketType() : 0;
    return item->getStatus() != ChunkStatus::OnHold || (owner && packetType != 1 && packetType != 2);
}

// The sort keys a chunk row and a history row share: the first frame while
// the job is known, the times and the span; none for the other columns.
QVariant frameOrTimeKey(int column, bool ownerKnown, float startFrame, qint64 start, qint64 end)
{
    switch (column) {
    case ChunksModel::AbsoluteFramesColumn:
    case ChunksModel::RelativeFramesColumn:
        return ownerKnown ? QVariant(double(startFrame)) : QVariant();
    case ChunksModel::StartingTimeColumn:
        return start;
    case ChunksModel::EndingTimeColumn:
        return end;
    case ChunksModel::SpanColumn:
        return end - start;
    default:
        return QVariant();
    }
}

// A copy of the sort keys of every chunk row, taken on the GUI thread and
// sorted on another: texts travel as their bytes and become texts there.
struct KeyCopy
{
    using KeyKind = ChunksModel::KeyKind;
    KeyKind kind = KeyKind::Integer;
    Qt::SortOrder order = Qt::AscendingOrder;
    QVector<int> rows; // the shown order, which breaks ties
    // Only the vector for the chosen kind is filled, indexed by record rather than by shown row.
    QVector<qint64> integers;
    QVector<double> reals;
    QVector<QByteArray> texts;
};

template <class K>
void stableSort(QVector<int> &rows, const QVector<K> &keys, Qt::SortOrder order)
{
    // Descending order swaps the comparison arguments instead of reversing the result, so rows
    // with equal keys keep their shown order in both directions.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    else
        std::stable_sort(rows.begin(), rows.end(), [&keys](int a, int b) { return keys.at(b) < keys.at(a); });
}

// Runs on the worker thread with its own copy, so it touches no chunk. Texts become QStrings only
// here, and the byte copies are dropped before sorting.
QVector<int> sortedRows(KeyCopy copy)
{
    using KeyKind = ChunksModel::KeyKind;
    switch (copy.kind) {
    case KeyKind::Integer:
        stableSort(copy.rows, copy.integers, copy.order);
        break;
    case KeyKind::Real:
        stableSort(copy.rows, copy.reals, copy.order);
        break;
    case KeyKind::Text: {
        QVector<QString> texts;
        texts.reserve(copy.texts.size());
        for (const QByteArray &bytes : qAsConst(copy.texts))
            texts << QString::fromUtf8(bytes);
        copy.texts.clear();
        stableSort(copy.rows, texts, copy.order);
        break;
    }
    }
    return copy.rows;
}

} // namespace

ChunksModel::ChunksModel(const consolePreferences *preferences, const jobsBaseModel *jobs, Icons icons,
                         QObject *parent)
    : QAbstractItemModel(parent), m_preferences(preferences), m_jobs(jobs), m_icons(std::move(icons))
{
    // Single-shot, so the changes that come in within ReplaceDelayMs are placed in one pass.
    m_placeTimer.setSingleShot(true);
    m_placeTimer.setInterval(ReplaceDelayMs);
    connect(&m_placeTimer, &QTimer::timeout, this, &ChunksModel::placeChanged);
}

ChunksModel::~ChunksModel()
{
    // Releases every hold the model still has.
    clear();
}

ChunksModel::KeyKind ChunksModel::kindOf(int column)
{
    switch (column) {
    case AbsoluteFramesColumn:
    case RelativeFramesColumn:
        return KeyKind::Real;
    case StatusColumn:
    case RenderedByColumn:
    case ResultsColumn:
        return KeyKind::Text;
    default:
        return KeyKind::Integer;
    }
}

bool ChunksModel::keyLess(KeyKind kind, const Key &left, const Key &right)
{
    // Compares only the field that belongs to the kind; the others are left unset.
    switch (kind) {
    case KeyKind::Integer:
        return left.integer < right.integer;
    case KeyKind::Real:
        return left.real < right.real;
    case KeyKind::Text:
        return left.text < right.text;
    }
    return false;
}

// ---- the rows ----------------------------------------------------------------------

QModelIndex ChunksModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_order.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only column 0 of a chunk row has children.
    if (isHistoryIndex(parent) || parent.column() != 0)
        return QModelIndex();
    const int record = recordOfRow(parent.row());
    if (row >= m_records.at(record).history.size())
        return QModelIndex();
    // Children carry their record plus one, so 0 stays free for top rows. Chunk record 7 gives
    // child ids of 8.
    return createIndex(row, column, quintptr(record) + 1);
}

QModelIndex ChunksModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !isHistoryIndex(child))
        return QModelIndex();
    // Looks up the chunk's current shown row, so a child's parent follows any re-sort.
    return createIndex(m_rowOfRecord.at(int(child.internalId() - 1)), 0, quintptr(0));
}

int ChunksModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_order.size();
    if (isHistoryIndex(parent) || parent.column() != 0)
        return 0;
    return m_records.at(recordOfRow(parent.row())).history.size();
}

int ChunksModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool ChunksModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags ChunksModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // History rows never have children, and the flag lets views skip asking.
    if (isHistoryIndex(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant ChunksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return section >= AbsoluteFramesColumn && section <= RenderedByColumn ? QVariant(Alignment)
                                                                              : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case IdColumn:
        return tr("Id");
    case AbsoluteFramesColumn:
        return tr("Absolute frames");
    case RelativeFramesColumn:
        return tr("Relative frames");
    case StatusColumn:
        return tr("Status");
    case RequeuedColumn:
        return tr("Requeued");
    case StartingTimeColumn:
        return tr("Starting time");
    case EndingTimeColumn:
        return tr("Ending time");
    case SpanColumn:
        return tr("Time span");
    case RenderedByColumn:
        return tr("Rendered by");
    default:
        // Every other section, the last, is results.
        return tr("Results");
    }
}

QVariant ChunksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return index.column() >= AbsoluteFramesColumn && index.column() <= RenderedByColumn ? QVariant(Alignment)
                                                                                            : QVariant();
    // A nonzero internal id marks a history row and gives its record.
    if (isHistoryIndex(index))
        return historyData(m_records.at(int(index.internalId() - 1)).history.at(index.row()), index.column(),
                           role);
    return chunkData(m_records.at(recordOfRow(index.row())).held, index.column(), role);
}

// Any status other than the four named ones reads as errors. Threaded sorts use this same text, so
// the status order matches what is shown.
QString ChunksModel::chunkStatusText(int status) const
{
    switch (status) {
    case ChunkStatus::OnHold:
        return tr("On hold");
    case ChunkStatus::Submitted:
        return tr("Submitted");
    case ChunkStatus::Completed:
        return tr("Completed");
    case ChunkStatus::Warnings:
        return tr("Reported warnings");
    default:
        return tr("Reported errors");
    }
}

QIcon ChunksModel::chunkIcon(int status) const
{
    switch (status) {
    case ChunkStatus::OnHold:
        return m_icons.onQueue;
    case ChunkStatus::Submitted:
        return m_icons.started;
    case ChunkStatus::Completed:
        return m_icons.completed;
    case ChunkStatus::Warnings:
        return m_icons.warning;
    default:
        return m_icons.error;
    }
}

QVariant ChunksModel::chunkData(const chunk *item, int column, int role) const
{
    const int status = item->getStatus();
    const qint64 start = item->getStartingTime();
    const qint64 end = item->getEndingTime();
    const job *owner = item->ownerJob();
    // The icon goes only in the id column.
    if (role == Qt::DecorationRole)
        return column == IdColumn ? QVariant(chunkIcon(status)) : QVariant();
    // The sort key: the chunk id for the id column, otherwise the frame or time key.
    if (role == Qt::UserRole)
        return column == IdColumn ? QVariant(item->getChunkId())
                                  : frameOrTimeKey(column, owner != nullptr, item->getStartFrame(), start, end);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case IdColumn:
        return QString::number(item->getChunkId());
    case AbsoluteFramesColumn:
    case RelativeFramesColumn:
        if (!owner)
            return QString();
        return frameText(column, owner->getPacketType(), item->getStartFrame(), item->getEndFrame(),
                         item->getByFrame(), item->getFrameStart(), item->getFrameStep(),
                         m_preferences->showFloating);
    case StatusColumn:
        return chunkStatusText(status);
    case RequeuedColumn:
        return QString::number(item->getRequeued());
    case StartingTimeColumn:
        // The start time shows once a chunk leaves hold. The end time and span show only past
        // submitted.
        return status != ChunkStatus::OnHold ? EpochTime::shortText(start) : QString();
    case EndingTimeColumn:
        return status != ChunkStatus::OnHold && status != ChunkStatus::Submitted ? EpochTime::shortText(end)
                                                                                 : QString();
    case SpanColumn:
        return status != ChunkStatus::OnHold && status != ChunkStatus::Submitted ? spanBetween(start, end)
                                                                                 : QString();
    case RenderedByColumn:
        return showsRenderedBy(item, owner) ? QString::fromUtf8(item->getRenderedBy()) : QString();
    default:
        return QString::fromUtf8(item->getResult());
    }
}

QVariant ChunksModel::historyData(const historyChunk *record, int column, int role) const
{
    const qint64 start = record->getStartTime();
    const qint64 end = record->getEndTime();
    // The job is looked up by the record's job id on each call; without it the frame columns and
    // the frame key stay empty.
    const job *owner = m_jobs ? m_jobs->findJob(record->getJobId()) : nullptr;
    if (role == Qt::DecorationRole) {
        if (column != IdColumn)
            return QVariant();
        switch (record->getStatus()) {
        case HistoryStatus::Completed:
            return m_icons.completed;
        case HistoryStatus::CompletedWarnings:
            return m_icons.warning;
        case HistoryStatus::CompletedErrors:
        // A timed-out record shows as an error. Statuses not named here show the started icon and
        // read as aborted.
        case HistoryStatus::TimedOut:
            return m_icons.error;
        default:
            return m_icons.started;
        }
    }
    if (role == Qt::UserRole)
        return frameOrTimeKey(column, owner != nullptr, record->getStartFrame(), start, end);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case IdColumn:
        return QString::number(record->getId());
    case AbsoluteFramesColumn:
    case RelativeFramesColumn:
        if (!owner)
            return QString();
        return frameText(column, owner->getPacketType(), record->getStartFrame(), record->getEndFrame(),
                         record->getByFrame(), record->getStartingNumber(), record->getStepBy(),
                         m_historyFloating);
    case StatusColumn:
        switch (record->getStatus()) {
        case HistoryStatus::Completed:
            return tr("Completed");
        case HistoryStatus::CompletedWarnings:
            return tr("Completed with warnings");
        case HistoryStatus::CompletedErrors:
        case HistoryStatus::TimedOut:
            return tr("Completed with errors");
        default:
            return tr("Aborted");
        }
    case RequeuedColumn:
        // History rows are never requeued.
        return QStringLiteral("0");
    case StartingTimeColumn:
        return EpochTime::shortText(start);
    case EndingTimeColumn:
        return EpochTime::shortText(end);
    case SpanColumn:
        return spanBetween(start, end);
    case RenderedByColumn:
        return QString::fromUtf8(record->getRenderingHost());
    default:
        return QString::fromUtf8(record->getResult());
    }
}

// ---- links -------------------------------------------------------------------------

chunk *ChunksModel::chunkAt(const QModelIndex &index) const
{
    // Null while chunks are unlinked, for an index of another model, or for a history row.
    if (!m_chunksLinked || !index.isValid() || index.model() != this || isHistoryIndex(index))
        return nullptr;
    return m_records.at(recordOfRow(index.row())).held;
}

historyChunk *ChunksModel::historyAt(const QModelIndex &index) const
{
    if (!m_historyLinked || !index.isValid() || index.model() != this || !isHistoryIndex(index))
        return nullptr;
    return m_records.at(int(index.internalId() - 1)).history.at(index.row());
}

QModelIndex ChunksModel::indexOf(const chunk *item) const
{
    const int record = m_recordOfChunk.value(item, -1);
    // m_recordOfChunk fills during fillSlice(), but rows exist only after endFill(). A chunk still
    // being filled in therefore gives an invalid index.
    if (record < 0 || record >= m_rowOfRecord.size())
        return QModelIndex();
    return createIndex(m_rowOfRecord.at(record), 0, quintptr(0));
}

QModelIndex ChunksModel::firstIndexOfChunkId(int chunkId) const
{
    // A linear scan in shown order; the first row with the id wins.
    for (int row = 0; row < m_order.size(); ++row)
        if (m_records.at(m_order.at(row)).held->getChunkId() == chunkId)
            return createIndex(row, 0, quintptr(0));
    return QModelIndex();
}

// ---- filling -----------------------------------------------------------------------

void ChunksModel::fill(const QList<chunk *> &chunks, const QMultiMap<int, historyChunk *> &history,
                       bool floating)
{
    // Drops every earlier row and hold, and makes any running fill or sort stale.
    clear();
    m_chunksLinked = true;
    m_historyLinked = true;
    m_historyFloating = floating;
    // Each chunk and each history record is held from now on: the job may
    // let its lists go before the rows are all made (a new download, or
    // Gather chunks history clearing the records while the rows come).
    m_incoming = chunks;
    m_incomingHistory = history;
    for (historyChunk *filed : qAsConst(m_incomingHistory))
        filed->Retain();
    m_incomingAt = 0;
    m_incomingSorted = true;
    int previous = 0;
    // Takes a hold on each chunk and checks whether the ids never decrease. Ids 1, 2, 2, 5 count
    // as sorted; 1, 3, 2 do not.
    for (int i = 0; i < m_incoming.size(); ++i) {
        const chunk *item = m_incoming.at(i);
        item->Retain();
        const int id = item->getChunkId();
        if (i > 0 && id < previous)
            m_incomingSorted = false;
        previous = id;
    }
    m_records.reserve(m_incoming.size());
    m_recordOfChunk.reserve(m_incoming.size());
    // A short list costs less than a slice: its rows are there at once.
    if (m_incoming.size() <= ImmediateFillRows) {
        fillSlice(PaceSlice::unbounded());
        return;
    }
    // The task runs fillSlice() again on each turn until it returns true.
    m_filling = new RFramework::PacedTask([this](const PaceSlice &slice) { return fillSlice(slice); }, this);
    m_filling->schedule();
}

bool ChunksModel::fillSlice(const PaceSlice &slice)
{
    const int total = m_incoming.size();
    // Makes up to FillStride rows before each look at the clock, so every slice makes at least one
    // batch.
    do {
        const int stop = qMin(total, m_incomingAt + FillStride);
        for (; m_incomingAt < stop; ++m_incomingAt) {
            Record record;
            record.held = m_incoming.at(m_incomingAt);
            // The records pass to the row with the hold fill() took on them.
            if (!m_incomingHistory.isEmpty()) {
                const int id = record.held->getChunkId();
                record.history = m_incomingHistory.values(id).toVector();
                // Removing the claimed records leaves only those of chunks not in the list;
                // endFill() releases them.
                m_incomingHistory.remove(id);
            }
            // The map from chunk to record is kept as records are made, before any row exists.
            m_recordOfChunk.insert(record.held, m_records.size());
            m_records << record;
        }
    } while (m_incomingAt < total && !slice.expired());
    if (m_incomingAt < total)
        return false;
    // The task goes with the turn that ran it.
    if (m_filling)
        m_filling->deleteLater();
    m_filling = nullptr;
    endFill();
    return true;
}

void ChunksModel::releaseIncomingHistory()
{
    for (historyChunk *filed : qAsConst(m_incomingHistory))
        filed->Release();
    m_incomingHistory.clear();
}

void ChunksModel::endFill()
{
    m_incoming.clear();
    // Records of no listed chunk have no row to go to.
    releaseIncomingHistory();
    // Starts in arrival order: three records give shown rows [0, 1, 2] both ways.
    QVector<int> identity(m_records.size());
    std::iota(identity.begin(), identity.end(), 0);
    beginResetModel();
    m_order = identity;
    m_rowOfRecord = identity;
    // Rows in chunk id order are sorted already (the dispatcher sends
    // them so); the others wait for a sort by id.
    m_sortColumn = m_incomingSorted ? int(IdColumn) : -1;
    m_sortOrder = Qt::AscendingOrder;
    if (m_incomingSorted)
        for (Record &record : m_records)
            sortChildren(record.history);
    endResetModel();
    // Runs a sort the view asked for while the rows were still coming.
    if (m_wantedColumn != m_sortColumn || m_wantedOrder != m_sortOrder)
        startSort(m_wantedColumn, m_wantedOrder);
    std::vector<std::function<void()>> done;
    // Swapped out first, so that a callback that calls fill() or whenFilled() starts with an empty
    // list.
    done.swap(m_whenFilled);
    for (const auto &call : done)
        call();
}

void ChunksModel::whenFilled(std::function<void()> done)
{
    // Waits only for a paced fill. After a short, immediate fill, or with no fill at all, it runs
    // at once.
    if (m_filling)
        m_whenFilled.push_back(std::move(done));
    else
        done();
}

void ChunksModel::clear()
{
    // Makes a running sort's finished handler drop its result.
    ++m_generation;
    delete m_filling;
    m_filling = nullptr;
    delete m_sorting;
    m_sorting = nullptr;
    m_placeTimer.stop();
    m_changed.clear();
    m_whenFilled.clear();
    beginResetModel();
    for (const Record &record : qAsConst(m_records)) {
        record.held->Release();
        for (historyChunk *filed : record.history)
            filed->Release();
    }
    // Chunks before m_incomingAt are already held by records. With 1000 incoming and 600 made, the
    // records release 600 and this loop releases the other 400.
    for (int i = m_incomingAt; i < m_incoming.size(); ++i)
        m_incoming.at(i)->Release();
    m_incoming.clear();
    releaseIncomingHistory();
    m_incomingAt = 0;
    m_records.clear();
    m_records.squeeze();
    m_order.clear();
    m_rowOfRecord.clear();
    m_recordOfChunk.clear();
    m_recordOfChunk.squeeze();
    endResetModel();
}

// ---- sorting -----------------------------------------------------------------------

void ChunksModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Remembered even when the sort is put off, so that endFill() or the finished handler can
    // apply it.
    m_wantedColumn = column;
    m_wantedOrder = order;
    // Rows still coming, or being sorted, are sorted again when that is
    // done: rows that tie keep the order the user saw before.
    if (m_filling || m_sorting)
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    startSort(column, order);
}

void ChunksModel::startSort(int column, Qt::SortOrder order)
{
    // Any threaded sort still running becomes stale.
    ++m_generation;
    if (m_order.size() < ThreadedSortRows) {
        sortNow(column, order);
        return;
    }
    // The keys are copied here, where the chunks change; the thread
    // sorts the copy.
    KeyCopy copy;
    copy.kind = kindOf(column);
    copy.order = order;
    // The rows start in their shown order, so stable sorting keeps ties as the user saw them.
    copy.rows = m_order;
    const int count = m_records.size();
    switch (copy.kind) {
    case KeyKind::Integer:
        copy.integers.resize(count);
        for (int record = 0; record < count; ++record) {
            const chunk *item = m_records.at(record).held;
            qint64 &key = copy.integers[record];
            switch (column) {
            case IdColumn:
                key = item->getChunkId();
                break;
            case RequeuedColumn:
                key = item->getRequeued();
                break;
            case StartingTimeColumn:
                key = item->getStartingTime();
                break;
            case EndingTimeColumn:
                key = item->getEndingTime();
                break;
            default:
                // The only other integer column is the span.
                key = item->getEndingTime() - item->getStartingTime();
                break;
            }
        }
        break;
    case KeyKind::Real:
        copy.reals.resize(count);
        for (int record = 0; record < count; ++record) {
            const chunk *item = m_records.at(record).held;
            // A chunk without a job sorts as frame 0, like the empty key sortNow() would read.
            copy.reals[record] = item->ownerJob() ? double(item->getStartFrame()) : 0.0;
        }
        break;
    case KeyKind::Text: {
        copy.texts.resize(count);
        // Five status texts, shared by the rows.
        QHash<int, QByteArray> statusTexts;
        for (int record = 0; record < count; ++record) {
            const chunk *item = m_records.at(record).held;
            QByteArray &key = copy.texts[record];
            if (column == StatusColumn) {
                const int status = item->getStatus();
                auto it = statusTexts.find(status);
                if (it == statusTexts.end())
                    it = statusTexts.insert(status, chunkStatusText(status).toUtf8());
                key = *it;
            } else if (column == RenderedByColumn) {
                // An empty key where the cell is blank, matching what sortNow() compares.
                if (showsRenderedBy(item, item->ownerJob()))
                    key = item->getRenderedBy();
            } else {
                key = item->getResult();
            }
        }
        break;
    }
    }
    // The handler ignores the result if clear() or another startSort() has run since.
    const quint64 generation = m_generation;
    m_sorting = new QFutureWatcher<QVector<int>>(this);
    connect(m_sorting, &QFutureWatcherBase::finished, this, [this, generation, column, order] {
        if (generation != m_generation || !m_sorting)
            return;
        const QVector<int> sorted = m_sorting->result();
        m_sorting->deleteLater();
        m_sorting = nullptr;
        m_sortColumn = column;
        m_sortOrder = order;
        applyOrder(sorted, true);
        // A sort asked for during this one runs next; otherwise the changes queued meanwhile get
        // placed.
        if (m_wantedColumn != m_sortColumn || m_wantedOrder != m_sortOrder)
            startSort(m_wantedColumn, m_wantedOrder);
        else if (!m_changed.isEmpty())
            m_placeTimer.start();
    });
    // The key copy moves into the worker call.
    m_sorting->setFuture(QtConcurrent::run(sortedRows, std::move(copy)));
}

void ChunksModel::sortNow(int column, Qt::SortOrder order)
{
    const KeyKind kind = kindOf(column);
    QVector<Key> keys(m_records.size());
    // The same keys the threaded path copies, read here through chunkKey().
    for (int record = 0; record < m_records.size(); ++record)
        keys[record] = chunkKey(m_records.at(record).held, column);
    QVector<int> rows = m_order;
    const auto less = [&](int a, int b) { return keyLess(kind, keys.at(a), keys.at(b)); };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(b, a); });
    m_sortColumn = column;
    m_sortOrder = order;
    applyOrder(rows, true);
}

// What a row compares by a column: the number its text or its sort data
// holds, or its text.
ChunksModel::Key ChunksModel::chunkKey(const chunk *item, int column) const
{
    // Id and requeued come straight from the chunk; times and span come from the UserRole key;
    // frames compare as the UserRole number and the others as the shown text.
    Key key;
    switch (kindOf(column)) {
    case KeyKind::Integer:
        key.integer = column == IdColumn         ? item->getChunkId()
                      : column == RequeuedColumn ? item->getRequeued()
                                                 : chunkData(item, column, Qt::UserRole).toLongLong();
        break;
    case KeyKind::Real:
        key.real = chunkData(item, column, Qt::UserRole).toDouble();
        break;
    case KeyKind::Text:
        key.text = chunkData(item, column, Qt::DisplayRole).toString();
        break;
    }
    return key;
}

ChunksModel::Key ChunksModel::historyKey(const historyChunk *record, int column) const
{
    Key key;
    switch (kindOf(column)) {
    case KeyKind::Integer:
        key.integer = column == IdColumn         ? record->getId()
                      : column == RequeuedColumn ? 0
                                                 : historyData(record, column, Qt::UserRole).toLongLong();
        break;
    case KeyKind::Real:
        key.real = historyData(record, column, Qt::UserRole).toDouble();
        break;
    case KeyKind::Text:
        key.text = historyData(record, column, Qt::DisplayRole).toString();
        break;
    }
    return key;
}

void ChunksModel::sortChildren(QVector<historyChunk *> &records) const
{
    // Lists of fewer than two records, or an unsorted model, are left as they are.
    if (records.size() < 2 || m_sortColumn < 0)
        return;
    const KeyKind kind = kindOf(m_sortColumn);
    QVector<QPair<Key, historyChunk *>> keyed;
    keyed.reserve(records.size());
    // Each key is computed once, not once per comparison.
    for (historyChunk *record : qAsConst(records))
        keyed << qMakePair(historyKey(record, m_sortColumn), record);
    const auto less = [kind](const QPair<Key, historyChunk *> &a, const QPair<Key, historyChunk *> &b) {
        return keyLess(kind, a.first, b.first);
    };
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(keyed.begin(), keyed.end(), less);
    else
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return less(b, a); });
    for (int i = 0; i < keyed.size(); ++i)
        records[i] = keyed.at(i).second;
}

void ChunksModel::applyOrder(const QVector<int> &order, bool sortChildrenToo)
{
    // Each index a view holds is kept by its record, and by its history record for a child, then
    // rebuilt for the new order with the same column.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each index the views hold points: its record, and its history
    // record for a history row.
    const QModelIndexList before = persistentIndexList();
    struct Held
    {
        int record;
        historyChunk *history;
    };
    QVector<Held> held;
    held.reserve(before.size());
    for (const QModelIndex &index : before) {
        if (isHistoryIndex(index)) {
            const int record = int(index.internalId() - 1);
            held << Held{record, m_records.at(record).history.at(index.row())};
        } else {
            held << Held{recordOfRow(index.row()), nullptr};
        }
    }
    m_order = order;
    for (int row = 0; row < m_order.size(); ++row)
        m_rowOfRecord[m_order.at(row)] = row;
    if (sortChildrenToo)
        for (Record &record : m_records)
            sortChildren(record.history);
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const Held &at = held.at(i);
        if (at.history)
            after << createIndex(m_records.at(at.record).history.indexOf(at.history), before.at(i).column(),
                                 quintptr(at.record) + 1);
        else
            after << createIndex(m_rowOfRecord.at(at.record), before.at(i).column(), quintptr(0));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- live changes ------------------------------------------------------------------

void ChunksModel::chunkChanged(const chunk *item)
{
    if (!m_chunksLinked)
        return;
    const int record = m_recordOfChunk.value(item, -1);
    if (record < 0 || record >= m_rowOfRecord.size())
        return;
    const int row = m_rowOfRecord.at(record);
    // The whole row is repainted at once.
    emit dataChanged(createIndex(row, 0, quintptr(0)), createIndex(row, ColumnCount - 1, quintptr(0)));
    // A chunk's id never changes: rows in id order stay where they are.
    if (m_sortColumn == IdColumn && !m_sorting)
        return;
    m_changed.insert(record);
    // While a sort runs, the timer waits; the sort's finished handler starts it.
    if (!m_sorting && !m_placeTimer.isActive())
        m_placeTimer.start();
}

void ChunksModel::chunksChanged()
{
    if (m_order.isEmpty())
        return;
    // A display preference changes texts, never the order.
    emit dataChanged(createIndex(0, 0, quintptr(0)), createIndex(m_order.size() - 1, ColumnCount - 1, quintptr(0)));
}

// Keys are recomputed from the chunks' current state on every comparison.
bool ChunksModel::recordLess(int left, int right) const
{
    const KeyKind kind = kindOf(m_sortColumn);
    const Key a = chunkKey(m_records.at(left).held, m_sortColumn);
    const Key b = chunkKey(m_records.at(right).held, m_sortColumn);
    return m_sortOrder == Qt::AscendingOrder ? keyLess(kind, a, b) : keyLess(kind, b, a);
}

void ChunksModel::placeChanged()
{
    if (m_sorting || m_filling || m_changed.isEmpty())
        return;
    QSet<int> changed;
    changed.swap(m_changed);
    // Without a sort column there is no place to find.
    if (m_sortColumn < 0)
        return;
    // The other rows are in order still: each changed one goes where a
    // binary search among them puts it, unless it still fits where it is.
    QVector<int> rest;
    rest.reserve(m_order.size());
    struct Moving
    {
        int record;
        int oldRow;
        int slot;
    };
    QVector<Moving> moving;
    // Rows left unchanged stay in order in rest. A changed row's slot is how many of them came
    // before it.
    for (int row = 0; row < m_order.size(); ++row) {
        const int record = m_order.at(row);
        if (changed.contains(record))
            moving << Moving{record, row, rest.size()};
        else
            rest << record;
    }
    for (Moving &item : moving) {
        const int slot = item.slot;
        // The row stays where it was if it is not before its left neighbour and not after its
        // right one. Otherwise a lower-bound search finds its place. Sorting by requeued ascending
        // with rest keys [0, 1, 2], a row at slot 1 whose key becomes 3 does not fit and goes to
        // slot 3.
        const bool fits = (slot == 0 || !recordLess(item.record, rest.at(slot - 1)))
                          && (slot == rest.size() || !recordLess(rest.at(slot), item.record));
        if (!fits)
            item.slot = int(std::lower_bound(rest.cbegin(), rest.cend(), item.record,
                                             [this](int a, int b) { return recordLess(a, b); })
                            - rest.cbegin());
    }
    // Changed rows that share a slot keep the sort order among themselves.
    std::stable_sort(moving.begin(), moving.end(), [this](const Moving &a, const Moving &b) {
        if (a.slot != b.slot)
            return a.slot < b.slot;
        return recordLess(a.record, b.record);
    });
    QVector<int> order;
    order.reserve(m_order.size());
    int next = 0;
    // Merges the two lists, with each changed row going before the unchanged row in its slot.
    for (int slot = 0; slot <= rest.size(); ++slot) {
        while (next < moving.size() && moving.at(next).slot == slot)
            order << moving.at(next++).record;
        if (slot < rest.size())
            order << rest.at(slot);
    }
    // Nothing moved, so no layout change is sent.
    if (order == m_order)
        return;
    applyOrder(order, false);
}
