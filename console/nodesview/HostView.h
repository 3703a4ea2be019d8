#pragma once

#include "NodeServiceCalls.h"
#include "NodesSession.h"

#include <core/HeaderColumn.h>
#include <core/PressedModifiers.h>
#include <core/ViewKeys.h>
#include <nodes/instanceAlarms.h>

#include <QHash>
#include <QPointer>
#include <QList>
#include <QTreeView>

#include <functional>

class host;
class instance;
class instancesBaseModel;
class instancesProxyModel;
class poolsModel;
class QAction;
class QMenu;
class QSignalMapper;

// Which selected instances a node action takes.
enum class SelectionFilter {
    All, NotPaused, Resumable, Working, Offline, OnePerHost, RealtimeLogOn, RealtimeLogOff,
    NotOffline
};

// The render nodes, flat (mode 0) or by host (mode 1), and the node actions.
class HostView : public QTreeView
{
    Q_OBJECT

public:
    // The view column a new view sorts by, ascending.
    static constexpr int DefaultSortColumn = 1;

    HostView(instancesBaseModel *model, NodesSession *session, QWidget *parent = nullptr);
    ~HostView() override;

    // Also the progress column's view mode.
    void setPreferences(const HostViewPreferences &prefs);
    // Not owned; null restores the modal boxes.
    void setPrompts(NodePrompts *prompts) { m_prompts = prompts ? prompts : &m_defaultPrompts; }

    NodePrompts *prompts() const { return m_prompts; }
    // The console's clipboards, presets, templates, jobs and queue views
    // the menus offer.
    void setLinks(const HostViewLinks &links) { m_links = links; }
    const HostViewLinks &links() const { return m_links; }
    // The pools the pool filters of both proxies test; a change of the
    // pools filters the rows again.
    void setPoolsModel(poolsModel *pools);
    void setClipboardProbe(std::function<bool(int)> probe) { m_links.clipboardFilled = std::move(probe); }

    // The distinct host addresses of the selected rows with their platforms
    // (host rows their own, instance rows their host's), in selection order.
    void selectedHosts(QStringList *addresses, QList<int> *platforms) const;

    int viewMode() const { return m_viewMode; }
    void setViewMode(int mode);
    instancesProxyModel *instancesProxy() const { return m_instancesProxy; }
    instancesProxyModel *hostsProxy() const { return m_hostsProxy; }
    instancesProxyModel *currentProxy() const;
    const HeaderColumnList &columns() const { return m_columns; }
    const HeaderColumnList &defaultColumns() const { return m_defaultColumns; }

    QList<int> selectedNodeIds(SelectionFilter filter) const;
    void selectInstance(int nodeId);
    // Node records carry the name of the job they render, not its id.
    void selectJobInstances(const QByteArray &jobName);

    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *actionOfKey(const QString &key) const { return m_actions.value(key); }
    // The view's shortcuts, acted on when the key is let go; "purgeJobs"
    // and "purgeTemplates" empty the exclusion lists whole.
    static const QList<ViewKey> &keys();
    // Whether a key of the menu or of keys() has its handler.
    static bool handlesKey(const QString &key);
    // The keys of the node settings actions the view hands the console
    // (hostSettingsRequested), each also a menu key of the view.
    static QStringList settingsKeys();
    // The keys of the menu's entries.
    QStringList menuKeys() const { return m_actions.keys(); }
    // What a key or a menu entry needs. A key needs nothing of its own: its
    // command tests its right when it runs. The menu asks the right and the
    // state of the selection, all while connected.
    enum Rule {
        Anyone,
        OwnMenu, // set apart from the keys' rows (a submenu, the service states)
        SomeOnline,
        Pausable,
        Resumable,
        Killable,
        ProcessPriority,
        Notes,
        NodeLogs,
        SoftRestart,
        SystemEvents,
        Configuration,
        PasteWindows,
        PasteLinux,
        PasteMac,
        RemovesOffline,
        SingleNode,
        SingleOnline,
        RuleCount
    };
    // Enabled states from the selection and rights; false with nothing selected.
    bool prepareContextMenu();

    void applyColumnDelegates();
    void applyColumnSizes();
    // The columns from a stored headers text (the defaults when it is empty
    // or does not read), announced to both proxies.
    void restoreColumns(const QString &headersXml);

signals:
    // A node settings action for the console: configure, copy, preset and
    // details take the first host, paste takes every host; inspecting a
    // clipboard carries no address and the platform alone.
    void hostSettingsRequested(const QString &key, const QStringList &addresses,
                               const QList<int> &platforms);
    // A settings preset of a platform, confirmed, for the selected hosts of
    // that platform.
    void presetApplyRequested(int platform, const QString &name, const QStringList &addresses);
    // Select these jobs, and only these, in the queue view of that id.
    void queueSelectionRequested(int viewId, const QList<int> &jobIds);
    // Instances (name, host address) to add to or remove from a pool; the
    // console then sends the pools to the dispatcher.
    void poolMembershipRequested(const QString &pool, bool add,
                                 const QList<QPair<QString, QString>> &nodes);

public slots:
    void headersContextMenu(const QPoint &position);
    void contextMenuCustomize();
    void hostsActions(const QString &key);
    void jobsPurgeActions(QObject *action);
    void templatesPurgeActions(QObject *action);
    void jobSelectActions(QObject *action);
    void jobsSelectPurgeActions(QObject *action);
    void configPresetsWinActions(const QString &name);
    void configPresetsLinuxActions(const QString &name);
    void configPresetsMacActions(const QString &name);
    void applyPreset(const QString &name, int platform);
    void poolsAddAction(const QString &pool);
    void poolsRemoveAction(const QString &pool);

private slots:
    void refilterPools();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct RowTarget {
        instance *node = nullptr;   // the row's instance, or a host row's first
        host *machine = nullptr;    // set for host rows
        QString ip, name;
        int platform = 0;
    };
    QModelIndexList selectedSourceRows() const;
    RowTarget targetOf(const QModelIndex &source) const;
    bool sendIds(int code, SelectionFilter filter, const QByteArray &head = {},
                 bool asList = false, const QByteArray &tail = {});
    void systemEvent(int event, SelectionFilter filter, const QString &question);
    void purge(QObject *action, int code);
    void remoteControl(const RowTarget &target);
    // The node actions by key, built once; hostsActions runs them.
    struct Action;
    static const QHash<QString, Action> &actionTable();
    void notesAction(const QModelIndexList &rows);
    void realtimeLogEnableAndOpen();
    void settingsAction(const QString &key, bool everyHost);
    void acceptAlarm(const QModelIndex &row, instanceAlarms::Kind kind);
    // Remote logs and service actions (HostViewRemote.cpp).
    void openLogs();
    void queryServices();
    void serviceAction(NodeServiceCalls::Action action);
    QList<host *> selectedHosts() const;
    void applyServiceStates();
    // A single instance row ticks its process priority and offers to
    // accept only its alarms that are raised and not yet accepted.
    void applyCheckMarksAndAlarms(const QModelIndexList &rows);
    void createActions();
    // Refills the sub-menus whose entries follow the selection.
    void fillDynamicMenus(const QModelIndexList &rows);
    QAction *mappedEntry(QMenu *menu, const QString &text, QSignalMapper *mapper,
                         const QVariant &data, bool byName);
    QAction *keyAction(QMenu *menu, const QString &text, const QString &key);

    instancesBaseModel *m_model;
    NodesSession *m_session;
    HostViewPreferences m_prefs;
    NodePrompts m_defaultPrompts;
    NodePrompts *m_prompts = &m_defaultPrompts;
    HeaderColumnList m_defaultColumns;
    HeaderColumnList m_columns;
    instancesProxyModel *m_instancesProxy;
    instancesProxyModel *m_hostsProxy;
    QList<QAbstractItemDelegate *> m_delegates; // cpu, ram, progress, disks, affinity
    int m_viewMode = 0;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_scriptsMenu = nullptr;
    QSignalMapper *m_keyMapper = nullptr;
    QSignalMapper *m_scriptsMapper = nullptr;
    QHash<QString, QAction *> m_actions;
    HostViewLinks m_links;
    QPointer<poolsModel> m_pools;
    NodeServiceCalls *m_serviceCalls = nullptr;
    QMenu *m_currentJobMenu = nullptr, *m_purgeTemplatesMenu = nullptr,
          *m_purgeJobsMenu = nullptr, *m_selectExcludedMenu = nullptr, *m_presetsMenu = nullptr,
          *m_addPoolMenu = nullptr, *m_removePoolMenu = nullptr;
    QSignalMapper *m_templatesPurgeMapper = nullptr, *m_jobsPurgeMapper = nullptr,
                  *m_excludedJobMapper = nullptr, *m_currentJobMapper = nullptr,
                  *m_presetMappers[3] = {}, *m_poolAddMapper = nullptr,
                  *m_poolRemoveMapper = nullptr;
    void poolMembership(const QString &pool, bool add);
    PressedModifiers m_pressedModifiers;
};
