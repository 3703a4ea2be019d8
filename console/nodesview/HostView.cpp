/*
 * Shows the render nodes either as a flat list of instances (view mode 0) or as a tree of hosts
 * with their instances (mode 1), each through its own instancesProxyModel. Both proxies read the
 * one column list m_columns, so any change to it is wrapped in a columns reset of both. Node
 * actions are looked up by key in the static actionTable: hostsActions collects the selected rows
 * mapped to source and checks that the session is online before running the action. Most actions
 * turn the rows into node ids through selectedNodeIds and a SelectionFilter, then send them with
 * sendIds. Shortcuts map to the same keys through keys() and act on key release.
 */
#include "HostView.h"

#include "InstanceDetails.h"
#include "NodeServiceCalls.h"
#include "hostUsageDelegates.h"

#include <admin/poolsModel.h>
#include <core/ActionKeys.h>
#include <core/ModalSendGuard.h>
#include <layouts/HeaderManager.h>
#include <widgets/KeyboardContextMenu.h>

#include <nodes/host.h>
#include <nodes/instanceAlarms.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <nodes/NodesLog.h>

#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rservice/ArgumentTemplate.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QHostAddress>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace NodeStatus = RClientLib::NodeStatus;
namespace Platform = RClientLib::Platform;
namespace Rights = RClientLib::Rights;

namespace {

// One default column of the view: its content key, untranslated title, alignment and width in
// pixels.
struct BuiltinColumn {
    const char *key;
    const char *title;
    int alignment;
    int width;
};

const int AlignLeft = 1;
const int AlignCenter = 132;

// The columns a new view starts with, in this order; the titles are only marked here and are
// translated with tr in the constructor.
const BuiltinColumn builtinColumns[] = {
    {"_builtin_instancename", QT_TRANSLATE_NOOP("HostView", "Instance name"), AlignLeft, 120},
    {"_builtin_alarm", QT_TRANSLATE_NOOP("HostView", "A"), AlignCenter, 22},
    {"_builtin_ipaddress", QT_TRANSLATE_NOOP("HostView", "Ip Address"), AlignCenter, 120},
    {"_builtin_platform", QT_TRANSLATE_NOOP("HostView", "Platform"), AlignCenter, 120},
    {"_builtin_elapsed", QT_TRANSLATE_NOOP("HostView", "Elapsed"), AlignCenter, 60},
    {"_builtin_progress", QT_TRANSLATE_NOOP("HostView", "Progress"), AlignCenter, 120},
    {"_builtin_memusage", QT_TRANSLATE_NOOP("HostView", "Memory usage"), AlignCenter, 120},
    {"_builtin_cpuusage", QT_TRANSLATE_NOOP("HostView", "Cpu usage"), AlignCenter, 120},
    {"_builtin_service", QT_TRANSLATE_NOOP("HostView", "S"), AlignCenter, 22},
    {"_builtin_templateexclusion", QT_TRANSLATE_NOOP("HostView", "T"), AlignCenter, 22},
    {"_builtin_jobsexclusion", QT_TRANSLATE_NOOP("HostView", "J"), AlignCenter, 22},
    {"_builtin_realtimelog", QT_TRANSLATE_NOOP("HostView", "L"), AlignCenter, 22},
    {"_builtin_id", QT_TRANSLATE_NOOP("HostView", "ID"), AlignCenter, 40},
    {"_builtin_procpriority", QT_TRANSLATE_NOOP("HostView", "Process Priority"), AlignCenter, 120},
    {"_builtin_priority", QT_TRANSLATE_NOOP("HostView", "Priority"), AlignCenter, 50},
    {"_builtin_status", QT_TRANSLATE_NOOP("HostView", "Status"), AlignCenter, 60},
    {"_builtin_currentjob", QT_TRANSLATE_NOOP("HostView", "Current job"), AlignCenter, 120},
    {"_builtin_currentchunk", QT_TRANSLATE_NOOP("HostView", "Current chunk"), AlignCenter, 120},
    {"_builtin_average_disks_usage", QT_TRANSLATE_NOOP("HostView", "Disks usage"), AlignCenter, 100},
    {"_builtin_procnumthreads", QT_TRANSLATE_NOOP("HostView", "Logical Units"), AlignCenter, 80},
    {"_builtin_procnumunits", QT_TRANSLATE_NOOP("HostView", "Physical Units"), AlignCenter, 80},
    {"_builtin_procnumcores", QT_TRANSLATE_NOOP("HostView", "Physical Cores"), AlignCenter, 80},
    {"_builtin_procdescription", QT_TRANSLATE_NOOP("HostView", "Processor type"), AlignCenter, 100},
    {"_builtin_procspeed", QT_TRANSLATE_NOOP("HostView", "Processor speed"), AlignCenter, 80},
    {"_builtin_affinity_mask", QT_TRANSLATE_NOOP("HostView", "Logical threads affinity"), AlignCenter, 80},
    {"_builtin_os_description", QT_TRANSLATE_NOOP("HostView", "OS"), AlignCenter, 80},
    {"_builtin_notes", QT_TRANSLATE_NOOP("HostView", "Notes"), AlignLeft, 120},
    {"_builtin_commandline", QT_TRANSLATE_NOOP("HostView", "Command line"), AlignLeft, 120},
    {"_builtin_macaddress", QT_TRANSLATE_NOOP("HostView", "Mac Addresses"), AlignLeft, 120},
    {"_builtin_version", QT_TRANSLATE_NOOP("HostView", "Version"), AlignCenter, 60},
};

// OnePerHost lets every node through here, and selectedNodeIds keeps one per address; Resumable
// takes paused nodes and those about to pause.
bool passesFilter(const instance *node, SelectionFilter filter)
{
    const int status = node->getStatus();
    switch (filter) {
    case SelectionFilter::All:
    case SelectionFilter::OnePerHost:
        return true;
    case SelectionFilter::NotPaused:
        return status != NodeStatus::Paused;
    case SelectionFilter::Resumable:
        return node->getWillPause() || status == NodeStatus::Paused;
    case SelectionFilter::Working:
        return instance::isBusyStatus(status);
    case SelectionFilter::Offline:
        return status == NodeStatus::Offline;
    case SelectionFilter::RealtimeLogOn:
        return node->getRealtimeLogEnabled();
    case SelectionFilter::RealtimeLogOff:
        return !node->getRealtimeLogEnabled();
    case SelectionFilter::NotOffline:
        return status != NodeStatus::Offline;
    }
    // A value outside the enum passes no node.
    return false;
}

// One id per line: [5, 7] gives "5\n7\n".
QByteArray idLines(const QList<int> &ids)
{
    QByteArray payload;
    for (int id : ids)
        payload += QByteArray::number(id) + '\n';
    return payload;
}

// A comma follows each id, including the last: [5, 7] gives "5,7,", and an empty list gives an
// empty payload.
QByteArray idCommas(const QList<int> &ids)
{
    QByteArray payload;
    for (int id : ids)
        payload += QByteArray::number(id) + ',';
    return payload;
}

} // namespace

HostView::HostView(instancesBaseModel *model, NodesSession *session, QWidget *parent)
    : QTreeView(parent), m_model(model), m_session(session)
{
    // The defaults are created here and freed in the destructor; m_columns starts from them and is
    // what both proxies read through its address.
    for (const BuiltinColumn &column : builtinColumns)
        m_defaultColumns.append(new HeaderColumn(tr(column.title), QString::fromLatin1(column.key),
                                                 column.alignment, column.width));
    copyHeaderColumns(m_defaultColumns, m_columns);

    // Order matters: applyColumnDelegates picks a delegate by the position of its key in its own
    // list, and setPreferences takes index 2 as the progress delegate.
    m_delegates = {new hostCpuUsageDelegate(this), new hostRamUsageDelegate(this),
                   new hostProgressDelegate(this), new hostDisksUsageDelegate(this),
                   new hostAffinityMaskDelegate(this)};

    // Both proxies get the address of m_columns, so the list must outlive them and change only
    // inside a columns reset of both.
    m_instancesProxy = new instancesProxyModel(this, &m_columns);
    m_instancesProxy->setSourceModel(model);
    m_hostsProxy = new instancesProxyModel(this, &m_columns);
    m_hostsProxy->setSourceModel(model->hostsModel());
    // Sorted before the view asks for rows, and the header told: turning
    // sorting on then asks for the order the rows are in, and the rows are
    // sorted once, when first shown.
    for (instancesProxyModel *proxy : {m_instancesProxy, m_hostsProxy})
        proxy->sort(DefaultSortColumn, Qt::AscendingOrder);

    // The flat instances list is shown first; setViewMode switches to the hosts tree.
    setModel(m_instancesProxy);
    header()->setSortIndicator(DefaultSortColumn, Qt::AscendingOrder);
    setItemsExpandable(false);
    setRootIsDecorated(false);
    setWordWrap(true);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setIndentation(15);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);

    header()->setMinimumSectionSize(16);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setDefaultAlignment(Qt::AlignLeft);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this, &HostView::headersContextMenu);
    // The keyboard menu opens only when prepareContextMenu reports something to show.
    new KeyboardContextMenu(this, [this](const QPoint &at) {
        if (prepareContextMenu())
            m_contextMenu->exec(at);
    });

    // Delegates and sizes are bound to column positions, so they follow the columns just built.
    applyColumnDelegates();
    applyColumnSizes();
    createActions();
}

void HostView::headersContextMenu(const QPoint &position)
{
    QMenu menu;
    connect(menu.addAction(tr("Customize headers")), &QAction::triggered, this,
            &HostView::contextMenuCustomize);
    menu.exec(header()->viewport()->mapToGlobal(position));
}

void HostView::contextMenuCustomize()
{
    // Nothing changes when the editor is cancelled.
    HeaderManager manager(this, Qt::WindowFlags(), false);
    if (!manager.editColumns(m_columns, m_defaultColumns))
        return;
    // Both proxies read m_columns live, so both resets begin before the change and end after it.
    m_instancesProxy->beginColumnsReset();
    m_hostsProxy->beginColumnsReset();
    manager.columns(m_columns);
    m_instancesProxy->endColumnsReset();
    m_hostsProxy->endColumnsReset();
    // Delegates and sizes are set again, by position, for the new column order.
    applyColumnDelegates();
    applyColumnSizes();
}

void HostView::restoreColumns(const QString &headersXml)
{
    HeaderColumnList read;
    HeaderManager::columnsFromXml(read, m_defaultColumns, headersXml);
    // The same columns again (a new view takes the defaults it has) leave
    // the proxies alone: a reset sorts and filters every row again.
    if (!sameHeaderColumns(read, m_columns)) {
        m_instancesProxy->beginColumnsReset();
        m_hostsProxy->beginColumnsReset();
        copyHeaderColumns(read, m_columns);
        m_instancesProxy->endColumnsReset();
        m_hostsProxy->endColumnsReset();
        applyColumnDelegates();
    }
    // read is released in both branches once it has been compared and used.
    clearHeaderColumns(read);
    // Sizes are applied even when the columns stayed the same.
    applyColumnSizes();
}

HostView::~HostView()
{
    // The model is detached first so that neither proxy is read through the view after the column
    // lists are cleared.
    setModel(nullptr);
    clearHeaderColumns(m_columns);
    clearHeaderColumns(m_defaultColumns);
}

void HostView::setPreferences(const HostViewPreferences &prefs)
{
    m_prefs = prefs;
    // The cast yields null if the delegate at index 2 is not a progress delegate, and then no mode
    // is set.
    if (auto *progress = qobject_cast<hostProgressDelegate *>(m_delegates.value(2)))
        progress->setViewMode(prefs.jobProgressViewMode);
    viewport()->update();
}

void HostView::setPoolsModel(poolsModel *pools)
{
    // Signals from the previous pools model to this view are cut, so a replaced model no longer
    // triggers refiltering.
    if (m_pools)
        disconnect(m_pools, nullptr, this, nullptr);
    m_pools = pools;
    m_instancesProxy->setPoolsModel(pools);
    m_hostsProxy->setPoolsModel(pools);
    // Filters already set take effect against the new pools, or against none when pools is null.
    refilterPools();
    if (!pools)
        return;
    // A pool filter restored before the pools arrived, or a pool whose
    // members changed, shows the rows it holds now.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(pools, signal, this, &HostView::refilterPools);
    connect(pools, &QAbstractItemModel::modelReset, this, &HostView::refilterPools);
    connect(pools, &QAbstractItemModel::dataChanged, this, &HostView::refilterPools);
}

void HostView::refilterPools()
{
    // Setting a proxy's pool filter to its own value refilters it, which runs both the pool and
    // excluded-pool tests again; proxies with neither filter are left alone.
    for (instancesProxyModel *proxy : {m_instancesProxy, m_hostsProxy})
        if (!proxy->getPoolFilter().isEmpty() || !proxy->getExcludedPoolFilter().isEmpty())
            proxy->setPoolFilter(proxy->getPoolFilter());
}

instancesProxyModel *HostView::currentProxy() const
{
    // Mode 1 is the hosts tree; anything else is the flat instances list.
    return m_viewMode == 1 ? m_hostsProxy : m_instancesProxy;
}

void HostView::setViewMode(int mode)
{
    // Only 0 and 1 are modes; other values, and the current mode, change nothing.
    if (mode != 0 && mode != 1)
        return;
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    // setModel gives the view a new selection model, so the previous selection is not carried
    // over.
    setModel(currentProxy());
    setItemsExpandable(mode == 1);
    setRootIsDecorated(mode == 1);
    // The header has new sections for the new model, so widths and fixed sizes are set again.
    applyColumnSizes();
}

void HostView::applyColumnDelegates()
{
    // A key's position in this list is its index into m_delegates.
    static const QStringList keys = {"_builtin_cpuusage", "_builtin_memusage", "_builtin_progress",
                                     "_builtin_average_disks_usage", "_builtin_affinity_mask"};
    for (int i = 0; i < m_columns.size(); ++i) {
        const int which = keys.indexOf(m_columns.at(i)->content());
        // Columns whose key is not listed get no delegate, which clears any delegate an earlier
        // layout left at that position.
        setItemDelegateForColumn(i, which < 0 ? nullptr : m_delegates.at(which));
    }
}

void HostView::applyColumnSizes()
{
    // The four flag columns are fixed at 25 pixels, whatever size is stored for them.
    static const QStringList fixedKeys = {"_builtin_service", "_builtin_templateexclusion",
                                          "_builtin_jobsexclusion", "_builtin_realtimelog"};
    // The loop is also bounded by the header, which may have fewer sections than the list.
    for (int i = 0; i < m_columns.size() && i < header()->count(); ++i) {
        header()->resizeSection(i, m_columns.at(i)->size());
        if (fixedKeys.contains(m_columns.at(i)->content())) {
            header()->setSectionResizeMode(i, QHeaderView::Fixed);
            header()->resizeSection(i, 25);
        } else {
            header()->setSectionResizeMode(i, QHeaderView::Interactive);
        }
    }
}

QModelIndexList HostView::selectedSourceRows() const
{
    QModelIndexList rows;
    if (!selectionModel())
        return rows;
    // selectedRows(0) gives one index per fully selected row, mapped through the proxy now shown.
    for (const QModelIndex &index : selectionModel()->selectedRows(0))
        rows.append(currentProxy()->mapToSource(index));
    return rows;
}

HostView::RowTarget HostView::targetOf(const QModelIndex &source) const
{
    // A host row takes its first instance (or none) and its own address, name and platform; an
    // instance row takes itself and its host's; any other row gives an empty target.
    RowTarget target;
    if (host *machine = hostsBaseModel::hostAt(source)) {
        target.machine = machine;
        target.node = machine->instances().isEmpty() ? nullptr : machine->instances().first();
        target.ip = machine->getHostIP();
        target.name = machine->getHostName();
        target.platform = machine->getPlatform();
    } else if (instance *node = instancesBaseModel::instanceAt(source)) {
        target.node = node;
        target.ip = QString::fromUtf8(node->getHostIP());
        target.name = QString::fromUtf8(node->getHostName());
        target.platform = node->getHostPlatform();
    }
    return target;
}

void HostView::selectedHosts(QStringList *addresses, QList<int> *platforms) const
{
    for (const QModelIndex &source : selectedSourceRows()) {
        const RowTarget target = targetOf(source);
        // Each address appears once, in selection order; rows without an address are skipped, and
        // platforms stays parallel to addresses.
        if (target.ip.isEmpty() || addresses->contains(target.ip))
            continue;
        addresses->append(target.ip);
        platforms->append(target.platform);
    }
}

QList<int> HostView::selectedNodeIds(SelectionFilter filter) const
{
    QList<int> ids;
    QSet<QByteArray> hostsMet;
    // Each id appears once. With OnePerHost the first accepted node of an address wins: selecting
    // a host with nodes 5 and 6, and then node 6 alone, gives [5].
    auto consider = [&](const instance *node) {
        if (!passesFilter(node, filter) || ids.contains(node->getNodeId()))
            return;
        if (filter == SelectionFilter::OnePerHost && hostsMet.contains(node->getHostIP()))
            return;
        ids.append(node->getNodeId());
        // The address is recorded under every filter, but only OnePerHost reads it.
        hostsMet.insert(node->getHostIP());
    };
    for (const QModelIndex &source : selectedSourceRows()) {
        if (host *machine = hostsBaseModel::hostAt(source)) {
            // The realtime log filters take instance rows only, so a host row adds none of its
            // nodes.
            if (filter == SelectionFilter::RealtimeLogOn || filter == SelectionFilter::RealtimeLogOff)
                continue;
            for (const instance *node : machine->instances())
                consider(node);
        } else if (const instance *node = instancesBaseModel::instanceAt(source)) {
            consider(node);
        }
    }
    return ids;
}

void HostView::selectInstance(int nodeId)
{
    // Unknown ids, and rows the filters hide (which map to an invalid index), select nothing.
    if (!m_model->hasInstance(nodeId))
        return;
    const QModelIndex source = m_viewMode == 1 ? m_model->hostsModel()->indexOfInstance(nodeId)
                                               : m_model->indexOfInstance(nodeId);
    const QModelIndex index = currentProxy()->mapFromSource(source);
    if (!index.isValid())
        return;
    // The row is added to the selection rather than replacing it, and becomes current.
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Current
                                        | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void HostView::selectJobInstances(const QByteArray &jobName)
{
    // An empty name would match every node whose job name is empty, so it selects nothing.
    if (jobName.isEmpty())
        return;
    for (instance *node : m_model->instances()) {
        if (node->getCurrentJobName() != jobName)
            continue;
        const QModelIndex source = m_viewMode == 1
                                       ? m_model->hostsModel()->indexOfInstance(node->getNodeId())
                                       : m_model->indexOfInstance(node->getNodeId());
        const QModelIndex index = currentProxy()->mapFromSource(source);
        // Rows hidden by the filters are skipped; the selection grows but the view does not
        // scroll.
        if (index.isValid())
            selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

bool HostView::sendIds(int code, SelectionFilter filter, const QByteArray &head, bool asList,
                       const QByteArray &tail)
{
    // Returns false and sends nothing when no selected node passes the filter.
    const QList<int> ids = selectedNodeIds(filter);
    if (ids.isEmpty())
        return false;
    // For example, head "3\n", ids [5, 7], asList and tail "\n" send "3\n5,7,\n"; without asList
    // the ids go one per line.
    m_session->sendRequest(code, head + (asList ? idCommas(ids) : idLines(ids)) + tail);
    return true;
}

void HostView::systemEvent(int event, SelectionFilter filter, const QString &question)
{
    // The right and the confirmation are checked before any ids are gathered.
    if (!m_session->hasRight(Rights::SendNodeSystemEvents))
        return;
    if (!m_prompts->confirm(this, question))
        return;
    // The selection may have changed while the question was open.
    sendIds(MessageCode::HostPowerEvent, filter, QByteArray::number(event) + '\n', true);
}

namespace {

// The node settings actions handed to the console, by what each sends:
// the first selected host, every selected host, nothing, or the platform of
// a clipboard to inspect.
enum class SettingsTarget { FirstHost, EveryHost, Nothing, Clipboard };
// One settings action: its key, what it sends, and, for Clipboard, the platform to inspect (0
// otherwise).
struct SettingsRequest
{
    const char *key;
    SettingsTarget target;
    int platform;
};
// Each key here is also added to actionTable, and settingsKeys lists them in this order.
const SettingsRequest settingsRequests[] = {
    {"hostConfigure", SettingsTarget::FirstHost, 0},
    {"hostCopyConfiguration", SettingsTarget::FirstHost, 0},
    {"hostCreateConfigPreset", SettingsTarget::FirstHost, 0},
    {"hostPasteConfiguration", SettingsTarget::EveryHost, 0},
    {"hostManagePresets", SettingsTarget::Nothing, 0},
    {"hostInspectWin", SettingsTarget::Clipboard, Platform::Windows},
    {"hostInspectLinux", SettingsTarget::Clipboard, Platform::Linux},
    {"hostInspectMac", SettingsTarget::Clipboard, Platform::MacOSX},
};

} // namespace

QStringList HostView::settingsKeys()
{
    QStringList keys;
    for (const SettingsRequest &request : settingsRequests)
        keys << QLatin1String(request.key);
    return keys;
}

// A node action found by key in the view's one table (HostView::actionTable):
// it runs on the selected rows while connected, except the purge keys,
// which ask for nothing.
struct HostView::Action
{
    // rows holds the selected source rows and is never empty for actions that need a selection;
    // the purge actions get an empty list.
    std::function<void(HostView &, const QModelIndexList &rows)> run;
    bool needsSelection = true;
};

const QHash<QString, HostView::Action> &HostView::actionTable()
{
    // Built on first use and shared by every view.
    static const QHash<QString, Action> table = [] {
        QHash<QString, Action> actions;
        auto add = [&actions](const char *key,
                              std::function<void(HostView &, const QModelIndexList &)> run) {
            // A key added twice trips the assertion in debug builds; in release builds the later
            // insert replaces the earlier one.
            Q_ASSERT_X(!actions.contains(QLatin1String(key)), key, "an action key twice");
            // Every action added through add needs a selection; the purge keys below are inserted
            // directly without one.
            actions.insert(QLatin1String(key), Action{std::move(run), true});
        };

        struct StateRequest {
            const char *key;
            unsigned long long right;
            SelectionFilter filter;
            int code;
            int priority; // 0: id lines
        };
        // Priority 0 sends plain id lines; 1 to 4 send a comma list and then the level, so
        // hostPriorityHigh on ids 5 and 7 sends "5,7,\n3\n".
        static const StateRequest stateRequests[] = {
            {"hostRefresh", 0, SelectionFilter::All, MessageCode::InstanceRefresh, 0},
            {"hostPause", Rights::ChangeNodeStatus, SelectionFilter::NotPaused, MessageCode::InstancePause, 0},
            {"hostResume", Rights::ChangeNodeStatus, SelectionFilter::Resumable, MessageCode::InstanceResume, 0},
            {"hostKillAndGo", Rights::ManageNodeProcesses, SelectionFilter::Working, MessageCode::InstanceKillAndGoOn, 0},
            {"hostKillAndRedo", Rights::ManageNodeProcesses, SelectionFilter::Working, MessageCode::InstanceKillAndRedo, 0},
            {"hostKillAndPause", Rights::ManageNodeProcesses, SelectionFilter::NotPaused, MessageCode::InstanceKillAndPause, 0},
            {"hostPriorityIdle", Rights::ManageNodeProcesses, SelectionFilter::All, MessageCode::InstanceProcessPriority, 1},
            {"hostPriorityNormal", Rights::ManageNodeProcesses, SelectionFilter::All, MessageCode::InstanceProcessPriority, 2},
            {"hostPriorityHigh", Rights::ManageNodeProcesses, SelectionFilter::All, MessageCode::InstanceProcessPriority, 3},
            {"hostPriorityRealtime", Rights::ManageNodeProcesses, SelectionFilter::All, MessageCode::InstanceProcessPriority, 4},
        };
        for (const StateRequest &request : stateRequests) {
            add(request.key, [request](HostView &view, const QModelIndexList &) {
                // A right of 0 needs no right; only hostRefresh uses it.
                if (request.right && !view.m_session->hasRight(request.right))
                    return;
                if (request.priority)
                    view.sendIds(request.code, request.filter, {}, true,
                                 "\n" + QByteArray::number(request.priority) + '\n');
                else
                    view.sendIds(request.code, request.filter);
            });
        }

        struct SystemEvent {
            const char *key;
            int event;
            SelectionFilter filter;
            const char *question;
        };
        // The event number is the first line of the request; Wakeup is the only event also sent to
        // offline nodes, and the others skip them.
        static const SystemEvent events[] = {
            {"hostShutdownHost", 0, SelectionFilter::NotOffline,
             QT_TR_NOOP("Are you sure you want to send a shutdown event to the selected host(s) ?")},
            {"hostSuspend", 1, SelectionFilter::NotOffline,
             QT_TR_NOOP("Are you sure you want to put to sleep the selected host(s) ?")},
            {"hostIbernate", 2, SelectionFilter::NotOffline,
             QT_TR_NOOP("Are you sure you want to hibernate the selected host(s) ?")},
            {"hostRestartHost", 3, SelectionFilter::NotOffline,
             QT_TR_NOOP("Are you sure you want to send a restart event to the selected host(s) ?")},
            {"hostForceLogout", 4, SelectionFilter::NotOffline,
             QT_TR_NOOP("Are you sure you want to force a logout on the selected host(s) ?")},
            {"hostWakeup", 5, SelectionFilter::All,
             QT_TR_NOOP("Are you sure you want to send a Wakeup event to the selected host(s) ?")},
        };
        for (const SystemEvent &event : events) {
            add(event.key, [event](HostView &view, const QModelIndexList &) {
                // The question is translated when the action runs; QT_TR_NOOP only marks it.
                view.systemEvent(event.event, event.filter, tr(event.question));
            });
        }

        add("hostRemoveInstance", [](HostView &view, const QModelIndexList &) {
            if (!view.m_session->hasRight(Rights::ConfigureDispatcher))
                return;
            if (!view.m_prompts->confirm(&view, tr("Are you sure you want to remove the registered "
                                                   "hosts from the Dispatcher permanently ?")))
                return;
            // Only the offline nodes of the selection are removed.
            view.sendIds(MessageCode::InstanceRemove, SelectionFilter::Offline);
        });
        add("hostSoftRestart", [](HostView &view, const QModelIndexList &) {
            if (!view.m_session->hasRight(Rights::SoftRestartNode))
                return;
            // Checked before the question, so nothing is asked when no node would be sent.
            if (view.selectedNodeIds(SelectionFilter::OnePerHost).isEmpty())
                return;
            // The question is asked only when the askConfirm preference is set.
            if (view.m_prefs.askConfirm
                && !view.m_prompts->confirm(&view, tr("Are you sure you want to soft-restart the "
                                                      "selected instances ?")))
                return;
            view.sendIds(MessageCode::InstanceSoftRestart, SelectionFilter::OnePerHost, {}, true,
                         "\n");
        });
        add("hostChangeNotes", [](HostView &view, const QModelIndexList &rows) {
            view.notesAction(rows);
        });
        add("hostRealtimeLogEnableAndOpen", [](HostView &view, const QModelIndexList &) {
            view.realtimeLogEnableAndOpen();
        });
        add("hostRealtimeLogEnable", [](HostView &view, const QModelIndexList &) {
            if (!view.m_session->hasRight(Rights::ManageNodeLogs))
                return;
            // Only nodes whose log is off are sent, as a comma list ending in a newline.
            view.sendIds(MessageCode::InstanceRealtimeLogOn, SelectionFilter::RealtimeLogOff, {},
                         true, "\n");
        });
        add("hostRealtimeLogDisable", [](HostView &view, const QModelIndexList &) {
            if (!view.m_session->hasRight(Rights::ManageNodeLogs))
                return;
            const QList<int> ids = view.selectedNodeIds(SelectionFilter::RealtimeLogOn);
            // Each node's deallocLogView runs before the request goes out.
            for (int id : ids)
                if (instance *node = view.m_model->getInstance(id))
                    node->deallocLogView();
            // Sent directly because the ids are already gathered; there is no request when no node
            // had its log on.
            if (!ids.isEmpty())
                view.m_session->sendRequest(MessageCode::InstanceRealtimeLogOff, idCommas(ids) + '\n');
        });
        add("hostRealtimeLogView", [](HostView &view, const QModelIndexList &) {
            // Only nodes whose log is on open a window.
            for (int id : view.selectedNodeIds(SelectionFilter::RealtimeLogOn))
                if (instance *node = view.m_model->getInstance(id))
                    node->openRealtimeLogView();
        });
        for (const SettingsRequest &request : settingsRequests) {
            // Key, target and platform are copied into the closure, which outlives this loop.
            const QString key = QLatin1String(request.key);
            const SettingsTarget target = request.target;
            const int platform = request.platform;
            add(request.key, [key, target, platform](HostView &view, const QModelIndexList &) {
                if (target == SettingsTarget::Nothing) {
                    // Managing presets needs no host, so it is requested with no addresses.
                    emit view.hostSettingsRequested(key, {}, {});
                } else if (target == SettingsTarget::Clipboard) {
                    if (!view.m_session->hasRight(Rights::ChangeNodeConfiguration))
                        return;
                    // clipboardFilled is optional; when it is set and reports nothing for the
                    // platform, nothing is requested.
                    if (view.m_links.clipboardFilled && !view.m_links.clipboardFilled(platform))
                        return;
                    emit view.hostSettingsRequested(key, {}, {platform});
                } else {
                    // Sends the first host or every host, according to the table's target.
                    view.settingsAction(key, target == SettingsTarget::EveryHost);
                }
            });
        }
        // hostsActions returns on an empty selection before running any action added with add, so
        // rows.first() exists here.
        add("hostDetails", [](HostView &view, const QModelIndexList &rows) {
            // A host row stands for its first instance.
            const RowTarget target = view.targetOf(rows.first());
            if (!target.node)
                return;
            // The details dialog lives on the stack and is shown through the prompts object.
            InstanceDetails details(target.node);
            view.m_prompts->show(&details);
        });
        add("hostRemoteControl", [](HostView &view, const QModelIndexList &rows) {
            // Only the first selected row is controlled.
            view.remoteControl(view.targetOf(rows.first()));
        });
        add("hostSupportedTemplates", [](HostView &view, const QModelIndexList &rows) {
            const RowTarget target = view.targetOf(rows.first());
            const QString uids =
                target.node ? QString::fromUtf8(target.node->getSupportedTemplates()) : QString();
            // With no supported templates, no window opens.
            if (uids.isEmpty())
                return;
            if (!view.m_links.showSupportedTemplates) {
                qCWarning(lcNodes, "nodes view: no window for a node's supported templates");
                return;
            }
            view.m_links.showSupportedTemplates(
                &view, uids, tr("Supported templates on node %1(%2)").arg(target.name, target.ip));
        });
        // Each alarm key accepts its kind on the first selected row only.
        const QPair<const char *, int> alarms[] = {{"hostAcceptCpuAlarm", instanceAlarms::Cpu},
                                                    {"hostAcceptRamAlarm", instanceAlarms::Ram},
                                                    {"hostAcceptDisksAlarm", instanceAlarms::Disk}};
        for (const auto &alarm : alarms) {
            const auto kind = instanceAlarms::Kind(alarm.second);
            add(alarm.first, [kind](HostView &view, const QModelIndexList &rows) {
                view.acceptAlarm(rows.first(), kind);
            });
        }

        // Remote logs and the farmhand service (HostViewRemote.cpp).
        add("hostProcessesLogs", [](HostView &view, const QModelIndexList &) { view.openLogs(); });
        add("hostQueryService", [](HostView &view, const QModelIndexList &) { view.queryServices(); });
        const QPair<const char *, NodeServiceCalls::Action> services[] = {
            {"hostStartService", NodeServiceCalls::Action::Start},
            {"hostStopService", NodeServiceCalls::Action::Stop},
            {"hostRestartService", NodeServiceCalls::Action::Restart}};
        for (const auto &service : services) {
            // call is copied into each closure.
            const NodeServiceCalls::Action call = service.second;
            add(service.first, [call](HostView &view, const QModelIndexList &) {
                view.serviceAction(call);
            });
        }

        // The keys that empty the exclusion lists whole.
        actions.insert(QStringLiteral("purgeJobs"),
                       Action{[](HostView &view, const QModelIndexList &) {
                                  // A null action makes purge send the target -1 for the selected
                                  // nodes.
                                  view.jobsPurgeActions(nullptr);
                              },
                              false});
        actions.insert(QStringLiteral("purgeTemplates"),
                       Action{[](HostView &view, const QModelIndexList &) {
                                  view.templatesPurgeActions(nullptr);
                              },
                              false});
        return actions;
    }();
    return table;
}

bool HostView::handlesKey(const QString &key)
{
    // True for every key of the table, including the purge keys that need no selection.
    return actionTable().contains(key);
}

void HostView::hostsActions(const QString &key)
{
    // An unknown key gives null, and nothing runs.
    const Action *action = ActionKeys::find(actionTable(), key, lcNodes, "nodes view");
    if (!action)
        return;
    QModelIndexList rows;
    if (action->needsSelection) {
        rows = selectedSourceRows();
        // Actions that need a selection do nothing on an empty one or while the session is
        // offline; the purge actions make both checks themselves in purge.
        if (rows.isEmpty() || !m_session->isOnline())
            return;
    }
    // The guard lives until the action returns, around everything it sends.
    const ModalSendGuard guard(*m_session);
    action->run(*this, rows);
}

void HostView::notesAction(const QModelIndexList &rows)
{
    if (!m_session->hasRight(Rights::SetNodeNotes))
        return;
    // The first selected row's notes prefill the editor; a host row reads its first instance's
    // notes.
    const RowTarget first = targetOf(rows.first());
    QString notes = first.node ? QString::fromUtf8(first.node->getNotes()) : QString();
    const QList<int> ids = selectedNodeIds(SelectionFilter::All);
    if (ids.isEmpty())
        return;
    if (!m_prompts->getText(this, tr("Instance's notes:"), notes))
        return;
    // One request per node, all with the same text: the id line and then the UTF-8 notes line, for
    // example "5\nrack A\n".
    for (int id : ids)
        m_session->sendRequest(MessageCode::InstanceNotes, QByteArray::number(id) + '\n' + notes.toUtf8() + '\n');
}

void HostView::realtimeLogEnableAndOpen()
{
    if (!m_session->hasRight(Rights::ManageNodeLogs))
        return;
    // Nodes whose log is off request a window and are switched on in one comma list; nodes already
    // logging open their window now.
    QList<int> toEnable;
    for (int id : selectedNodeIds(SelectionFilter::All)) {
        instance *node = m_model->getInstance(id);
        if (!node)
            continue;
        if (!node->getRealtimeLogEnabled()) {
            toEnable.append(id);
            node->requestRealtimeLogView();
        } else {
            node->openRealtimeLogView();
        }
    }
    if (!toEnable.isEmpty())
        m_session->sendRequest(MessageCode::InstanceRealtimeLogOn, idCommas(toEnable) + '\n');
}

void HostView::settingsAction(const QString &key, bool everyHost)
{
    if (!m_session->hasRight(Rights::ChangeNodeConfiguration))
        return;
    QStringList addresses;
    QList<int> platforms;
    selectedHosts(&addresses, &platforms);
    if (addresses.isEmpty())
        return;
    // Configure, copy and create-preset use only the first selected host.
    if (!everyHost) {
        addresses = addresses.mid(0, 1);
        platforms = platforms.mid(0, 1);
    }
    emit hostSettingsRequested(key, addresses, platforms);
}

void HostView::acceptAlarm(const QModelIndex &row, instanceAlarms::Kind kind)
{
    // Only an instance row: a host row stands for no single alarm.
    instance *node = instancesBaseModel::instanceAt(row);
    if (!node)
        return;
    // The state is copied, marked accepted for the one kind, and written back; any kind other than
    // Cpu or Ram counts as Disk.
    instanceAlarmState state = node->getAlarmState();
    if (kind == instanceAlarms::Cpu)
        state.setCpuAccepted(true);
    else if (kind == instanceAlarms::Ram)
        state.setRamAccepted(true);
    else
        state.setDiskAccepted(true);
    node->setAlarmState(state);
    // Also recorded in the model's alarm list, when the model has one.
    if (m_model->alarms())
        m_model->alarms()->addAccepted(kind, node->getNodeId());
}

void HostView::remoteControl(const RowTarget &target)
{
    if (!target.machine && !target.node)
        return;
    // The Linux settings serve any platform other than 1 and 4; platform 4 keeps the Unix default
    // program for the failure message.
    QString program = m_prefs.linuxExec, pattern = m_prefs.linuxArgs;
    QString defaultProgram = QLatin1String(RemoteControlDefaults::UnixProgram);
    if (target.platform == 1) {
        program = m_prefs.winExec;
        pattern = m_prefs.winArgs;
        defaultProgram = QLatin1String(RemoteControlDefaults::WindowsProgram);
    } else if (target.platform == 4) {
        program = m_prefs.macExec;
        pattern = m_prefs.macArgs;
    }
    // Nothing happens without both a program and an argument pattern for the platform.
    if (program.isEmpty() || pattern.isEmpty())
        return;
    const QString failure = tr("Cannot launch executable %1 to remote control host %2").arg(program, target.ip);
    // The address comes from the network: only a real address goes on the
    // command line.
    QHostAddress address;
    // An address that does not parse stops the launch and shows the failure message.
    if (!address.setAddress(target.ip)) {
        m_prompts->critical(this, failure);
        return;
    }
    // So does the name; one that starts with a dash would be read as an
    // option ("-oProxyCommand=..." runs a command), and no host's does.
    if (target.name.startsWith(QLatin1Char('-')) && pattern.contains(QLatin1String("%HOSTNAME%"))) {
        m_prompts->critical(this, failure);
        return;
    }
    // Split first, so that a host name cannot add arguments of its own.
    const QStringList arguments = RService::fillPlaceholders(
        pattern.split(QLatin1Char(' '), Qt::SkipEmptyParts),
        {{QStringLiteral("%IP%"), address.toString()},
         {QStringLiteral("%HOSTNAME%"), target.name},
         {QStringLiteral("%USER%"), m_prefs.login}},
        RService::PlaceholderPlaces::Everywhere);
    // For example, the pattern "-h %IP% -u %USER%" splits into four arguments and each placeholder
    // fills its own argument, so a name with spaces stays one argument; %IP% takes the parsed
    // address's own text.
    if (!m_prompts->startDetached(program, arguments)) {
        qCWarning(lcNodes) << "remote control program" << program << "did not start";
        m_prompts->critical(this, failure + QLatin1Char('\n')
                                      + tr("The program is set in Preferences > Remote Control; the "
                                           "default, %1, comes with the package %2.")
                                            .arg(defaultProgram, RemoteControlDefaults::packageOf(defaultProgram)));
    }
}

void HostView::purge(QObject *action, int code)
{
    // Reached by keys too: the right and the link are checked here.
    if (selectedSourceRows().isEmpty() || !m_session->isOnline()
        || !m_session->hasRight(Rights::ManageNodeExclusions))
        return;
    // Keys pass a null action and purge with target -1; a QAction sends its data as the target;
    // any other sender sends nothing.
    QByteArray target = "-1";
    if (auto *entry = qobject_cast<QAction *>(action))
        target = entry->data().toString().toUtf8();
    else if (action)
        return;
    // For example, target -1 and ids 5 and 7 send "-1\n5,7,\n".
    sendIds(code, SelectionFilter::All, target + '\n', true, "\n");
}

void HostView::jobsPurgeActions(QObject *action)
{
    purge(action, MessageCode::PurgeJobsOnInstances);
}

void HostView::templatesPurgeActions(QObject *action)
{
    purge(action, MessageCode::PurgeTemplates);
}

// Delete alone removes offline instances, and every other binding needs Control; each command must
// be a key of actionTable, which hostsActions looks up on release.
const QList<ViewKey> &HostView::keys()
{
    // Each row: the key's rule, then its menu entry's.
    static const QList<ViewKey> table = {
        {Qt::Key_B, Qt::ControlModifier, "hostRefresh", Anyone, SomeOnline},
        {Qt::Key_P, Qt::ControlModifier, "hostPause", Anyone, Pausable},
        {Qt::Key_R, Qt::ControlModifier, "hostResume", Anyone, Resumable},
        {Qt::Key_C, Qt::ControlModifier, "hostKillAndGo", Anyone, Killable},
        {Qt::Key_D, Qt::ControlModifier, "hostKillAndRedo", Anyone, Killable},
        {Qt::Key_E, Qt::ControlModifier, "hostKillAndPause", Anyone, Killable},
        {Qt::Key_1, Qt::ControlModifier, "hostPriorityIdle", Anyone, ProcessPriority},
        {Qt::Key_2, Qt::ControlModifier, "hostPriorityNormal", Anyone, ProcessPriority},
        {Qt::Key_3, Qt::ControlModifier, "hostPriorityHigh", Anyone, ProcessPriority},
        {Qt::Key_4, Qt::ControlModifier, "hostPriorityRealtime", Anyone, ProcessPriority},
        {Qt::Key_F, Qt::ControlModifier, "hostChangeNotes", Anyone, Notes},
        {Qt::Key_G, Qt::ControlModifier, "hostRealtimeLogEnableAndOpen", Anyone, NodeLogs},
        {Qt::Key_H, Qt::ControlModifier, "hostRealtimeLogEnable", Anyone, NodeLogs},
        {Qt::Key_I, Qt::ControlModifier, "hostRealtimeLogDisable", Anyone, NodeLogs},
        {Qt::Key_K, Qt::ControlModifier, "hostRealtimeLogView", Anyone, OwnMenu},
        {Qt::Key_J, Qt::ControlModifier, "hostProcessesLogs", Anyone, SingleNode},
        {Qt::Key_L, Qt::ControlModifier, "hostSupportedTemplates", Anyone, SingleOnline},
        {Qt::Key_M, Qt::ControlModifier, "hostSoftRestart", Anyone, SoftRestart},
        {Qt::Key_O, Qt::ControlModifier, "hostConfigure", Anyone, Configuration},
        {Qt::Key_U, Qt::ControlModifier, "hostInspectWin", Anyone, PasteWindows},
        {Qt::Key_T, Qt::ControlModifier, "hostInspectMac", Anyone, PasteMac},
        {Qt::Key_V, Qt::ControlModifier, "hostInspectLinux", Anyone, PasteLinux},
        {Qt::Key_Q, Qt::ControlModifier, "hostCopyConfiguration", Anyone, Configuration},
        {Qt::Key_S, Qt::ControlModifier, "hostPasteConfiguration", Anyone, Configuration},
        {Qt::Key_5, Qt::ControlModifier, "hostStartService", Anyone, SystemEvents},
        {Qt::Key_6, Qt::ControlModifier, "hostStopService", Anyone, SystemEvents},
        {Qt::Key_7, Qt::ControlModifier, "hostRestartService", Anyone, SystemEvents},
        {Qt::Key_8, Qt::ControlModifier, "hostQueryService", Anyone, OwnMenu},
        {Qt::Key_9, Qt::ControlModifier, "hostRestartHost", Anyone, SystemEvents},
        {Qt::Key_0, Qt::ControlModifier, "hostShutdownHost", Anyone, SystemEvents},
        {Qt::Key_Greater, Qt::ControlModifier, "hostSuspend", Anyone, SystemEvents},
        {Qt::Key_Less, Qt::ControlModifier, "hostIbernate", Anyone, SystemEvents},
        {Qt::Key_Comma, Qt::ControlModifier, "hostForceLogout", Anyone, SystemEvents},
        {Qt::Key_W, Qt::ControlModifier, "hostWakeup", Anyone, SystemEvents},
        {Qt::Key_N, Qt::ControlModifier, "hostRemoteControl", Anyone, SingleNode},
        {Qt::Key_Minus, Qt::ControlModifier, "purgeJobs", Anyone, OwnMenu},
        {Qt::Key_Period, Qt::ControlModifier, "purgeTemplates", Anyone, OwnMenu},
        {Qt::Key_Delete, Qt::NoModifier, "hostRemoveInstance", Anyone, RemovesOffline},
    };
    return table;
}

void HostView::keyPressEvent(QKeyEvent *event)
{
    // Modifiers are recorded at press so the release can be matched with them.
    m_pressedModifiers.pressed(event);
    // Navigation keeps working; the decision is set after the tree view's
    // own handling, which would otherwise reset it.
    QTreeView::keyPressEvent(event);
    // Accepted only when the key and modifiers are bound; the action itself runs on release.
    event->setAccepted(ViewKeys::find(keys(), event->key(), event->modifiers()) != nullptr);
}

void HostView::keyReleaseEvent(QKeyEvent *event)
{
    // Accepted first and ignored when unbound, so only bound keys stop at this view.
    event->accept();
    // Matched with the modifiers recorded at press, as returned when this key is released.
    const ViewKey *bound = ViewKeys::find(keys(), event->key(), m_pressedModifiers.released(event));
    if (bound)
        hostsActions(QLatin1String(bound->command));
    else
        event->ignore();
    QTreeView::keyReleaseEvent(event);
}

void HostView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, so the selection already holds the clicked row.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndexList rows = selectedSourceRows();
    if (rows.isEmpty())
        return;
    const instance *node = targetOf(rows.first()).node;
    if (!node)
        return;
    // Refresh, realtime log and notes are skipped for offline nodes; pause, logs and remote
    // control are not.
    const bool offline = node->getStatus() == NodeStatus::Offline;
    QString key;
    // Preferences 0 to 5 pick the action; other values do nothing.
    switch (m_prefs.doubleClickAction) {
    case 0: key = offline ? QString() : QStringLiteral("hostRefresh"); break;
    case 1:
        // A toggle: resumes a node that is paused or about to pause, and pauses any other.
        key = (node->getWillPause() || node->getStatus() == NodeStatus::Paused)
                  ? QStringLiteral("hostResume") : QStringLiteral("hostPause");
        break;
    case 2: key = QStringLiteral("hostProcessesLogs"); break;
    case 3: key = offline ? QString() : QStringLiteral("hostRealtimeLogEnableAndOpen"); break;
    case 4: key = offline ? QString() : QStringLiteral("hostChangeNotes"); break;
    case 5: key = QStringLiteral("hostRemoteControl"); break;
    default: break;
    }
    // Goes through hostsActions, so the online and selection checks apply, and the action covers
    // the whole selection, not only the clicked row.
    if (!key.isEmpty())
        hostsActions(key);
}
