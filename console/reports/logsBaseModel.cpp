/*
 * Keeps the event-log entries as a flat table model. Three structures stay in step: rows (the
 * entry pointers), keys (each row's time and type, read once) and ids (event id to entry).
 * appendRow is the only place rows grow, and it updates all three. Live entries come through
 * addLogRecord or addLog as new last rows. A download starts at beginDownload, gathers entries in
 * pending through addPendingRecord, and flushPending swaps them in with a single reset, keeping
 * live rows that came meanwhile. Each row and each pending entry holds one reference, released
 * when clear, dropPending or flushPending drops it.
 */
#include "logsBaseModel.h"

#include <core/EpochTime.h>

#include "dlog.h"

#include <QDateTime>
#include <QSet>
#include <QSize>

logsBaseModel::logsBaseModel(QObject *parent) : QAbstractItemModel(parent) {}

logsBaseModel::~logsBaseModel()
{
    // clear announces the removal before releasing the rows; dropPending then releases entries
    // that were never shown.
    clear();
    dropPending();
}

void logsBaseModel::setTypeIcons(const QIcon &system, const QIcon &user, const QIcon &success,
                                 const QIcon &failure)
{
    // The slot order matches typePictureNames and the type switch in data.
    typeIcons[0] = system;
    typeIcons[1] = user;
    typeIcons[2] = success;
    typeIcons[3] = failure;
}

QStringList logsBaseModel::typePictureNames()
{
    return {QStringLiteral("logs/host"), QStringLiteral("logs/logged"), QStringLiteral("logs/idle"),
            QStringLiteral("logs/warning")};
}

QModelIndex logsBaseModel::index(int row, int column, const QModelIndex &parent) const
{
    // The model is flat: any valid parent, or a row or column out of range, gives an invalid
    // index.
    if (parent.isValid() || row < 0 || row >= rows.size() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    // The entry itself rides in the index, so logAt recovers it without a row lookup. It is valid
    // only while the row is held.
    return createIndex(row, column, rows.at(row));
}

QModelIndex logsBaseModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int logsBaseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int logsBaseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags logsBaseModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? RowFlags : Qt::NoItemFlags;
}

dlog *logsBaseModel::logAt(const QModelIndex &index)
{
    return index.isValid() ? static_cast<dlog *>(index.internalPointer()) : nullptr;
}

QVariant logsBaseModel::data(const QModelIndex &index, int role) const
{
    // The row check also rejects an index kept from before a reset or removal that shrank rows.
    if (!index.isValid() || index.row() >= rows.size() || index.column() < 0
        || index.column() >= ColumnCount || !index.internalPointer())
        return QVariant();
    const dlog *entry = rows.at(index.row());
    if (role == Qt::SizeHintRole)
        return QSize(16, 20);
    if (role == Qt::DecorationRole) {
        if (index.column() != StatusIconColumn)
            return QVariant();
        // The type must equal one flag exactly; a combined value such as 3 matches no case and
        // gets no icon.
        switch (entry->getType()) {
        case SystemType:
            return typeIcons[0];
        case UserType:
            return typeIcons[1];
        case SuccessType:
            return typeIcons[2];
        case FailureType:
            return typeIcons[3];
        default:
            return QVariant();
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case TimeColumn:
        // Returns the time as converted by EpochTime::toLocal; the proxy turns it into short text.
        return EpochTime::toLocal(entry->getTime());
    case IpColumn:
        return QString::fromUtf8(entry->getSourceIp());
    case HostColumn:
        return QString::fromUtf8(entry->getSourceHost());
    case UserColumn:
        return entry->userDisplayText();
    case ContentColumn:
        return QString::fromUtf8(entry->getDescription());
    default:
        return QVariant();
    }
}

QVariant logsBaseModel::headerData(int section, Qt::Orientation, int role) const
{
    // Section 0, the icon column, gets no title, and out-of-range sections get none either, so
    // titles[0] is never read.
    if (role != Qt::DisplayRole || section <= StatusIconColumn || section >= ColumnCount)
        return QVariant();
    static const char *const titles[ColumnCount] = {
        "", QT_TR_NOOP("Event time"), QT_TR_NOOP("Source IP"), QT_TR_NOOP("Source Hostname"),
        QT_TR_NOOP("User"), QT_TR_NOOP("Content")};
    return tr(titles[section]);
}

void logsBaseModel::addLog(dlog *entry)
{
    if (entry)
        addLogs({entry});
}

void logsBaseModel::addLogs(const QList<dlog *> &entries)
{
    // Null entries are counted out first so the announced range matches what is appended; three
    // entries with one null, added at row 10, announce rows 10 to 11.
    int count = 0;
    for (dlog *entry : entries)
        count += entry ? 1 : 0;
    if (count == 0)
        return;
    const int first = rows.size();
    beginInsertRows(QModelIndex(), first, first + count - 1);
    // Appending doubles the lists' room when full; a room of just the new
    // rows would copy the whole log for each entry that comes live.
    for (dlog *entry : entries) {
        if (entry)
            appendRow(entry);
    }
    endInsertRows();
}

void logsBaseModel::appendRow(dlog *entry)
{
    // Read once here, so views can filter and sort later without touching the entry.
    const RowKey key{entry->getTime(), entry->getType()};
    // Equal times keep the order. Times 100, 105, 103 clear the flag at 103, and only emptying the
    // rows in clear or flushPending sets it again.
    if (!keys.isEmpty() && key.time < keys.constLast().time)
        inOrder = false;
    rows.append(entry);
    keys.append(key);
    // A repeated event id replaces the map's entry, so getLog finds the latest row; the earlier
    // row stays shown.
    ids.insert(entry->getEventID(), entry);
}

void logsBaseModel::addConsoleFailure(const QString &description, const QString &dispatcherAddress,
                                      const QString &user)
{
    // The reference the entry is created with passes to the model through addLog.
    auto *entry = new dlog;
    // Seconds since the epoch, the same unit RowKey::time compares.
    entry->setTime(QDateTime::currentSecsSinceEpoch());
    entry->setType(FailureType);
    entry->setSourceIp(dispatcherAddress.toUtf8());
    entry->setUser(user.toUtf8());
    entry->setDescription(description.toUtf8());
    addLog(entry);
}

dlog *logsBaseModel::getLog(int eventId) const
{
    // Returns nullptr when the id is absent. No reference is added for the caller.
    return ids.value(eventId, nullptr);
}

void logsBaseModel::addPending(dlog *entry)
{
    if (entry)
        pending.append(entry);
}

void logsBaseModel::flushPending()
{
    QList<dlog *> entries;
    // From here on pending is empty, and its entries are owned by this local list.
    entries.swap(pending);
    // The dispatcher's download may have been taken before the live entries
    // that arrived meanwhile; those would be lost with the old rows.
    if (downloading) {
        QSet<int> downloaded;
        for (const dlog *entry : qAsConst(entries))
            downloaded.insert(entry->getEventID());
        // Rows from liveFrom onward arrived after beginDownload. For example, if the download
        // carries ids 1 to 100 and the live rows hold 99 and 101, then 99 goes with the old rows
        // and 101 is kept after 100.
        for (int row = qMax(0, liveFrom); row < rows.size(); ++row) {
            dlog *live = rows.at(row);
            if (downloaded.contains(live->getEventID()))
                continue;
            // The old rows are released below. This extra reference keeps the entry alive and
            // becomes its new row's reference.
            live->Retain();
            entries.append(live);
        }
    }
    downloading = false;
    // The rows are replaced in one reset rather than a removal and an
    // insertion: a sorted view then sorts the new rows once instead of
    // placing a hundred thousand of them one by one.
    beginResetModel();
    // appendRow rebuilds the id map from the new rows.
    ids.clear();
    liveFrom = 0;
    QVector<dlog *> gone;
    gone.swap(rows);
    keys.clear();
    inOrder = true;
    // Entries kept from the live rows survive this release because of the reference taken above.
    for (dlog *entry : gone)
        entry->Release();
    // The final size is known, so each list grows once.
    rows.reserve(entries.size());
    keys.reserve(entries.size());
    for (dlog *entry : qAsConst(entries))
        appendRow(entry);
    endResetModel();
}

void logsBaseModel::clear()
{
    // The map and liveFrom are reset even when there are no rows.
    ids.clear();
    liveFrom = 0;
    // Returning here avoids announcing the empty range 0 to -1.
    if (rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
    QVector<dlog *> gone;
    gone.swap(rows);
    keys.clear();
    inOrder = true;
    for (dlog *entry : gone)
        entry->Release();
    endRemoveRows();
}

void logsBaseModel::dropPending()
{
    QList<dlog *> gone;
    gone.swap(pending);
    for (dlog *entry : gone)
        entry->Release();
}

void logsBaseModel::beginDownload()
{
    // Entries of a download that was cut short would otherwise show up, as
    // duplicates, with the next one.
    dropPending();
    // Rows appended from here until the flush count as live.
    downloading = true;
    liveFrom = rows.size();
}

// On a failed Unmarshall, releases the entry's only reference and returns null; addPending and
// addLog both ignore null.
static dlog *readEntry(const QList<QByteArray> &fields)
{
    auto *entry = new dlog;
    if (entry->Unmarshall(fields))
        return entry;
    entry->Release();
    return nullptr;
}

bool logsBaseModel::addPendingRecord(const QList<QByteArray> &fields)
{
    dlog *entry = readEntry(fields);
    addPending(entry);
    // Reports whether the fields unmarshalled, not whether a row was shown.
    return entry != nullptr;
}

bool logsBaseModel::addLogRecord(const QList<QByteArray> &fields)
{
    dlog *entry = readEntry(fields);
    addLog(entry);
    return entry != nullptr;
}

void logsBaseModel::connectionLost()
{
    clear();
    dropPending();
    // Cleared so that a later flush does not try to keep live rows from a download that was cut
    // short.
    downloading = false;
}
