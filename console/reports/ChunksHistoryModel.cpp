/*
 * Presents a borrowed list of history chunks as a flat 21-column table. rowCount() follows the
 * list's size, and data() turns a chunk into cell text through the static cellText() only when a
 * view asks. Column 0 also carries a status icon picked by iconOf(). The list is read through a
 * pointer, must outlive the model and is never changed by it.
 */
#include "ChunksHistoryModel.h"

#include "ChunksHistoryView.h"

#include <core/EpochTime.h>
#include <jobs/historyChunk.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RFrameNumber.h>

namespace FrameNumber = RClientLib::FrameNumber;

namespace {

// Record texts travel as UTF-8.
QString recordText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

ChunksHistoryModel::ChunksHistoryModel(const QList<historyChunk *> *chunks, const Icons &icons, QObject *parent)
    : QAbstractTableModel(parent), m_chunks(chunks), m_icons(icons),
      m_headers({tr("Id"),          tr("Chunk id"),       tr("Job id"),   tr("Job name"),
                 tr("Job project"), tr("Job department"), tr("Job file"), tr("Project path"),
                 tr("Status"),      tr("Host"),           tr("Results"),  tr("Packet size"),
                 tr("Start frame"), tr("End frame"),      tr("By frame"), tr("Starting number"),
                 tr("Step by"),     tr("Start time"),     tr("End time"), tr("Time span"),
                 tr("Assembler")})
{
}

int ChunksHistoryModel::rowCount(const QModelIndex &parent) const
{
    // Rows exist only at the top level; a null list gives an empty table.
    return parent.isValid() || !m_chunks ? 0 : m_chunks->size();
}

int ChunksHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChunksHistoryModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes give an empty value rather than reading past the list.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    const historyChunk &chunk = *m_chunks->at(index.row());
    if (role == Qt::DisplayRole)
        return cellText(chunk, index.column());
    // Only the first column has an icon; any other role returns an empty value.
    if (role == Qt::DecorationRole && index.column() == 0)
        return iconOf(chunk);
    return QVariant();
}

QVariant ChunksHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Static so the export can build the same texts without a model. Column numbers follow the order
// of m_headers: for example column 4, titled "Job project", reads getJobGroup, and column 7,
// titled "Project path", reads getJobProject.
QString ChunksHistoryModel::cellText(const historyChunk &chunk, int column)
{
    switch (column) {
    case 0:
        return QString::number(chunk.getId());
    case 1:
        return QString::number(chunk.getChunkId());
    case 2:
        return QString::number(chunk.getJobId());
    case 3:
        return recordText(chunk.getJobName());
    case 4:
        return recordText(chunk.getJobGroup());
    case 5:
        return recordText(chunk.getJobDepartment());
    case 6:
        return recordText(chunk.getJobFile());
    case 7:
        return recordText(chunk.getJobProject());
    case 8:
        // outcomeText() gives the untranslated source text; tr() here translates it in the
        // report's context.
        return tr(ChunksHistorySummary::outcomeText(chunk.getStatus()));
    case 9:
        return recordText(chunk.getRenderingHost());
    case 10:
        return recordText(chunk.getResult());
    case 11:
        return QString::number(chunk.getPacketSize());
    case 12:
        return FrameNumber::text(chunk.getStartFrame());
    case 13:
        return FrameNumber::text(chunk.getEndFrame());
    case 14:
        return FrameNumber::text(chunk.getByFrame());
    case 15:
        return QString::number(chunk.getStartingNumber());
    case 16:
        return QString::number(chunk.getStepBy());
    case 17:
        return EpochTime::shortText(chunk.getStartTime());
    case 18:
        return EpochTime::shortText(chunk.getEndTime());
    case 19:
        // Negative spans show as zero; a chunk started at 100 and ended at 4000 spans 3900 seconds
        // and shows 01:05:00.
        return ChunksHistorySummary::spanText(ChunksHistorySummary::span(chunk));
    case 20:
        return chunk.getIsAssembler() ? tr("Yes") : tr("No");
    default:
        return QString();
    }
}

const QIcon &ChunksHistoryModel::iconOf(const historyChunk &chunk) const
{
    // TimedOut counts as an error, and every other status, unknown ones included, takes the
    // aborted icon, matching the tally and outcomeText().
    switch (chunk.getStatus()) {
    case RClientLib::HistoryStatus::Completed:
        return m_icons.completed;
    case RClientLib::HistoryStatus::CompletedWarnings:
        return m_icons.warnings;
    case RClientLib::HistoryStatus::CompletedErrors:
    case RClientLib::HistoryStatus::TimedOut:
        return m_icons.errors;
    default:
        return m_icons.aborted;
    }
}
