// The render nodes in the console: nodes docks, host registration, node
// alarms, and the direct node connections with their settings exchanges.
#include "ConsoleNodes.h"

#include "Console.h"

#include <widgets/PageIconLoader.h>
#include "ConsoleTemplates.h"
#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"
#include "ConsoleMessages.h"
#include "ConsoleSubmission.h"
#include "QHFTCPSocket.h"

#include <core/ActionKeys.h>
#include <core/DispatcherSession.h>
#include <rnet/DispatcherMessageCodes.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <admin/poolsModel.h>
#include <nodecontrol/dialogs/clientPreferencesDialog.h>
#include <nodecontrol/hostSocket.h>
#include <nodecontrol/nodeSettingsActions.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instanceAlarms.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/NodesLog.h>
#include <nodesview/HostViewBar.h>
#include <nodesview/HostViewHolder.h>
#include <nodesview/registerHostsDialog.h>
#include <queue/JobViewHolder.h>
#include <queue/QueueServices.h>
#include <rtemplate/RManager.h>
#include <templates/scriptItem.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateItem.h>
#include <QSkinnedDockWidget.h>
#include <layouts/WorkspaceItem.h>
#include <rclientlib/RRepository.h>
#include <widgets/QSkinnedInputDialog.h>

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QSortFilterProxyModel>

namespace {

// Pairs each repository's id with its UTF-8 decoded name, in the accounts topic's order, for the
// settings dialog.
QList<nodeSettingsRepository> dialogRepositories(const Console *console)
{
    QList<nodeSettingsRepository> list;
    for (const RClientLib::RRepository *repository : console->link()->accounts().repositories())
        list.append({repository->getId(), QString::fromUtf8(repository->getName())});
    return list;
}

// The node settings pages' icons, from the skin's "ClientPrefs/" group.
PageIconLoader settingsPageIcons(const Console *console)
{
    return pageIconsOf(console->useResources(), QStringLiteral("ClientPrefs/"));
}

// Each host view gets its own copy of these preferences, so applyPreferences has to push a new
// copy after a change.
HostViewPreferences viewPreferences(const consolePreferences &prefs)
{
    HostViewPreferences view;
    view.askConfirm = prefs.askConfirm;
    view.doubleClickAction = prefs.hostViewDoubleClickAction;
    view.jobProgressViewMode = prefs.jobProgressViewMode;
    view.winExec = prefs.winExec;
    view.winArgs = prefs.winArgs;
    view.linuxExec = prefs.linuxExec;
    view.linuxArgs = prefs.linuxArgs;
    view.macExec = prefs.macExec;
    view.macArgs = prefs.macArgs;
    view.login = prefs.sshLogin;
    return view;
}

// Flattens a template item for the dialog; file filters and combo choices are filled only when the
// item's dynamic type is the file or combo subclass, and stay empty otherwise.
nodeSettingsTemplateItem nodesSettingsTemplateItem(const RTemplateEngine::RTemplateItem &item)
{
    nodeSettingsTemplateItem entry;
    entry.name = item.getName();
    entry.type = item.getType();
    entry.description = item.getDescription();
    entry.extendedDescription = item.getExtendedDescription();
    entry.defaultValue = item.getDefaultValue();
    entry.activable = item.getIsActivable();
    if (const auto *file = dynamic_cast<const RTemplateEngine::RTemplateItemFile *>(&item))
        entry.fileFilters = file->getFileFilters();
    if (const auto *combo = dynamic_cast<const RTemplateEngine::RTemplateItemCombo *>(&item))
        for (const RTemplateEngine::RTemplateItemComboItem &choice : combo->getItems())
            entry.choices.append({choice.getKey(), choice.getValue()});
    return entry;
}

// The templates that run on the platform, with the settings a node keeps
// for each.
QList<nodeSettingsTemplate> nodesSettingsTemplates(int platform)
{
    QList<nodeSettingsTemplate> list;
    // A null manager yields an empty list, so the dialog then shows no template pages.
    const RTemplateEngine::RManager *manager = RTemplateEngine::RManager::getUniqueClass(false);
    if (!manager)
        return list;
    // Codes other than 2 and 4 read section 1, e.g. 0 or 3 both give the platform-1 section.
    const int code = platform == 2 || platform == 4 ? platform : 1;
    // The next template is found through the current one's id, so Release is called only after
    // getNextTemplate; the loop ends when the manager returns null.
    for (RTemplateEngine::RTemplate *templ = manager->getFirstTemplate(); templ;) {
        const RTemplateEngine::RTemplatePlatform *section = templ->getPlatform(code);
        if (section && section->getPlatformEnabled()) {
            nodeSettingsTemplate entry;
            entry.id = templ->getID();
            entry.name = templ->getName();
            entry.enabledByDefault = section->getEnabledByDefault();
            for (const RTemplateEngine::RTemplateItem *item : section->getClientConfigurationItems())
                entry.items.append(nodesSettingsTemplateItem(*item));
            list.append(entry);
        }
        RTemplateEngine::RTemplate *next = manager->getNextTemplate(templ->getID());
        templ->Release();
        templ = next;
    }
    return list;
}

// The first job of the queue with that name, depth first; 0 when none.
int nodesJobIdOfName(const jobsBaseModel *model, const QModelIndex &parent, const QByteArray &name)
{
    // Recursion descends into a row's children right after the row itself, so a match under an
    // early row wins over a later top-level row.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (const job *item = jobsBaseModel::jobAt(index)) {
            if (item->getName() == name)
                return item->getJobId();
        }
        // A nonzero id from the subtree ends the search at once.
        if (const int id = nodesJobIdOfName(model, index, name))
            return id;
    }
    return 0;
}

} // namespace

// One instance per console: an existing direct child is reused, else a new one is made with the
// console as parent, which owns it.
ConsoleNodes *ConsoleNodes::of(Console *console)
{
    if (auto *hub = console->findChild<ConsoleNodes *>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new ConsoleNodes(console);
}

ConsoleNodes::ConsoleNodes(Console *console)
    : QObject(console)
    , m_console(console)
    , m_actions(new nodeSettingsActions(console->preferences().managementPort, this))
{
    // Registers this object as the context hostSocket calls back into (names, waits, prompts,
    // socketCreated); the destructor clears it only while it is still this one.
    hostSocket::setContext(this);
    // The loader is static and asks Console::resourcesInUse, so it captures nothing and is handed
    // to instance and host for their pictures.
    auto loadPicture = [](const QString &name) {
        QIcon icon;
        Console::loadIcon(Console::resourcesInUse(), icon, QStringLiteral("Instances/"), name);
        return icon;
    };
    instance::loadIcons(loadPicture);
    host::loadIcons(loadPicture);
    HostViewBar::loadIcons();
    // Wired now if the instances model already exists; createHolder wires the alarms when it
    // creates the model.
    wireAlarms();
    // The queue views' "Select into view".
    console->queueServices().selectJobInstances = [console](QWidget *content, int jobId) {
        // Does nothing when the content is not a host view or the job id is not in the jobs model.
        auto *holder = qobject_cast<HostViewHolder *>(content);
        const job *selected = console->jobsModel() ? console->jobsModel()->findJob(jobId) : nullptr;
        if (!holder || !selected)
            return;
        holder->clearSelection();
        // The instances are chosen by the job's name, after clearing the old selection.
        holder->selectJobInstances(selected->getName());
    };
}

ConsoleNodes::~ConsoleNodes()
{
    // Another context may have been registered since; only this object's own registration is
    // cleared.
    if (hostSocket::context() == this)
        hostSocket::setContext(nullptr);
    // The console's own members may be gone already (its children go last):
    // only what this object holds is given back.
    if (m_waitingSocket)
        m_waitingSocket->release();
}

// The lookup reads an existing socket's state for the address, passing port 0 and false, or
// reports NoConnection when getSocket returns none.
void ConsoleNodes::showConnectionStates(hostsBaseModel *hosts)
{
    hosts->setConnectionStateLookup([](const QString &ip) {
        const hostSocket *socket = hostSocket::getSocket(ip, 0, false);
        return socket ? int(socket->state()) : host::NoConnection;
    });
}

QWidget *ConsoleNodes::createHolder(QMap<QString, QString> *statusMap, QWidget *parent)
{
    // The instances model is created with the first host view; its hosts model then gets the
    // connection lookup and its alarms get wired.
    if (!m_console->instancesModel()) {
        m_console->setInstancesModel(new instancesBaseModel(m_console));
        showConnectionStates(m_console->instancesModel()->hostsModel());
        wireAlarms();
    }
    // Re-applied for each new holder so the alarms follow the current preferences.
    applyAlarmSettings();
    auto *holder = new HostViewHolder(m_console->instancesModel(), m_console->dispatcherSession(), parent);
    HostView *view = holder->view();
    // Before the restore, so that a stored pools filter finds its pools.
    view->setPoolsModel(m_console->poolsModelPtr());
    if (statusMap)
        holder->restoreState(statusMap);
    // Bit value 2 of the console's net filter drives the hosts bar, e.g. a filter of 3 turns it on
    // and 1 leaves it off.
    holder->getViewBar()->changeNetFilter((m_console->netFilter() & 2) != 0);
    holder->setUserRights(m_console->userRights());
    view->setPreferences(viewPreferences(m_console->preferences()));
    HostViewLinks links;
    // Each link looks its data up at call time, so a jobs, pools or instances model created or
    // replaced later is still found.
    links.clipboardFilled = [this](int platform) { return !clipboard(platform).isEmpty(); };
    links.presetNames = [this](int platform) { return consolePresets(platform).keys(); };
    links.templateName = &globalTemplateName;
    Console *console = m_console;
    links.jobName = [console](int id) {
        const job *item = console->jobsModel() ? console->jobsModel()->findJob(id) : nullptr;
        return item ? QString::fromUtf8(item->getName()) : QString();
    };
    links.jobIdOfName = [console](const QByteArray &name) {
        // An empty name or a missing jobs model gives 0, the same answer as no match.
        return name.isEmpty() || !console->jobsModel()
                   ? 0
                   : nodesJobIdOfName(console->jobsModel(), QModelIndex(), name);
    };
    links.poolNames = [console]() {
        QStringList names;
        const QAbstractItemModel *pools = console->sortedPools();
        // Names come from column 1 of the sorted pools model, in its row order; a null model gives
        // an empty list.
        for (int row = 0; pools && row < pools->rowCount(); ++row)
            names << pools->index(row, 1).data().toString();
        return names;
    };
    links.poolHolds = [console](const QString &pool, const QString &name, const QString &address) {
        // False when there is no pools model.
        return console->poolsModelPtr() && console->poolsModelPtr()->containsNode(pool, name, address);
    };
    links.queueViews = [console]() {
        QList<QPair<int, QString>> views;
        for (const WorkspaceItem *item : console->queueViews())
            views.append({item->id, item->name});
        return views;
    };
    links.buildScriptsMenu = [console](QMenu *menu, QSignalMapper *mapper) {
        console->buildScriptsMenu(menu, mapper, scriptItem::HostView);
    };
    links.launchScript = [console](QObject *script, QObject *launcher) {
        console->launchScriptFrom(scriptItem::HostView, script, launcher);
    };
    links.showSupportedTemplates = [console](QWidget *parent, const QString &uids,
                                             const QString &title) {
        console->showSupportedTemplates(parent, uids, title);
    };
    // Remote logs open with the arguments true, an empty string and false for every host.
    links.openLogs = [](host *machine) { machine->openRemoteLogs(true, QString(), false); };
    links.queueQuery = [console](host *machine) { console->queueServiceQuery(machine); };
    links.controlService = [console](host *machine, bool start, const QString &text, QObject *owner,
                                     HostViewLinks::ServiceDone done) {
        console->controlHostService(machine, start, text, owner, std::move(done));
    };
    links.updateServiceStatus = [console](const QString &address, int status) {
        console->updateServiceStatus(address, status);
    };
    view->setLinks(links);
    HostViewBar *bar = holder->getViewBar();
    // Filter changes go both ways: the console's signal sets the bar, and the bar's request goes
    // to the console.
    connect(m_console, &Console::HostsNetFilterChanged, bar, &HostViewBar::changeNetFilter);
    connect(bar, &HostViewBar::hostsNetFilterRequested, m_console, &Console::changeHostsNetFilter);
    connect(bar, &HostViewBar::hostsResyncRequested, m_console, [console] { console->resyncHosts(); });
    // The view's node-level requests come to this object, which checks the rights before acting.
    connect(view, &HostView::hostSettingsRequested, this, &ConsoleNodes::settingsRequested);
    connect(view, &HostView::presetApplyRequested, this, &ConsoleNodes::applyPreset);
    connect(view, &HostView::queueSelectionRequested, this, &ConsoleNodes::selectInQueueView);
    connect(view, &HostView::poolMembershipRequested, this, &ConsoleNodes::changePoolMembership);
    return holder;
}

void ConsoleNodes::saveHolderState(QWidget *content, QMap<QString, QString> *statusMap)
{
    if (auto *holder = qobject_cast<HostViewHolder *>(content))
        holder->saveState(statusMap);
}

// Returns silently when offline or without ConfigureDispatcher, the same test that greys the
// actRegisterHosts entry.
void ConsoleNodes::registerHosts()
{
    if (!m_console->isOnline() || !m_console->hasRight(RClientLib::Rights::ConfigureDispatcher))
        return;
    registerHostsDialog dialog(m_console->windowsAccess(), m_console);
    // Machines registered into an ended link would not be.
    m_console->link()->editorGate().guardSenders(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Sent only after acceptance, as one batch of the dialog's hosts.
    registerHostsDialog::sendRegistrations(m_console->dispatcherSession(), dialog.getHosts());
}

// Pushes the console's accepted ids into the model's alarms and forwards raise and clear signals
// to the console by kind; any kind other than Cpu or Ram goes to the disk handlers. With no model
// it returns before connecting anything.
void ConsoleNodes::wireAlarms()
{
    instanceAlarms *alarms = m_console->instancesModel() ? m_console->instancesModel()->alarms() : nullptr;
    if (!alarms)
        return;
    alarms->setAccepted(instanceAlarms::Cpu, m_console->acceptedAlarms().cpu);
    alarms->setAccepted(instanceAlarms::Ram, m_console->acceptedAlarms().ram);
    alarms->setAccepted(instanceAlarms::Disk, m_console->acceptedAlarms().disk);
    Console *console = m_console;
    connect(alarms, &instanceAlarms::alarmRaised, console, [console](int kind, int id) {
        if (kind == instanceAlarms::Cpu)
            console->raiseCpuAlarm(id);
        else if (kind == instanceAlarms::Ram)
            console->raiseRamAlarm(id);
        else
            console->raiseDiskAlarm(id);
    });
    connect(alarms, &instanceAlarms::alarmCleared, console, [console](int kind, int id) {
        if (kind == instanceAlarms::Cpu)
            console->clearCpuAlarm(id);
        else if (kind == instanceAlarms::Ram)
            console->clearRamAlarm(id);
        else
            console->clearDiskAlarm(id);
    });
    // Returns a reference into the console's accepted sets, so the remove and insert below change
    // the console's own data; kinds other than Cpu and Ram map to disk.
    auto acceptedSet = [console](int kind) -> QSet<int> & {
        return kind == instanceAlarms::Cpu   ? console->acceptedAlarms().cpu
               : kind == instanceAlarms::Ram ? console->acceptedAlarms().ram
                                             : console->acceptedAlarms().disk;
    };
    connect(alarms, &instanceAlarms::acceptedDropped, console,
            [acceptedSet](int kind, int id) { acceptedSet(kind).remove(id); });
    // Written at once, so an acceptance survives a console that does not
    // close cleanly.
    connect(alarms, &instanceAlarms::acceptedAdded, console, [console, acceptedSet](int kind, int id) {
        acceptedSet(kind).insert(id);
        const consolePreferences &p = console->preferences();
        // A copy: clearing the kinds whose persistence is off changes only what is written, not
        // the console's sets.
        AcceptedAlarms kept = console->acceptedAlarms();
        if (!p.cpuAlarmKeepPersistance)
            kept.cpu.clear();
        if (!p.ramAlarmKeepPersistance)
            kept.ram.clear();
        if (!p.diskAlarmKeepPersistance)
            kept.disk.clear();
        // A failure is told when the console closes and writes the file again.
        QString error;
        AlarmsFile::write(Console::userDataFile(QStringLiteral("Alarms.xml")), kept, &error);
    });
    applyAlarmSettings();
}

// Copies the alarm switches and thresholds from the preferences; runs from wireAlarms,
// createHolder and applyPreferences, and does nothing without a model.
void ConsoleNodes::applyAlarmSettings()
{
    instanceAlarms *alarms = m_console->instancesModel() ? m_console->instancesModel()->alarms() : nullptr;
    if (!alarms)
        return;
    const consolePreferences &p = m_console->preferences();
    alarmSettings settings;
    settings.enableCpuAlarm = p.enableCpuAlarm;
    settings.cpuAlarmPercent = p.cpuAlarmPercent;
    settings.cpuAlarmThresold = p.cpuAlarmThresold;
    settings.enableRamAlarm = p.enableRamAlarm;
    settings.enableSwapAlarm = p.enableSwapAlarm;
    settings.ramAlarmPercent = p.ramAlarmPercent;
    settings.ramSwapAlarmPercent = p.ramSwapAlarmPercent;
    settings.enableDiskAlarm = p.enableDiskAlarm;
    settings.diskAlarmPercent = p.diskAlarmPercent;
    alarms->setSettings(settings);
}

void ConsoleNodes::applyPreferences()
{
    applyAlarmSettings();
    // Every host view holder anywhere below the console gets a fresh copy of the view preferences.
    for (HostViewHolder *holder : m_console->findChildren<HostViewHolder *>())
        holder->view()->setPreferences(viewPreferences(m_console->preferences()));
}

// Platform 1 selects the Windows map, 4 the Mac map and any other value the Linux one; it is a
// reference, so assigning to it replaces the console's map.
QMap<QString, QByteArray> &ConsoleNodes::consolePresets(int platform) const
{
    return platform == 1   ? m_console->windowsConfigPresets()
           : platform == 4 ? m_console->macConfigPresets()
                           : m_console->linuxConfigPresets();
}

QByteArray ConsoleNodes::clipboard(int platform) const
{
    // The clipboard is kept per platform by the settings actions object; an empty array means
    // nothing was copied.
    return m_actions->clipboard(platform);
}

// ---- Node settings exchanges

const QHash<QString, ConsoleNodes::SettingsHandler> &ConsoleNodes::settingsTable()
{
    // Built once on first use; each handler takes the ConsoleNodes as an argument, so the shared
    // table holds no instance pointer.
    static const QHash<QString, SettingsHandler> table = [] {
        QHash<QString, SettingsHandler> handlers;
        handlers.insert(QStringLiteral("hostManagePresets"),
                        [](ConsoleNodes &nodes, const QStringList &, const QList<int> &) {
                            ConsoleSubmission::manageConfigPresets(*nodes.m_console, nodes.m_console);
                        });
        // The three inspect keys share one handler; the platform is the first element of
        // platforms, 0 when the list is empty.
        for (const char *key : {"hostInspectWin", "hostInspectLinux", "hostInspectMac"})
            handlers.insert(QLatin1String(key), [](ConsoleNodes &nodes, const QStringList &,
                                                   const QList<int> &platforms) {
                if (nodes.mayConfigure())
                    nodes.inspectClipboard(platforms.value(0));
            });
        handlers.insert(QStringLiteral("hostPasteConfiguration"),
                        [](ConsoleNodes &nodes, const QStringList &addresses,
                           const QList<int> &platforms) {
                            // Each address is paired with the platform at the same index; a
                            // missing platform becomes 0.
                            if (!nodes.mayConfigure() || addresses.isEmpty())
                                return;
                            QList<nodeSettingsActions::Target> targets;
                            for (int i = 0; i < addresses.size(); ++i)
                                targets.append({addresses.at(i), platforms.value(i)});
                            nodes.m_actions->pasteClipboard(targets);
                        });
        handlers.insert(QStringLiteral("hostConfigure"), [](ConsoleNodes &nodes,
                                                            const QStringList &addresses,
                                                            const QList<int> &) {
            // Only the first address is configured, through firstHostSocket's right and port
            // checks.
            if (hostSocket *socket = nodes.firstHostSocket(addresses))
                nodes.configureHost(socket);
        });
        handlers.insert(QStringLiteral("hostCopyConfiguration"),
                        [](ConsoleNodes &nodes, const QStringList &addresses, const QList<int> &) {
                            if (hostSocket *socket = nodes.firstHostSocket(addresses)) {
                                // This acquire is given back by releasedSender when the socket's
                                // answer arrives.
                                socket->acquire();
                                socket->copyPreferences();
                            }
                        });
        handlers.insert(QStringLiteral("hostCreateConfigPreset"),
                        [](ConsoleNodes &nodes, const QStringList &addresses, const QList<int> &) {
                            if (hostSocket *socket = nodes.firstHostSocket(addresses)) {
                                socket->acquire();
                                socket->newPresetPreferences();
                            }
                        });
        return handlers;
    }();
    return table;
}

bool ConsoleNodes::handlesSettingsKey(const QString &key)
{
    // Lets callers tell a node settings key from other action keys before calling
    // settingsRequested.
    return settingsTable().contains(key);
}

void ConsoleNodes::settingsRequested(const QString &key, const QStringList &addresses,
                                     const QList<int> &platforms)
{
    // A key missing from the table gives a null handler, and then nothing runs.
    if (const SettingsHandler *handler =
            ActionKeys::find(settingsTable(), key, lcNodes, "node settings"))
        (*handler)(*this, addresses, platforms);
}

// Besides checking the right, refreshes the actions' management port from the preferences, so a
// port changed since construction is used.
bool ConsoleNodes::mayConfigure()
{
    if (!m_console->hasRight(RClientLib::Rights::ChangeNodeConfiguration))
        return false;
    m_actions->setManagementPort(m_console->preferences().managementPort);
    return true;
}

hostSocket *ConsoleNodes::firstHostSocket(const QStringList &addresses)
{
    if (!mayConfigure() || addresses.isEmpty())
        return nullptr;
    // Only the first address counts; the socket is looked up with the current management port and
    // true.
    return hostSocket::getSocket(addresses.first(), m_console->preferences().managementPort, true);
}

// Nothing to show for an empty clipboard; without a cached repositories list the platform is
// parked in the accounts topic and the list requested, so the dialog waits for that answer.
void ConsoleNodes::inspectClipboard(int platform)
{
    if (clipboard(platform).isEmpty())
        return;
    if (m_console->link()->accounts().repositoriesCached()) {
        showClipboard(platform);
    } else {
        m_console->link()->accounts().setPlatformWaiting(platform);
        m_console->requestRepositories();
    }
}

void ConsoleNodes::configureHost(hostSocket *socket)
{
    // A wait the console gave up on (another exchange took the list)
    // gives its connection back.
    if (m_waitingSocket && m_console->link()->accounts().hostWaiting() != m_waitingSocket) {
        m_waitingSocket->release();
        m_waitingSocket = nullptr;
    }
    // With the list cached the request goes out at once; otherwise only one host may wait, and a
    // request made while another waits is dropped.
    if (m_console->link()->accounts().repositoriesCached()) {
        socket->acquire();
        socket->requestPreferences();
    } else if (!m_console->link()->accounts().hostWaiting()) {
        // Held until the list comes, so the connection outlives the wait.
        socket->acquire();
        m_waitingSocket = socket;
        m_console->link()->accounts().setHostWaiting(socket);
        m_console->requestRepositories();
    }
}

// Same right and port refresh as mayConfigure, but every address gets the one platform given.
void ConsoleNodes::applyPreset(int platform, const QString &name, const QStringList &addresses)
{
    if (!m_console->hasRight(RClientLib::Rights::ChangeNodeConfiguration))
        return;
    m_actions->setManagementPort(m_console->preferences().managementPort);
    QList<nodeSettingsActions::Target> targets;
    for (const QString &address : addresses)
        targets.append({address, platform});
    // The console's maps are the presets the user sees (and its presets file).
    m_actions->setPresets(platform, consolePresets(platform));
    // Runs on the maps just loaded, so the preset is looked up among the console's current
    // presets.
    m_actions->applyPreset(platform, name, targets);
}

void ConsoleNodes::changePoolMembership(const QString &pool, bool add,
                                        const QList<QPair<QString, QString>> &nodes)
{
    // Does nothing offline or without a pools model; each pair is (name, address) as addNode and
    // removeNode take them.
    if (!m_console->poolsModelPtr() || !m_console->isOnline())
        return;
    for (const auto &node : nodes) {
        if (add)
            m_console->poolsModelPtr()->addNode(pool, node.first, node.second);
        else
            m_console->poolsModelPtr()->removeNode(pool, node.first, node.second);
    }
    // The whole list goes, also when no instance row was selected.
    m_console->uploadPools();
}

// Ignores ids of missing items, items of another type and items without a dock.
void ConsoleNodes::selectInstanceInView(int viewId, int nodeId)
{
    const WorkspaceItem *item = m_console->findWorkspaceItem(viewId);
    if (!item || item->type != WorkspaceItem::InstancesView || !item->dock)
        return;
    if (auto *holder = qobject_cast<HostViewHolder *>(item->dock->contentWidget()))
        holder->selectInstance(nodeId);
}

void ConsoleNodes::selectInQueueView(int viewId, const QList<int> &jobIds)
{
    const WorkspaceItem *item = m_console->findWorkspaceItem(viewId);
    if (!item || item->type != WorkspaceItem::QueueView || !item->dock)
        return;
    auto *holder = qobject_cast<JobViewHolder *>(item->dock->contentWidget());
    if (!holder)
        return;
    // Replaces the selection: cleared first, then each job id added in turn.
    holder->clearSelection();
    for (int id : jobIds)
        holder->addJobToSelection(id);
}

// Clearing m_waitingSocket keeps the destructor and configureHost from releasing it too, since the
// preferences reply will release it through releasedSender.
void ConsoleNodes::requestPreferencesAfterRepositories(QObject *connection)
{
    // The connection was acquired when it started waiting.
    if (auto *socket = qobject_cast<hostSocket *>(connection)) {
        if (socket == m_waitingSocket)
            m_waitingSocket = nullptr;
        socket->requestPreferences();
    }
}

// Gives back the acquire made before the request this signal answers; returns the socket, or null
// when the sender is not a hostSocket.
hostSocket *ConsoleNodes::releasedSender()
{
    auto *socket = qobject_cast<hostSocket *>(sender());
    if (socket)
        socket->release();
    return socket;
}

void ConsoleNodes::hostConnectionChanged()
{
    auto *socket = qobject_cast<hostSocket *>(sender());
    if (socket && m_console->instancesModel())
        m_console->instancesModel()->hostsModel()->hostChanged(socket->hostAddress());
}

void ConsoleNodes::hostPreferencesAvailable(const QByteArray &record)
{
    // Released first, before any early return, so the connection held for the request is always
    // given back.
    hostSocket *socket = releasedSender();
    if (!socket || !m_console->instancesModel())
        return;
    const QString address = socket->hostAddress();
    const host *machine = m_console->instancesModel()->hostsModel()->getHost(address);
    if (!machine)
        return;
    // The settings go to the node over its own link, which the store makes
    // anew when it is down: the dispatcher's end greys nothing here, it
    // only keeps the rules summaries from going.
    clientPreferencesDialog dialog(machine->getPlatform(), dialogRepositories(m_console),
                                   nodesSettingsTemplates(machine->getPlatform()), m_console->windowsAccess(),
                                   settingsPageIcons(m_console), m_console);
    dialog.setWindowTitle(QStringLiteral("Settings for host %1(%2)")
                              .arg(hostSocket::hostNameOf(address), address));
    // A record the dialog can't read ends the exchange without showing it.
    if (!dialog.setPreferences(record))
        return;
    // The dispatcher's list of instances is emptied when its link ends:
    // those offline now are the ones a lost link leaves without a summary.
    const QList<OfflineInstance> offlineAtOpen = offlineInstancesOf(machine);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Read while the dialog still exists, before the lookups below.
    const QByteArray edited = dialog.getPreferences();
    const QString summary = dialog.getRulesSummary();
    // The dialog ran an event loop: the connection and the host are looked
    // up again, either may be gone.
    if (hostSocket *again = hostSocket::getSocket(address, m_console->preferences().managementPort,
                                                  true)) {
        // This acquire is given back by hostPreferencesStored.
        again->acquire();
        again->storePreferences(edited);
    }
    // Offline, no summary can go; the user is told about the instances that were offline when the
    // dialog opened.
    if (!m_console->isOnline()) {
        tellSummariesNotSent(offlineAtOpen);
        return;
    }
    const host *current = m_console->instancesModel()->hostsModel()->getHost(address);
    if (!current)
        return;
    // Only the instances offline now get the summary, e.g. a host with 3 instances of which 1 is
    // offline sends one NodeRulesSummary message.
    for (const OfflineInstance &node : offlineInstancesOf(current))
        m_console->sendRequest(MessageCode::NodeRulesSummary,
                               nodeSettingsActions::rulesSummaryMessage(node.id, summary));
}

QList<ConsoleNodes::OfflineInstance> ConsoleNodes::offlineInstancesOf(const host *machine)
{
    QList<OfflineInstance> offline;
    // Matched on NodeStatus::Offline; the names are decoded from UTF-8 for the warning text.
    for (const instance *node : machine->instances())
        if (node->getStatus() == RClientLib::NodeStatus::Offline)
            offline.append({node->getNodeId(), QString::fromUtf8(node->getInstanceName())});
    return offline;
}

void ConsoleNodes::tellSummariesNotSent(const QList<OfflineInstance> &offline)
{
    if (offline.isEmpty())
        return;
    QStringList names;
    for (const OfflineInstance &node : offline)
        names.append(node.name);
    ConsoleMessages::warning(m_console,
                             tr("The connection to the Dispatcher service has ended: the rules summaries "
                                "of these offline instances were not sent:\n%1\nThe settings still go "
                                "to the host.")
                                 .arg(names.join(QLatin1Char('\n'))));
}

void ConsoleNodes::hostPreferencesStored()
{
    // Only gives back the acquire made before storePreferences.
    releasedSender();
}

void ConsoleNodes::hostCopyPreferencesAvailable(const QByteArray &record)
{
    hostSocket *socket = releasedSender();
    if (!socket || !m_console->instancesModel())
        return;
    const host *machine = m_console->instancesModel()->hostsModel()->getHost(socket->hostAddress());
    if (machine)
        m_actions->copyReceived(machine->getPlatform(), record);
}

void ConsoleNodes::hostPresetPreferencesAvailable(const QByteArray &record)
{
    hostSocket *socket = releasedSender();
    if (!socket || !m_console->instancesModel())
        return;
    const host *machine = m_console->instancesModel()->hostsModel()->getHost(socket->hostAddress());
    if (!machine)
        return;
    // Loops until the user cancels or gives a name not yet used; a taken name shows an error and
    // asks again.
    const int platform = machine->getPlatform();
    for (;;) {
        bool ok = false;
        const QString name =
            ConsoleMessages::getText(m_console, tr("Preset name:"), tr("New preset"), &ok);
        if (!ok)
            return;
        // Reloaded from the console's map on each try, so addPreset checks the name against the
        // current presets.
        m_actions->setPresets(platform, consolePresets(platform));
        if (m_actions->addPreset(platform, name, record)) {
            // Kept without the node's passwords.
            consolePresets(platform) = m_actions->presets(platform);
            // Written out at once, so the new preset is kept in the console's presets file.
            m_console->saveConfigPresets(m_console);
            return;
        }
        ConsoleMessages::critical(m_console, tr("Preset name already exists!"));
    }
}

void ConsoleNodes::showClipboard(int platform)
{
    // Platform 2 is titled Linux, 4 Mac and any other value Windows; shown maps those others to 1,
    // matching the title.
    const QString title = platform == 2   ? QStringLiteral("Linux settings on the clipboard")
                          : platform == 4 ? QStringLiteral("Mac settings on the clipboard")
                                          : QStringLiteral("Windows settings on the clipboard");
    const int shown = platform == 2 || platform == 4 ? platform : 1;
    clientPreferencesDialog dialog(shown, dialogRepositories(m_console), nodesSettingsTemplates(shown),
                                   m_console->windowsAccess(), settingsPageIcons(m_console), m_console);
    dialog.setWindowTitle(title);
    dialog.setPreferences(clipboard(shown));
    // View only: the dialog offers closing, and nothing it holds is read back.
    dialog.setCloseOnly();
    dialog.exec();
}

// ---- hostSocketContext

QString ConsoleNodes::hostName(const QString &address) const
{
    // Answers hostSocket's name lookups; "Undefined" when there is no model or no host at that
    // address.
    const host *machine = m_console->instancesModel()
                              ? m_console->instancesModel()->hostsModel()->getHost(address)
                              : nullptr;
    return machine ? machine->getHostName() : QStringLiteral("Undefined");
}

bool ConsoleNodes::keepManagementSocket() const
{
    return m_console->preferences().keepManagementSocket;
}

void ConsoleNodes::socketCreated(hostSocket *socket)
{
    // All four connection signals refresh the same host row through hostConnectionChanged.
    for (auto signal : {&hostSocket::connectionAvailable, &hostSocket::connectionError,
                        &hostSocket::connectionLost, &hostSocket::connecting})
        connect(socket, signal, this, &ConsoleNodes::hostConnectionChanged);
    // A connection closed by its last user says nothing; its host's picture
    // follows all the same.
    const QString address = socket->hostAddress();
    // Queued, so the hosts model is updated from the event loop and not inside the socket's own
    // state change.
    connect(
        socket->framedSocket(), &QAbstractSocket::stateChanged, this,
        [this, address] {
            if (m_console->instancesModel())
                m_console->instancesModel()->hostsModel()->hostChanged(address);
        },
        Qt::QueuedConnection);
    // These four replies each release the socket's acquire in their slots.
    connect(socket, &hostSocket::preferencesAvailable, this, &ConsoleNodes::hostPreferencesAvailable);
    connect(socket, &hostSocket::preferencesStored, this, &ConsoleNodes::hostPreferencesStored);
    connect(socket, &hostSocket::copyPreferencesAvailable, this,
            &ConsoleNodes::hostCopyPreferencesAvailable);
    connect(socket, &hostSocket::presetPreferencesAvailable, this,
            &ConsoleNodes::hostPresetPreferencesAvailable);
}

void ConsoleNodes::showWait(const QString &text)
{
    m_console->showWaitDialog(text, false);
}

void ConsoleNodes::closeWait()
{
    m_console->closeWaitDialog();
}

void ConsoleNodes::pushBusyCursor()
{
    // Must be paired with restoreBusyCursor; Qt stacks override cursors, so each push needs one
    // restore.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void ConsoleNodes::restoreBusyCursor()
{
    QApplication::restoreOverrideCursor();
}

void ConsoleNodes::critical(const QString &text)
{
    ConsoleMessages::critical(m_console, text);
}

bool ConsoleNodes::askPassword(const QString &label, QString *password)
{
    bool ok = false;
    // Password echo mode; *password is written only on confirm, so it keeps its old value on
    // cancel.
    const QString answer = QSkinnedInputDialog::getText(m_console, ConsoleMessages::title(), label,
                                                        QLineEdit::Password, QString(), &ok);
    if (ok)
        *password = answer;
    return ok;
}
