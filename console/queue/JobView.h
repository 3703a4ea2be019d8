#pragma once

#include "QueueCommands.h"
#include "QueueContext.h"

#include <DeferredLayoutTreeView.h>
#include <core/HeaderColumn.h>
#include <core/PressedModifiers.h>
#include <rframework/Pacer.h>

#include <QHash>
#include <QList>
#include <QMap>

#include <functional>

class QAction;
class QMenu;
class QSignalMapper;
class job;
class jobIdDelegate;
class jobProgressDelegate;
class jobsProxyModel;

// The tree of the job queue in one queue dock: the context's jobs model
// through a proxy of its own (so each dock filters and sorts by itself),
// user-chosen columns, the progress and id painters, folders kept open
// across full rebuilds, and the job actions of its menu, keys and double
// click. The selection is reported to the holder (the view's parent).
class JobView : public DeferredLayoutTreeView
{
    Q_OBJECT
public:
    // The view's commands: each row holds its shortcut, the rules of its key
    // and of its menu entry, its rights and its handler; the menu, the keys,
    // the double click and jobsActions all read it.
    using Command = QueueCommand<JobView>;
    using Commands = QueueCommands<JobView>;
    static const Commands &commands();

    // What a key (and a double click choosing its command) or a menu entry
    // asks of the selection beyond the command's rights.
    enum Rule {
        Always,
        Unlocked,           // one job unlocked
        Locked,             // one job locked
        NodeStatusUnlocked, // the right to change nodes' status, one job unlocked
        // The menu's own.
        AllFolders,
        SameParent,
        Live,               // none archived, one unlocked
        SingleLive,         // the same for one row
        PausableLive,       // and one running and not paused
        ResumableLive,      // and one paused
        TimedLive,          // and one of those, no folder
        ReinitLive,         // and no folder, none on queue
        JobsLive,           // and no folder
        NodeProcessesJobs,  // the right to manage nodes' processes, no folder, one unlocked
        NotArchived,
        SingleJob,          // one row, not a folder
        SingleFrameJobLive, // and of frames, not archived
        Archivable,         // one completed job neither archived nor locked
        Unarchivable,       // one archived job not locked
        Requeued,           // one requeued job
    };

    JobView(int viewId, const QueueContext &context, QWidget *parent = nullptr);
    // The same with a table of commands of the caller's.
    JobView(int viewId, const QueueContext &context, const Commands &commands,
            QWidget *parent = nullptr);
    ~JobView() override;

    int viewId() const { return m_viewId; }
    const QueueContext &context() const { return m_context; }
    jobsProxyModel *proxy() const { return m_proxy; }
    HeaderColumnList &columns() { return m_columns; }
    const HeaderColumnList &defaultColumns() const { return m_defaultColumns; }
    QMap<int, bool> &expandMap() { return m_expandMap; }

    // The built-in column layout (the caller owns the new columns).
    static void makeDefaultColumns(HeaderColumnList &columns);

    void selectJob(int id);
    void addJobToSelection(int id);
    void applyColumnDelegates();
    void applyColumnWidths();
    // Widens the resizable sections narrower than their titles in the
    // header's font and skin, the sorted one with room for its mark.
    void fitSectionsToTitles();
    // Every row's open state at or below an index, into the expand map.
    void saveExpandState(const QModelIndex &index);
    // The open rows only (the map then holds no closed ones), read from
    // the view's own list of them instead of visiting every row.
    void saveExpandedRows();
    void restoreExpandState(const QModelIndex &index);
    void expandBranch(const QModelIndex &index);
    void collapseBranch(const QModelIndex &index);

    // The context menu: built once; prepared before each opening (false
    // when nothing is selected).
    void buildContextMenu();
    bool prepareContextMenu();
    QMenu *contextMenu() const { return m_menu; }
    QAction *menuAction(const QString &key) const { return m_actions.value(key); }
    // Whether a key of the menu or of a shortcut is a command of the table.
    // Shortcuts act when the key is let go; "addFolder" asks the holder for
    // a new folder (addFolderRequested).
    static bool handlesKey(const QString &key);
    // The keys of the menu's entries.
    QStringList menuKeys() const { return m_actions.keys(); }
    QMenu *scriptsMenu() const { return m_scriptsMenu; }
    QMenu *sendToMenu() const { return m_sendToMenu; }
    QMenu *selectIntoViewMenu() const { return m_selectIntoMenu; }

    // The jobs of the selected rows (column 0), in the selection model's
    // order; valid until control returns to the event loop.
    QList<job *> selectedJobs() const;

signals:
    // Ctrl+F: a new folder, which the holder creates as the bar's button does.
    void addFolderRequested();

public slots:
    // Every row, those the first pass over a large queue has still to show
    // included: during the pass the rows shown at once, and the rest in a
    // turn of its own once the pass ends (what asks for the selected jobs
    // before then finishes it at once).
    void selectAll() override;
    void headersContextMenu(const QPoint &pos);
    void contextMenuCustomize();
    void jobsActions(const QString &key);
    void submissionsActions(const QString &key);
    void instancesViewActions(const QString &key);
    void internalSelectionChanged();
    void goingToDeleteAll();
    void finishedDeletingAll();
    void onScriptAction(QObject *script);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QAction *addAction(QMenu *menu, const QString &text, const QString &key,
                       bool checkable = false);
    void clearMappedMenu(QMenu *menu, QSignalMapper *mapper);
    // Sends one request to the dispatcher through the session.
    void send(int code, const QString &payload);
    // Whether job actions may run now: a selection and a connection.
    bool actionsAllowed() const;

    // What the rules read of a selection, gathered in one walk of it
    // (JobViewMenus.cpp).
    struct Facts;
    Facts factsOf(const QList<job *> &jobs) const;
    bool permits(const Command &row, int rule, const Facts &facts) const;
    bool rightsHeld(const Command &row, const QList<job *> &jobs) const;

    struct Override;
    const job *firstSelected() const;

    // Actions, grouped as the job actions are.
    void expandOrCollapseAll(bool expanding);
    void expandSelectedBranches(bool expanding);
    void reinitAction();
    void deleteAction(bool requeued);
    void moveAction(bool toRoot);
    void timeAction(int code, qint64 (*when)(const job *));
    void sendValue(int code, const QString &ids, const QString &value);
    void textValue(int code, const QString &label, const QString &current, bool jobsOnly);
    void errorCheckAction(bool exitCodes);
    void poolsAction(bool excluded);
    void overrideAction(const Override &entry);
    void framesPrefixAction();
    void missingFramesAction();
    void openOutputAction();
    void chunksDetailsAction();
    void inspectAttributesAction();
    void inspectMapsAction();
    void frameCheckAction();
    void renameAction();
    // The ids of the selected items that pass a test, each followed by ",".
    QString collectIds(const std::function<bool(const job *)> &test) const;
    QWidget *workspaceContent(const QString &viewIdText, int type) const;
    const QueueServices &services() const { return *m_context.services; }

    // A select all waiting for the first pass to end; a slice of its own.
    bool completeSelectAll(const RFramework::PaceSlice &slice);
    void selectEveryRow();

    class AskedSelection;

    int m_viewId;
    QueueContext m_context;
    Commands m_commands;
    jobsProxyModel *m_proxy = nullptr;
    AskedSelection *m_selection = nullptr;
    RFramework::PacedTask *m_selectAllLater = nullptr;
    bool m_selectAllPending = false;
    bool m_selectingAll = false;
    jobProgressDelegate *m_progressDelegate = nullptr;
    jobIdDelegate *m_idDelegate = nullptr;
    HeaderColumnList m_defaultColumns;
    HeaderColumnList m_columns;
    QMap<int, bool> m_expandMap;
    PressedModifiers m_pressedModifiers;

    QMenu *m_menu = nullptr;
    QMenu *m_scriptsMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_timeMenu = nullptr;
    QMenu *m_dependMenu = nullptr;
    QMenu *m_overridesMenu = nullptr;
    QMenu *m_nodesMenu = nullptr;
    QMenu *m_selectIntoMenu = nullptr;
    QMenu *m_sendToMenu = nullptr;
    QHash<QString, QAction *> m_actions;
    QSignalMapper *m_actionsMapper = nullptr;
    QSignalMapper *m_submissionsMapper = nullptr;
    QSignalMapper *m_instancesMapper = nullptr;
    QSignalMapper *m_scriptsMapper = nullptr;
};
