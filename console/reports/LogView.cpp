/*
 * Shows the shared event log model in a sortable, multi-select tree through a per-view proxy that
 * filters and orders rows by the view's column list. The view keeps two column lists, the defaults
 * and the configured ones the proxy reads by address, and changes to the configured list after
 * construction are bracketed by the proxy's column reset. A right click or the keyboard menu
 * rebuilds a context menu from the first selected entry, whose actions go to the links object to
 * select its job, instance or chunk in other views, run scripts, or open a details dialog.
 */
#include "LogView.h"

#include "LogDetails.h"
#include "LogViewLinks.h"
#include "dlog.h"
#include "logsBaseModel.h"
#include "logsProxyModel.h"

#include <core/DispatcherSession.h>
#include <widgets/KeyboardContextMenu.h>
#include <core/EpochTime.h>
#include <jobs/job.h>
#include <layouts/HeaderManager.h>
#include <layouts/WorkspaceItem.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalMapper>

#include <algorithm>

namespace {
// Location code of the log views' user scripts.
constexpr int LogViewScripts = 2;
// Jobs of this packet type have no chunks window.
constexpr int NoChunksPacketType = 8;
} // namespace

LogView::LogView(const ReportsContext &context, int viewId, QWidget *parent)
    : DeferredLayoutTreeView(parent)
    , m_model(context.logs)
    , m_viewId(viewId)
    , m_session(context.session)
    , m_links(context.links)
    , m_jobWindows(context.jobWindows)
{
    // The last number of each column is its width, the one applyColumnSizes gives its section.
    m_defaults = {
        new HeaderColumn(tr("Status icon"), QStringLiteral("_builtin_statusicon"), 0x1, 22),
        new HeaderColumn(tr("Event Time"), QStringLiteral("_builtin_time"), 0x1, 140),
        new HeaderColumn(tr("Source IP"), QStringLiteral("_builtin_ip"), 0x84, 90),
        new HeaderColumn(tr("Source Hostname"), QStringLiteral("_builtin_host"), 0x84, 120),
        new HeaderColumn(tr("User"), QStringLiteral("_builtin_user"), 0x84, 80),
        new HeaderColumn(tr("Event"), QStringLiteral("_builtin_content"), 0x1, 120)};
    copyHeaderColumns(m_defaults, m_columns);
    // The proxy holds the address of m_columns, so that list must outlive it and change only
    // between beginColumnsReset and endColumnsReset.
    m_proxy = new logsProxyModel(this, &m_columns);
    m_proxy->setSourceModel(m_model);
    // Sorted before the view asks for rows, and the header told: turning
    // sorting on then asks for the order the rows are in, and the rows are
    // sorted once, when first shown.
    m_proxy->sort(DefaultSortColumn, DefaultSortOrder);
    setModel(m_proxy);
    header()->setSortIndicator(DefaultSortColumn, DefaultSortOrder);

    setItemsExpandable(false);
    setRootIsDecorated(false);
    setWordWrap(true);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    // The rows are 20 pixels whatever the screen; the style's icon size
    // grows with the screen's dots per inch and would spill over them.
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft);
    // The status icon column is 25 pixels; the style's minimum may be more.
    header()->setMinimumSectionSize(25);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this, &LogView::headersContextMenu);
    // The keyboard menu opens only when a row is selected, like the right click.
    new KeyboardContextMenu(this, [this](const QPoint &at) {
        if (prepareContextMenu())
            m_menu->exec(at);
    });

    buildContextMenu();
    // Runs after setModel so the header has a section for each column to size.
    applyColumnSizes();
}

LogView::~LogView()
{
    // The proxy reads the column lists: it goes first.
    setModel(nullptr);
    delete m_proxy;
    m_proxy = nullptr;
    clearHeaderColumns(m_columns);
    clearHeaderColumns(m_defaults);
}

void LogView::buildContextMenu()
{
    // Built once; the job, instance and script submenus are refilled on each opening by
    // prepareContextMenu, and the mappers turn their actions into view ids or script objects.
    m_menu = new QMenu(this);
    m_jobViewsMenu = m_menu->addMenu(tr("Select job in view"));
    m_instanceViewsMenu = m_menu->addMenu(tr("Select instance in view"));
    m_selectChunk = m_menu->addAction(tr("Select chunk"));
    m_openChunkLog = m_menu->addAction(tr("Open chunk's log"));
    m_menu->addSeparator();
    m_details = m_menu->addAction(tr("Details"));
    m_menu->addSeparator();
    m_scriptsMenu = m_menu->addMenu(tr("Scripts"));

    m_jobViewsMapper = new QSignalMapper(this);
    m_instanceViewsMapper = new QSignalMapper(this);
    m_scriptsMapper = new QSignalMapper(this);
    connect(m_jobViewsMapper, &QSignalMapper::mappedString, this, &LogView::selectJobMappings);
    connect(m_instanceViewsMapper, &QSignalMapper::mappedString, this,
            &LogView::selectInstanceMappings);
    connect(m_scriptsMapper, &QSignalMapper::mappedObject, this, &LogView::onScriptAction);
    connect(m_details, &QAction::triggered, this, &LogView::actionLogDetails);
    connect(m_selectChunk, &QAction::triggered, this, &LogView::actionSelectChunk);
    connect(m_openChunkLog, &QAction::triggered, this, &LogView::actionSelectChunkAndOpenLog);
}

void LogView::applyColumnSizes()
{
    // Each section gets its stored width; the status icon and time columns are then overridden, so
    // this order decides the final widths.
    for (int i = 0; i < m_columns.size(); ++i) {
        header()->setSectionResizeMode(i, QHeaderView::Interactive);
        header()->resizeSection(i, m_columns.at(i)->size());
    }
    fixStatusIconColumn();
}

void LogView::fixStatusIconColumn()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i)->content() == QLatin1String("_builtin_statusicon")) {
            header()->setSectionResizeMode(i, QHeaderView::Fixed);
            header()->resizeSection(i, 25);
        }
    }
    fitTimeColumn();
}

void LogView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    // A skin sets the view's font when it polishes the view.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitTimeColumn();
}

// Widens the time column to the widest formatted time, never below the configured width: with a
// configured 140 and a text needing 152, the section becomes 152 and 152 is remembered.
void LogView::fitTimeColumn()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const HeaderColumn *column = m_columns.at(i);
        if (column->content() != QLatin1String("_builtin_time"))
            continue;
        // A width the user chose stays.
        const int width = header()->sectionSize(i);
        // Only a section still at the configured width or at the last fitted one is refitted; one
        // dragged to, say, 180 is left alone.
        if (width != column->size() && width != m_fittedTimeWidth)
            continue;
        // The widest time of the year, as the rows show it, on one line.
        QStyleOptionViewItem option = viewOptions();
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.features &= ~QStyleOptionViewItem::WrapText;
        int needed = column->size();
        // One late time in each month of a fixed year, as the formatted text can differ in width
        // from month to month.
        for (int month = 1; month <= 12; ++month) {
            option.text = EpochTime::shortText(QDateTime(QDate(2026, month, 28), QTime(23, 58, 58)));
            needed = qMax(needed, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width());
        }
        m_fittedTimeWidth = needed;
        if (needed != width)
            header()->resizeSection(i, needed);
    }
}

void LogView::setConfiguredColumns(const HeaderColumnList &columns)
{
    // The same columns again (a restored view with its defaults) would
    // filter and sort every row for nothing.
    if (sameHeaderColumns(columns, m_columns)) {
        applyColumnSizes();
        return;
    }
    m_proxy->beginColumnsReset();
    copyHeaderColumns(columns, m_columns);
    m_proxy->endColumnsReset();
    applyColumnSizes();
}

dlog *LogView::selectedLog() const
{
    if (!selectionModel())
        return nullptr;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // Only the first selected row counts; it is mapped through the proxy to a source row, whose
    // column 0 index carries the entry.
    return logsBaseModel::logAt(m_model->index(m_proxy->mapToSource(rows.first()).row(), 0));
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first so the selection it makes for this click is the one the menu
    // reads.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && prepareContextMenu())
        m_menu->exec(event->globalPos());
    event->accept();
}

bool LogView::prepareContextMenu()
{
    // Scripts are rebuilt even when no row is selected; without one the menu is not shown and
    // false is returned.
    if (m_links)
        m_links->buildScriptsMenu(m_scriptsMenu, m_scriptsMapper, LogViewScripts);
    const dlog *entry = selectedLog();
    if (!entry)
        return false;
    // Chunk ids of 0 or below mean the entry has no chunk.
    const bool hasChunk = entry->getChunkID() > 0;
    m_selectChunk->setEnabled(hasChunk);
    m_openChunkLog->setEnabled(hasChunk);

    auto fill = [](QMenu *menu, QSignalMapper *mapper, bool enabled,
                   const QList<LogViewLinks::View> &views) {
        menu->setEnabled(enabled);
        // A disabled submenu keeps its old entries, which cannot be reached.
        if (!enabled)
            return;
        // The entries of the last opening go with their mappings.
        menu->clear();
        for (const LogViewLinks::View &view : views) {
            QAction *action = menu->addAction(view.title);
            mapper->setMapping(action, QString::number(view.id));
            connect(action, &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
        }
    };
    // Job and instance ids of 1 or more enable their submenus; the view lists come from the links
    // object, or are empty without one.
    fill(m_jobViewsMenu, m_jobViewsMapper, entry->getJobID() >= 1,
         m_links ? m_links->queueViews() : QList<LogViewLinks::View>());
    fill(m_instanceViewsMenu, m_instanceViewsMapper, entry->getInstanceID() >= 1,
         m_links ? m_links->instancesViews() : QList<LogViewLinks::View>());
    return true;
}

// The mapper hands the view id as text; the entry is read again so the current selection decides
// the job.
void LogView::selectJobMappings(const QString &viewId)
{
    const dlog *entry = selectedLog();
    if (entry && entry->getJobID() > 0 && m_links)
        m_links->selectJobInView(viewId.toInt(), entry->getJobID());
}

void LogView::selectInstanceMappings(const QString &viewId)
{
    const dlog *entry = selectedLog();
    if (entry && entry->getInstanceID() > 0 && m_links)
        m_links->selectInstanceInView(viewId.toInt(), entry->getInstanceID());
}

void LogView::actionSelectChunk()
{
    selectChunk(false);
}

void LogView::actionSelectChunkAndOpenLog()
{
    selectChunk(true);
}

// Only jobs of type 0 are handled. An existing chunks window is shown; otherwise, unless the job's
// packet type is the one without chunks, the chunks are requested from the dispatcher with the job
// id and a newline, and the window is prepared.
void LogView::selectChunk(bool openLog)
{
    const dlog *entry = selectedLog();
    if (!entry || entry->getChunkID() <= 0 || !m_links)
        return;
    job *owner = m_links->findJob(entry->getJobID());
    if (!owner || owner->getJobType() != 0)
        return;
    if (owner->hasChunksView()) {
        owner->showChunksView();
    } else if (owner->getPacketType() != NoChunksPacketType) {
        if (m_session)
            m_session->sendRequest(MessageCode::ChunksRequest,
                                   QStringLiteral("%1\n").arg(owner->getJobId()).toUtf8());
        owner->prepareChunksView(m_jobWindows);
    }
    // The chunk is selected only if a chunks window now exists; a job of packet type 8 without one
    // ends here with nothing done.
    if (owner->hasChunksView())
        m_links->selectChunk(owner, entry->getChunkID(), openLog);
}

void LogView::actionLogDetails()
{
    const dlog *entry = selectedLog();
    if (!entry)
        return;
    // Runs modally; the entry's texts are copied in once, so later changes to the entry are not
    // shown.
    LogDetails details(this);
    details.setLog(*entry);
    details.exec();
}

void LogView::onScriptAction(QObject *script)
{
    if (m_links)
        m_links->launchScript(script, this);
}

void LogView::headersContextMenu(const QPoint &position)
{
    QMenu menu(this);
    // The header menu has one action; choosing nothing, or closing it, does nothing.
    QAction *customize = menu.addAction(tr("Customize headers"));
    if (menu.exec(header()->mapToGlobal(position)) == customize)
        contextMenuCustomize();
}

void LogView::contextMenuCustomize()
{
    HeaderManager editor(this, Qt::WindowFlags(), true);
    // When editColumns returns false the columns and widths stay as they were.
    if (!editor.editColumns(m_columns, m_defaults))
        return;
    m_proxy->beginColumnsReset();
    editor.columns(m_columns);
    m_proxy->endColumnsReset();
    applyColumnSizes();
    // The workspace keeps the columns as well, so a settings file that
    // cannot be written loses nothing the view needs.
    HeaderManager::storeColumns(m_columns, headersSettingsGroup(m_viewId));
}

// One key per view under the logs workspace item's number: view 3 gives HostView, that number,
// Headers3.
QString LogView::headersSettingsGroup(int viewId)
{
    return QStringLiteral("HostView%1Headers%2").arg(int(WorkspaceItem::LogsView)).arg(viewId);
}
