/*
 * Filters and sorts the jobs model for one queue view, and paces how live changes reach the views.
 * filterAcceptsRow combines the status mask, engine ids, owner, project, department, pool lists
 * and search text. Folders skip the owner, project, department and pool checks unless the folder
 * filter is on; when it is off, the text search looks into their descendants instead. Every filter
 * setter clears the cache of which folders show children before filtering again. Sorting compares
 * a key that refreshSortKey caches from the sort column, so sort and endColumnsReset refresh it
 * before any comparison runs. Data changes are gathered by job id in forwardDataChanged and
 * announced by forwardChanges one event-loop turn later, while countSome walks the whole tree in
 * resumable slices.
 */
#include "jobsProxyModel.h"

#include <rframework/ShownText.h>

#include "job.h"
#include "jobsBaseModel.h"

#include <core/ValueOrder.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RFrameNumber.h>


#include <cmath>
#include <limits>

namespace {

// Content key of the name column; headerData gives that column's header one alignment and every
// other column another.
const QString kNameKey = QStringLiteral("_builtin_name");

QStringList splitList(const QByteArray &text)
{
    // Empty parts are dropped, so "a,,b" gives two names and empty text gives an empty list; parts
    // are not trimmed, so " b" keeps its space.
    return QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// True when any wanted name is in the job's list; an empty wanted list gives false, which is why
// callers check their filter for emptiness first.
bool sharesName(const QStringList &wanted, const QStringList &have)
{
    for (const QString &name : wanted) {
        if (have.contains(name))
            return true;
    }
    return false;
}

} // namespace

jobsProxyModel::jobsProxyModel(QObject *parent, const HeaderColumnList *columns,
                               bool foldersOnly, const QSet<int> *hiddenIds)
    : HeaderColumnsProxyModel(parent, columns),
      m_foldersOnly(foldersOnly),
      m_hiddenIds(hiddenIds)
{
    // Live changes are sorted and filtered a quarter second after the
    // first of a burst, all in one pass.
    setChangeDelay(250);
    // A queue of a hundred thousand jobs shows its first rows at once.
    setFirstPassInSteps(true);
    // Rows are shown or hidden only inside a layout change or a reset.
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, &jobsProxyModel::forgetShownChildren);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &jobsProxyModel::forgetShownChildren);
    // The search's ready signal is passed on as this proxy's textFilterPrepared.
    connect(&m_textSearch, &JobTextSearch::ready, this, &jobsProxyModel::textFilterPrepared);
    // A single-shot zero-interval timer fires on the next turn of the event loop, so every
    // forwardDataChanged in one turn ends in one forwardChanges.
    m_forward.setSingleShot(true);
    m_forward.setInterval(0);
    connect(&m_forward, &QTimer::timeout, this, &jobsProxyModel::forwardChanges);
}

// m_jobs stays null when the model is not a jobsBaseModel; most overrides below then fall back to
// the base class behaviour.
void jobsProxyModel::setSourceModel(QAbstractItemModel *model)
{
    m_jobs = qobject_cast<jobsBaseModel *>(model);
    m_shownColumns = m_columns ? m_columns->size() : 0;
    // Ids and pending work of the old model are dropped here so they are never looked up in the
    // new one.
    m_forward.stop();
    m_changedIds.clear();
    m_announceLayout = false;
    m_textSearch.cancel();
    // Handlers of the previous model are removed before new ones are made, so one model never
    // feeds this proxy twice.
    for (const QMetaObject::Connection &connection : qAsConst(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_showsChildren.clear();
    if (model) {
        // Any change of the jobs may change which children the filters take.
        using M = QAbstractItemModel;
        // A structural change may alter any folder's visible children, so the whole cache goes and
        // the search is told to re-examine its jobs.
        const auto moved = [this] {
            m_showsChildren.clear();
            m_textSearch.queueChanged();
        };
        // Every data change clears the cache, but only a range spanning column 0 or 33 is passed
        // on to the search.
        const auto changed = [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            m_showsChildren.clear();
            // The search reads the name (column 0) and the memo (attributes, 33).
            for (int column : {0, 33}) {
                if (column >= topLeft.column() && column <= bottomRight.column()) {
                    m_textSearch.jobsChanged(topLeft, bottomRight);
                    break;
                }
            }
        };
        // These are connected before the base class connects its own handlers, so for direct
        // connections the cache is already cleared when the base reacts.
        m_sourceConnections << connect(model, &M::dataChanged, this, changed)
                            << connect(model, &M::rowsInserted, this, moved)
                            << connect(model, &M::rowsRemoved, this, moved)
                            << connect(model, &M::rowsMoved, this, moved)
                            << connect(model, &M::layoutChanged, this, moved)
                            << connect(model, &M::modelReset, this, moved);
    }
    HeaderColumnsProxyModel::setSourceModel(model);
}

// Tells the base class whether a change needs a filter pass, a sort pass, both or neither.
// Example: a change over columns 10 to 14 covers 12 (status), giving Refilter; one over 20 to 30
// covers none of them.
int jobsProxyModel::changeEffects(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QVector<int> &) const
{
    const int left = topLeft.column();
    const int right = bottomRight.column();
    auto covers = [left, right](int column) { return column >= left && column <= right; };
    // The model columns the filters read: name, lock, archive, pools,
    // owner, engine, status, progress (finished folders), paused,
    // attributes (memo), project and department.
    static const int filterColumns[] = {0, 1, 3, 6, 7, 9, 12, 15, 16, 19, 33, 35, 36};
    bool refilter = false;
    // Once one column is covered, the || stops checking the rest.
    for (int column : filterColumns)
        refilter = refilter || covers(column);
    // Attribute columns sort on the attribute map.
    const bool resort = !m_sortKey.isEmpty() && sortColumn() >= 0
                        && covers(m_sortBuiltin >= 0 ? m_sortBuiltin : 33);
    return (refilter ? Refilter : NoEffect) | (resort ? Resort : NoEffect);
}

void jobsProxyModel::forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QVector<int> &roles)
{
    if (!m_jobs) {
        HeaderColumnsProxyModel::forwardDataChanged(topLeft, bottomRight, roles);
        return;
    }
    // A change notice of the model covers a range of its rows, which lie
    // anywhere in sorted order; in a tree view every notice costs a walk
    // over the open rows it spans, so changed rows are announced row by
    // row at the end of the turn.
    constexpr int MostRowsOneByOne = 64;
    // Once the whole-view notice is chosen, ids are no longer gathered for the rest of the turn.
    if (!m_announceLayout) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            // Column 0 of each row in the range is used to reach its job, whatever columns the
            // notice covers.
            if (const job *item = jobsBaseModel::jobAt(topLeft.sibling(row, 0)))
                m_changedIds.insert(item->getJobId());
        }
        // Ids are kept in a set, so a job changed twice counts once; at the 65th distinct id the
        // list is dropped for one whole-view notice.
        if (m_changedIds.size() > MostRowsOneByOne) {
            m_announceLayout = true;
            m_changedIds.clear();
        }
    }
    // Restarting an active timer would be harmless here, but checking keeps one pending
    // forwardChanges per turn.
    if (!m_forward.isActive())
        m_forward.start();
}

void jobsProxyModel::takeHeldBackChanges()
{
    // The jobs model is asked to flush its pending changes only while it is this proxy's source.
    if (m_jobs && sourceModel() == m_jobs)
        m_jobs->flushPendingChanges();
}

void jobsProxyModel::forwardChanges()
{
    // Stopped because this can also be reached while the timer is still pending.
    m_forward.stop();
    if (m_announceLayout) {
        // Nothing moves: one notice over every top row makes the views paint
        // again, however many rows changed. It leaves out the first column,
        // for which a tree view would look at every open row's children
        // again (as costly as laying them all out).
        m_announceLayout = false;
        m_changedIds.clear();
        const int rows = rowCount();
        const int lastColumn = columnCount() - 1;
        if (rows > 0 && lastColumn >= 0)
            emit dataChanged(index(0, qMin(1, lastColumn)), index(rows - 1, lastColumn));
        return;
    }
    // The set is moved out, then the member is cleared, so ids arriving during the notices start a
    // fresh batch.
    const QSet<int> ids = std::move(m_changedIds);
    m_changedIds.clear();
    // The QPointer turns null when the model is destroyed, and the source may have been swapped
    // since the ids were gathered.
    if (!m_jobs || sourceModel() != m_jobs)
        return;
    QHash<QModelIndex, QVector<int>> rowsByParent;
    for (int id : ids) {
        // Rows below a parent no view opened are not shown anywhere; looking
        // them up would gather that parent's rows for nothing.
        const QModelIndex source = m_jobs->indexOfJob(id);
        if (!source.isValid() || !hasMappedRows(source.parent()))
            continue;
        // A row the filters hide maps to an invalid index and is skipped.
        const QModelIndex shown = mapFromSource(source);
        if (shown.isValid())
            rowsByParent[shown.parent()].append(shown.row());
    }
    for (auto it = rowsByParent.begin(); it != rowsByParent.end(); ++it) {
        QVector<int> &rows = it.value();
        // Rows are sorted so that runs of neighbours become one notice. Example: rows {7, 3, 4, 5}
        // under one parent give notices for rows 3 to 5 and row 7, each across all that parent's
        // columns.
        std::sort(rows.begin(), rows.end());
        const int lastColumn = columnCount(it.key()) - 1;
        int first = 0;
        while (first < rows.size()) {
            int last = first;
            while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
                ++last;
            emit dataChanged(index(rows.at(first), 0, it.key()), index(rows.at(last), lastColumn, it.key()));
            first = last + 1;
        }
    }
}

void jobsProxyModel::setStatusFilter(int mask)
{
    // Unlike the other setters, this one always filters again at once.
    m_statusMask = mask;
    m_showsChildren.clear();
    invalidateFilter();
}

void jobsProxyModel::setEngineFilter(const QString &filter, bool refilter)
{
    m_engineFilter = filter;
    m_engineIds.clear();
    // Parts are trimmed and those that are not integers dropped: "1, x,3" gives {1, 3}. A nonempty
    // filter with no valid id leaves the set empty, and filterAcceptsRow then rejects every
    // non-folder job.
    for (const QString &part : filter.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            m_engineIds.insert(id);
    }
    // Cleared before any filter pass, so hasChildren never answers from verdicts reached under the
    // old engine list.
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setFolderFilter(bool on, bool refilter)
{
    m_folderFilter = on;
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setUserFilter(const QString &filter, bool refilter)
{
    m_userFilter = filter;
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setDepartmentFilter(const QString &filter, bool refilter)
{
    m_departmentFilter = filter;
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setGroupFilter(const QString &filter, bool refilter)
{
    m_groupFilter = filter;
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setTextFilter(const QString &filter, bool refilter)
{
    m_textFilter = filter;
    // The match is built once here, so filterAcceptsRow does not rebuild it for every row.
    m_textMatch = JobTextMatch(filter);
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setPoolFilter(const QStringList &pools, bool refilter)
{
    m_poolFilter = pools;
    m_showsChildren.clear();
    refilterIf(refilter);
}

void jobsProxyModel::setExcludedPoolFilter(const QStringList &pools, bool refilter)
{
    m_excludedPoolFilter = pools;
    m_showsChildren.clear();
    refilterIf(refilter);
}

// ---- columns ---------------------------------------------------------------

int jobsProxyModel::columnCount(const QModelIndex &) const
{
    // Answers from m_shownColumns rather than the live list, so the list can change between
    // beginColumnsReset and endColumnsReset unseen.
    return sourceModel() ? m_shownColumns : 0;
}

bool jobsProxyModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid() || !m_jobs || sourceModel() != m_jobs)
        return HeaderColumnsProxyModel::hasChildren(parent);
    // Only the first column carries children.
    if (parent.column() != 0)
        return false;
    const QModelIndex source = sourceRowIndex(parent);
    const job *item = jobsBaseModel::jobAt(source);
    if (!item || item->children().isEmpty())
        return false;
    // Where the base class already keeps this folder's rows, their count answers directly.
    if (hasAllMappedRows(source))
        return rowCount(parent) > 0;
    // The cache is keyed by job pointer and cleared on any change of the jobs or the filters, so a
    // hit is still current.
    const auto known = m_showsChildren.constFind(item);
    if (known != m_showsChildren.cend())
        return known.value();
    bool shows = false;
    const int rows = item->children().size();
    // The loop stops at the first child the filters accept.
    for (int row = 0; row < rows && !shows; ++row)
        shows = filterAcceptsRow(row, source);
    m_showsChildren.insert(item, shows);
    return shows;
}

job *jobsProxyModel::jobAt(const QModelIndex &proxyIndex) const
{
    return jobsBaseModel::jobAt(sourceRowIndex(proxyIndex));
}

QVariant jobsProxyModel::headerData(int section, Qt::Orientation, int role) const
{
    // The live list is checked as well, since it may be shorter than m_shownColumns while a column
    // reset is under way.
    if (section < 0 || section >= columnCount() || section >= m_columns->size())
        return QVariant();
    const HeaderColumn *column = m_columns->at(section);
    if (role == Qt::DisplayRole)
        return column->title();
    if (role == Qt::TextAlignmentRole)
        return column->content() == kNameKey ? 1 : 132;
    return QVariant();
}

// Example for a frame attribute holding "12.5": with showFloating it shows "12.500", otherwise
// qint64 truncates it to "12". Other attributes are returned as stored.
QVariant jobsProxyModel::attributeValue(const job *item, const QString &name) const
{
    QString text;
    item->attributeString(name, text);
    if (!text.isEmpty() && RClientLib::FrameNumber::isFrameAttribute(name)) {
        const double value = text.toDouble();
        // A value no frame can have ("nan", "inf", past 64 bits) shows as
        // it came: turned into an integer it would be undefined.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            return text;
        if (m_jobs && m_jobs->showFloating())
            return QStringLiteral("%1").arg(value, 0, 'f', 3);
        return QStringLiteral("%1").arg(qint64(value));
    }
    return text;
}

QVariant jobsProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount() || index.column() >= m_columns->size())
        return QVariant();
    const HeaderColumn *column = m_columns->at(index.column());
    // Alignment is answered before the job lookup, so it holds even for rows with no job.
    if (role == Qt::TextAlignmentRole)
        return column->alignment() | Qt::AlignVCenter;
    const QModelIndex source = sourceRowIndex(index);
    const job *item = jobsBaseModel::jobAt(source);
    if (!item)
        return QVariant();
    const QString key = column->content();
    const int builtin = jobsBaseModel::builtinColumn(key);
    // Built-in columns are read from the model's own column with the same role; only attribute
    // keys are formatted here.
    if (builtin >= 0)
        return source.sibling(source.row(), builtin).data(role);
    // Display gets the shown form, Edit the raw value and every other role nothing.
    if (role == Qt::DisplayRole)
        return RFramework::shownValue(attributeValue(item, key));
    if (role != Qt::EditRole)
        return QVariant();
    return attributeValue(item, key);
}

void jobsProxyModel::beginColumnsReset()
{
    // Nothing is announced yet: the list changes between the two calls and
    // the shown columns keep answering from the snapshot until the end.
}

// Every shown column is removed and the new list inserted, so views never pair an old column with
// a new key. Example: 5 shown and 7 listed gives a removal of 0 to 4, then an insertion of 0 to 6.
void jobsProxyModel::endColumnsReset()
{
    // Refreshed first because the sort column's index may now name another key.
    refreshSortKey();
    if (m_shownColumns > 0) {
        beginRemoveColumns(QModelIndex(), 0, m_shownColumns - 1);
        m_shownColumns = 0;
        endRemoveColumns();
    }
    const int count = m_columns ? m_columns->size() : 0;
    if (count > 0) {
        beginInsertColumns(QModelIndex(), 0, count - 1);
        m_shownColumns = count;
        endInsertColumns();
    }
    // The sort column may name another key now.
    invalidate();
}

// ---- filtering -------------------------------------------------------------

bool jobsProxyModel::matchesText(const QString &text, const QModelIndex &sourceIndex,
                                 bool descend) const
{
    // The text now being filtered by reuses the prepared match instead of building a new one.
    if (text == m_textFilter)
        return matchesText(m_textMatch, sourceIndex, descend);
    return matchesText(JobTextMatch(text), sourceIndex, descend);
}

bool jobsProxyModel::matchesText(const JobTextMatch &match, const QModelIndex &sourceIndex,
                                 bool descend) const
{
    const job *item = jobsBaseModel::jobAt(sourceIndex);
    if (!item)
        return false;
    // A verdict from the background search is used only when it ran to completion for this very
    // text; Unknown falls back to matching the job here.
    if (m_textSearch.isReady() && m_textSearch.text() == match.text()) {
        const int verdict = m_textSearch.verdict(item);
        if (verdict != JobTextSearch::Unknown)
            return verdict & (descend ? JobTextSearch::MatchesBelow : JobTextSearch::MatchesItself);
    }
    if (match.matches(item))
        return true;
    // Only folders (job type 1) are searched below, and only when the caller asks for it.
    if (!descend || item->getJobType() != 1)
        return false;
    // An explicit stack walks the subtree depth first, so no recursion deepens with the folder
    // tree; the walk stops at the first match.
    QVector<const job *> pending;
    for (const job *child : item->children())
        pending.append(child);
    while (!pending.isEmpty()) {
        const job *next = pending.takeLast();
        if (match.matches(next))
            return true;
        for (const job *child : next->children())
            pending.append(child);
    }
    return false;
}

void jobsProxyModel::prepareTextFilter(const QString &text)
{
    m_textSearch.start(m_jobs, text);
}

void jobsProxyModel::cancelTextFilter()
{
    m_textSearch.cancel();
}

bool jobsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex source = sourceModel()->index(sourceRow, 0, sourceParent);
    const job *item = jobsBaseModel::jobAt(source);
    if (!item)
        return false;
    // A job type of 1 is what this proxy treats as a folder everywhere.
    const bool folder = item->getJobType() == 1;
    if (m_foldersOnly && !folder)
        return false;
    if (m_hiddenIds && m_hiddenIds->contains(item->getJobId()))
        return false;

    // The status value and the three extra bits form one word that is tested against the mask.
    int bits = item->getStatus();
    if (item->getLocked())
        bits |= LockedBit;
    if (item->getArchivied())
        bits |= ArchivedBit;
    if (item->getPaused())
        bits |= PausedBit;

    // With the folder filter on and Completed left out of the mask, folders at 100 percent
    // progress are hidden.
    if (folder && m_folderFilter && !(m_statusMask & RClientLib::JobStatus::Completed)
        && item->getProgress() == 100.0)
        return false;

    // An archived bit in the mask narrows it to archived rows only. Example: a mask of Completed
    // plus ArchivedBit rejects a paused job, and a completed job that is not archived fails the
    // test two checks below.
    const int effective = (m_statusMask & ArchivedBit) ? ArchivedBit : m_statusMask;
    if (item->getPaused() && !(effective & PausedBit))
        return false;
    if (item->getLocked() && !(effective & LockedBit))
        return false;
    if (item->getArchivied() && effective != ArchivedBit)
        return false;
    // Folders skip this status test; only the lock, pause and archive rules apply to them.
    if (!folder && !(bits & effective))
        return false;

    // Engines are matched by template id, and folders are never filtered by engine.
    if (!m_engineFilter.isEmpty() && !folder && !m_engineIds.contains(item->getTemplateID()))
        return false;

    if (!folder || m_folderFilter) {
        if (!m_userFilter.isEmpty()
            && jobsBaseModel::ownerDisplayName(QString::fromUtf8(item->getOwner())) != m_userFilter)
            return false;
        if (!m_groupFilter.isEmpty()) {
            const QString project = QString::fromUtf8(item->getProject());
            // The translated "None" entry picks jobs with no project; any other value must equal
            // the project exactly.
            if (m_groupFilter == tr("None") ? !project.isEmpty() : project != m_groupFilter)
                return false;
        }
        if (!m_departmentFilter.isEmpty()) {
            const QString department = QString::fromUtf8(item->getDepartment());
            if (m_departmentFilter == tr("None") ? !department.isEmpty()
                                                 : department != m_departmentFilter)
                return false;
        }
        // Pool lists pass when they share at least one name with the job's own list.
        if (!m_poolFilter.isEmpty()
            && !sharesName(m_poolFilter, splitList(item->getIncludedPools())))
            return false;
        if (!m_excludedPoolFilter.isEmpty()
            && !sharesName(m_excludedPoolFilter, splitList(item->getExcludedPools())))
            return false;
    }

    // The text test runs last, as it may search a whole subtree; folders descend only when the
    // folder filter is off.
    if (!m_textFilter.isEmpty())
        return matchesText(m_textMatch, source, folder && !m_folderFilter);
    return true;
}

// ---- sorting ---------------------------------------------------------------

void jobsProxyModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    refreshSortKey();
    const int sourceColumns = sourceModel() ? sourceModel()->columnCount() : 0;
    // lessThan reads the view column itself; the base class only needs a
    // source column to sort on, which must exist.
    const int baseColumn = column < 0 ? -1 : (column < sourceColumns ? column : 0);
    HeaderColumnsProxyModel::sort(baseColumn, order);
}

void jobsProxyModel::refreshSortKey()
{
    // Cached so lessThan, which runs for every comparison, does no key lookup; builtinColumn gives
    // -1 for attribute keys.
    m_sortKey = keyOf(m_sortColumn);
    m_sortBuiltin = jobsBaseModel::builtinColumn(m_sortKey);
}

QVariant jobsProxyModel::sortValue(const job *item) const
{
    const int builtin = m_sortBuiltin;
    switch (builtin) {
    case 1:
        return item->getLocked();
    case 2:
        // The three schedule times are summed into one value, so rows sort by their total.
        return qint64(item->getPauseOn() + item->getResumesOn() + item->getStartsOn());
    case 3:
        return item->getArchivied();
    case 8:
        return item->getWorkingNodes();
    case 21:
    case 23:
    case 24: {
        // Times sort as times; "Not started yet!" is the time 0.
        if (item->getJobType() == 1)
            return QVariant();
        return builtin == 21 ? item->getSubmissionTime()
                             : builtin == 23 ? item->getStartTime() : item->getEndTime();
    }
    case 34:
        return item->duration();
    case -1:
        return attributeValue(item, m_sortKey);
    default:
        // Any other built-in column sorts on the model's display value.
        return m_jobs ? m_jobs->displayValue(item, builtin) : QVariant();
    }
}

bool jobsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const job *leftJob = jobsBaseModel::jobAt(left);
    const job *rightJob = jobsBaseModel::jobAt(right);
    // With no sort key nothing is less than anything, so every row ties.
    if (!leftJob || !rightJob || m_sortKey.isEmpty())
        return false;
    return valueLess(sortValue(leftJob), sortValue(rightJob));
}

QVariant jobsProxyModel::sortKey(const QModelIndex &sourceIndex) const
{
    // lessThan's value; with no sort key every row is the same invalid value.
    const job *item = jobsBaseModel::jobAt(sourceIndex);
    if (!item || m_sortKey.isEmpty())
        return QVariant();
    return sortValue(item);
}

bool jobsProxyModel::sortedSourceRows(const QModelIndex &sourceParent, QVector<int> &rows) const
{
    // The jobs model keeps the name order for every view; the descending
    // one would need the ties found to keep them in row order.
    if (!m_jobs || sourceModel() != m_jobs || m_sortColumn < 0 || m_sortBuiltin != 0
        || sortOrder() != Qt::AscendingOrder)
        return false;
    rows = m_jobs->rowsByName(sourceParent);
    return true;
}

void jobsProxyModel::countItems(int &jobs, int &folders) const
{
    RowCount count;
    // An unbounded slice never expires, so the count finishes in this one call.
    countSome(count, RFramework::PaceSlice::unbounded());
    jobs = count.jobs;
    folders = count.folders;
}

bool jobsProxyModel::countSome(RowCount &count, const RFramework::PaceSlice &slice) const
{
    // A finished count is returned untouched, so calling again after completion costs nothing.
    if (count.done)
        return true;
    if (!m_jobs || sourceModel() != m_jobs) {
        count.done = true;
        return true;
    }
    int visited = 0;
    // Each pass visits one folder; all progress lives in count, so a later call resumes where the
    // slice ran out.
    for (;;) {
        QModelIndex parent;
        bool found = true;
        if (count.parentId >= 0) {
            parent = m_jobs->indexOfJob(count.parentId);
            // A folder removed between steps is not found; its rows are skipped and the next
            // pending folder is taken.
            found = parent.isValid();
        }
        const bool mapped = found && hasAllMappedRows(parent);
        QModelIndex shown;
        if (mapped && parent.isValid()) {
            shown = mapFromSource(parent);
            found = shown.isValid();
        }
        // Example: after 40 rows counted through the filters, a view opens the folder; jobs,
        // folders and pending go back to the figures saved before it, and its rows are counted
        // again from row 0.
        if (found && count.row > 0 && mapped != count.mapped) {
            // A view opened this folder (or let go of its rows) between
            // steps: the row numbers changed meaning, its rows count again.
            count.jobs = count.jobsBefore;
            count.folders = count.foldersBefore;
            count.pending.resize(count.pendingBefore);
            count.row = 0;
        }
        count.mapped = mapped;
        if (found) {
            // What a view sees where its rows are kept, with any live change
            // still waiting; elsewhere what the filters accept.
            const int rows = mapped ? rowCount(shown) : sourceModel()->rowCount(parent);
            while (count.row < rows) {
                // The clock is read once every 256 rows; returning before count.row advances means
                // the same row is visited first on the next call.
                if ((++visited & 255) == 0 && slice.expired())
                    return false;
                const int row = count.row++;
                QModelIndex child;
                // Shown rows already passed the filters, so only unmapped rows are tested here.
                if (mapped)
                    child = sourceRowIndex(index(row, 0, shown));
                else if (filterAcceptsRow(row, parent))
                    child = sourceModel()->index(row, 0, parent);
                else
                    continue;
                const job *item = jobsBaseModel::jobAt(child);
                if (item && item->getJobType() == 1) {
                    ++count.folders;
                    // Folders are queued by id, not index, so a later step finds them again even
                    // if rows moved.
                    count.pending.append(item->getJobId());
                } else {
                    ++count.jobs;
                }
            }
        }
        if (count.pending.isEmpty()) {
            count.done = true;
            return true;
        }
        // takeLast makes the walk depth first, and the before-figures saved next are what the
        // reset above goes back to.
        count.parentId = count.pending.takeLast();
        count.row = 0;
        count.jobsBefore = count.jobs;
        count.foldersBefore = count.folders;
        count.pendingBefore = count.pending.size();
    }
}
