// The console's side of the workspaces: view docks, the chooser, switching,
// the workspace menu and Workspaces.xml.
#include "Console.h"

#include "ConsoleMenuBar.h"
#include "ConsoleMessages.h"
#include "ConsoleSubmission.h"
#include "ConsoleReports.h"
#include "ConsoleNodes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>

#include "QSkinnedDockWidget.h"
#include "jobs/job.h"
#include "queue/JobViewBar.h"
#include "queue/JobViewHolder.h"
#include "layouts/Workspace.h"
#include "layouts/WorkspaceItem.h"
#include "layouts/WorkspacesFile.h"

namespace {
// Chooser index of the dashed separator. It follows the three built-in entries at 0 to 2, so user
// workspaces start at index 4.
const int SeparatorEntry = 3;

// Types 0, 1 and 2 name queue, instances and logs views. Any other type, 3 included, is titled as
// a submission panel. For example, type 2 with id 5 gives "Logs view (5)".
QString viewName(int type, int id)
{
    switch (type) {
    case 0:
        return Console::tr("Queue view (%1)").arg(id);
    case 1:
        return Console::tr("Instances view (%1)").arg(id);
    case 2:
        return Console::tr("Logs view (%1)").arg(id);
    default:
        return Console::tr("Submission panel (%1)").arg(id);
    }
}

// Built-in workspaces (id 0 and below) are fixed: only the user's own may be
// renamed or removed. Warns with `refusal` when the selected one is built in.
bool isUserWorkspace(QWidget *parent, const Workspace *workspace, const QString &refusal)
{
    // A null workspace, such as the separator entry or no selection, is refused without a warning.
    if (!workspace)
        return false;
    if (workspace->id() <= 0) {
        ConsoleMessages::warning(parent, refusal);
        return false;
    }
    return true;
}
} // namespace

// Only the rename and remove actions are touched, and a missing action is skipped. Callers pass
// true only when the current id is above 0, which marks a user workspace.
void Console::setWorkspaceActionsEnabled(bool enabled)
{
    if (QAction *a = action(QStringLiteral("wsRename")))
        a->setEnabled(enabled);
    if (QAction *a = action(QStringLiteral("wsRemove")))
        a->setEnabled(enabled);
}

// The built-in layouts get -1, -2 and -3, the ids that fillWorkspaceChooser maps to entries 0, 1
// and 2. m_currentWorkspace is a separate working copy, started from the -1 layout. Switching
// copies the chosen workspace into it.
void Console::createBuiltInWorkspaces()
{
    m_defaultRightWorkspace = new Workspace(this);
    m_defaultRightWorkspace->createDefaultViews(-1);
    m_defaultRightWorkspace->setName(tr("Default Right Submission"));
    m_defaultLeftWorkspace = new Workspace(this);
    m_defaultLeftWorkspace->createDefaultViews(-2);
    m_defaultLeftWorkspace->setName(tr("Default Left Submission"));
    m_defaultFloatingWorkspace = new Workspace(this);
    m_defaultFloatingWorkspace->createDefaultViews(-3);
    m_defaultFloatingWorkspace->setName(tr("Default Floating views"));
    m_currentWorkspace = new Workspace(this);
    m_currentWorkspace->createDefaultViews(-1);
}

// Builds one view's dock. areaFlag 1 docks it left and any other value docks it right. A null
// geometry keeps the place Qt gives it. Type 0 is a queue view, 1 an instances view, 2 a logs view
// and 3 a submission panel; any other type gets an empty widget.
QSkinnedDockWidget *Console::createViewDock(int type, int viewId, const QString &name,
                                            QMap<QString, QString> *statusMap, int areaFlag,
                                            bool floating, bool pinned, const QRect &geometry)
{
    auto *dock = new QSkinnedDockWidget(name, this, Qt::WindowFlags(), true);
    dock->setObjectName(tr("BuiltInViewID%1").arg(viewId));
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The frame and the dock's place first, the view built in it last:
    // each move of the dock (floating it is one) restyles all it holds.
    dock->setContentWidget(dock->contentWidget());
    addDockWidget(areaFlag == 1 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
    dock->setFloating(floating);
    dock->setPinned(pinned);
    // The geometry is stored as QRect(pos, size), and right minus left plus 1 recovers the width.
    // For example, pos (10,20) and size 300x200 give right() 309, and 309 - 10 + 1 is 300.
    if (!geometry.isNull()) {
        dock->move(geometry.left(), geometry.top());
        dock->resize(geometry.right() - geometry.left() + 1,
                     geometry.bottom() - geometry.top() + 1);
    }

    // Each view holder restores itself from the status map.
    QWidget *content = nullptr;
    switch (type) {
    case 0: {
        // A queue view takes bit 0 of the network filter and the user's rights now, and follows
        // later filter changes through JobsNetFilterChanged.
        auto *holder = new JobViewHolder(viewId, queueContext(), dock->contentParent());
        if (statusMap)
            holder->restoreState(statusMap);
        // Only bit 0 counts: a netFilter of 3 turns the bar's filter on, and 2 turns it off.
        holder->bar()->changeNetFilter((netFilter() & 1) != 0);
        holder->setUserRights(userRights());
        connect(this, &Console::JobsNetFilterChanged, holder->bar(), &JobViewBar::changeNetFilter);
        connect(holder, &JobViewHolder::selectionChanged, this, &Console::jobSelectionChanged);
        connect(dock, &QSkinnedDockWidget::refresh, this, &Console::actionRefreshJobs);
        dock->setRefreshButtonVisible(true);
        content = holder;
        break;
    }
    case 1:
        content = ConsoleNodes::of(this)->createHolder(statusMap, dock->contentParent());
        connect(dock, &QSkinnedDockWidget::refresh, this, &Console::actionRefreshHosts);
        dock->setRefreshButtonVisible(true);
        break;
    case 2:
        content = m_reports->createLogsView(viewId, statusMap, dock->contentParent());
        connect(dock, &QSkinnedDockWidget::refresh, this, &Console::actionRefreshLogs);
        dock->setRefreshButtonVisible(true);
        break;
    case 3:
        dock->setRefreshButtonVisible(false);
        // A panel is not given the status map here. buildWorkspace restores panel state through
        // restorePanelState once every dock exists.
        content = ConsoleSubmission::createPanel(*this, viewId);
        break;
    default:
        dock->setRefreshButtonVisible(false);
        break;
    }
    // Workspace files hold only known view types; an empty dock stands in
    // for anything else.
    dock->setContentWidget(content ? content : new QWidget);
    // Only queue docks report renames to jobsDocksRenamed.
    if (type == 0)
        connect(dock, &QSkinnedDockWidget::dockRenamed, this, &Console::jobsDocksRenamed);

    // On destruction the user is asked, and removeViewDock drops the matching item only on Yes.
    connect(dock, &QSkinnedDockWidget::destroyed, this, &Console::onDockDestroyed);
    return dock;
}

// Creates a dock for each item of the working copy that has none; items that already have a dock
// keep it. Submission panels and the other views are put on opposite sides by alignment, then
// states and visibility are applied, and jobsViewsChanged tells listeners the queue views may
// differ.
void Console::buildWorkspace()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int alignment = m_currentWorkspace->alignment();
    for (WorkspaceItem *item : m_currentWorkspace->items()) {
        if (item->dock)
            continue;
        int areaFlag;
        // With alignment 0, a panel gets areaFlag 0 and docks right, while a queue view gets 1 and
        // docks left. A nonzero alignment swaps the two sides.
        if (item->type == WorkspaceItem::SubmissionPanel)
            areaFlag = alignment != 0 ? 1 : 0;
        else
            areaFlag = alignment == 0 ? 1 : 0;
        item->dock = createViewDock(item->type, item->id, item->name, &item->statusMap, areaFlag,
                                    item->floating, item->pinned, item->geometry);
    }
    // For the floating built-in (-3), the first four docks are cascaded 30 pixels apart from a
    // point 70 pixels below the window's top-left corner. For example, item 2 lands at that point
    // plus (60,60).
    if (m_currentWorkspaceId == -3) {
        const QPoint p = mapToGlobal(QPoint(0, 70));
        const QList<WorkspaceItem *> &items = m_currentWorkspace->items();
        for (int i = 0; i < items.size() && i < 4; ++i) {
            if (items.at(i)->dock)
                items.at(i)->dock->move(p + QPoint(30 * i, 30 * i));
        }
    }
    // Each dock's content widget goes to restorePanelState, whatever its type, but only after all
    // docks exist.
    for (WorkspaceItem *item : m_currentWorkspace->items())
        if (item->dock)
            ConsoleSubmission::restorePanelState(item->dock->contentWidget(), item->statusMap);
    // Until m_viewsBuilt is set, docks stay hidden. Afterwards the stored views are restored, and
    // the panel share is applied only when no window state was stored.
    if (m_viewsBuilt) {
        m_currentWorkspace->restoreViews(this);
        keepPanelShareAfterRestore();
    } else {
        m_currentWorkspace->hideViews();
    }
    QApplication::restoreOverrideCursor();
    emit jobsViewsChanged();
}

// Copies each dock's live position and size, floating, title, visibility and pin state, plus its
// content's state, back into its item. Every save helper receives every content widget. Built-in
// workspaces (id 0 and below) stop after the items: no window state is kept, and no user workspace
// is updated.
void Console::storeCurrentWorkspace()
{
    if (!m_currentWorkspace)
        return;
    for (WorkspaceItem *item : m_currentWorkspace->items()) {
        QSkinnedDockWidget *dock = item->dock;
        if (!dock)
            continue;
        const QPoint pos = dock->pos();
        item->geometry = QRect(pos, dock->size());
        item->floating = dock->isFloating();
        item->name = dock->windowTitle();
        item->visible = dock->isVisible();
        item->pinned = dock->isPinned();
        if (auto *holder = qobject_cast<JobViewHolder *>(dock->contentWidget()))
            holder->saveState(&item->statusMap);
        ConsoleSubmission::savePanelState(dock->contentWidget(), &item->statusMap);
        ConsoleReports::saveLogsView(dock->contentWidget(), &item->statusMap);
        ConsoleNodes::saveHolderState(dock->contentWidget(), &item->statusMap);
    }
    if (m_currentWorkspaceId <= 0)
        return;
    // The window state is saved with version 0 into the working copy. The whole copy then replaces
    // the user workspace with the same id; if no user workspace has that id, nothing is kept.
    m_currentWorkspace->setState(saveState(0));
    for (Workspace *workspace : qAsConst(m_userWorkspaces)) {
        if (workspace->id() == m_currentWorkspaceId) {
            workspace->copyFrom(*m_currentWorkspace);
            break;
        }
    }
}

// Stores the workspace first, so the one being left keeps its last layout. Then every item and its
// dock is taken off the window and deleted, leaving the item list empty.
void Console::closeAllViews()
{
    if (!m_currentWorkspace)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    storeCurrentWorkspace();
    QList<WorkspaceItem *> &items = m_currentWorkspace->items();
    while (!items.isEmpty()) {
        WorkspaceItem *item = items.takeFirst();
        if (item->dock) {
            removeDockWidget(item->dock);
            delete item->dock;
        }
        delete item;
    }
    QApplication::restoreOverrideCursor();
}

void Console::onDockDestroyed(QDockWidget *dock)
{
    if (ConsoleMessages::warning(
            this,
            tr("Closing the view will remove it from the current workspace, you may need to "
               "recreate it later.\nYou should consider using the hide button. Do you want to "
               "continue ?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    removeViewDock(dock);
}

// Only the first item holding this dock is removed; a dock with no item is ignored. The item's
// type is read before it is deleted. The dock is freed with deleteLater, once the current event
// has been handled. jobsViewsChanged is emitted only when a queue view left.
void Console::removeViewDock(QDockWidget *dock)
{
    QList<WorkspaceItem *> &items = m_currentWorkspace->items();
    for (int i = 0; i < items.size(); ++i) {
        WorkspaceItem *item = items.at(i);
        if (item->dock != dock)
            continue;
        removeDockWidget(dock);
        items.removeAt(i);
        const bool queue = item->type == WorkspaceItem::QueueView;
        delete item;
        dock->deleteLater();
        if (queue)
            emit jobsViewsChanged();
        return;
    }
}

// Returns null before the views are built or without a working copy. The menu has no parent, so
// the caller owns it. It lists one toggle action per dock.
QMenu *Console::createViewsMenu()
{
    if (!m_viewsBuilt || !m_currentWorkspace)
        return nullptr;
    auto *menu = new QMenu();
    for (WorkspaceItem *item : m_currentWorkspace->items()) {
        if (item->dock)
            menu->addAction(item->dock->toggleViewAction());
    }
    return menu;
}

// A new view takes the workspace's next view id and the default title from viewName. It floats, is
// unpinned, has no geometry, and gets the workspace's alignment as areaFlag, so alignment 1 puts
// it on the left. A new panel starts from an empty state map.
void Console::createView(int type)
{
    const int id = m_currentWorkspace->takeNextViewId();
    const QString name = viewName(type, id);
    const QRect null;
    QSkinnedDockWidget *dock = createViewDock(type, id, name, nullptr,
                                              m_currentWorkspace->alignment(), true, false, null);
    m_currentWorkspace->items().append(
        new WorkspaceItem(type, id, name, null, true, true, false, dock));
    dock->show();
    if (type == WorkspaceItem::QueueView)
        emit jobsViewsChanged();
    else if (type == WorkspaceItem::SubmissionPanel)
        ConsoleSubmission::restorePanelState(dock->contentWidget(), {});
}

// Returns null when there is no menu bar or chooser, when the index is out of range, and for the
// separator, whose integer data holds no workspace.
Workspace *Console::workspaceAt(int index) const
{
    QComboBox *chooser = menuBar ? menuBar->workspaceChooser() : nullptr;
    if (!chooser || index < 0 || index >= chooser->count())
        return nullptr;
    return chooser->itemData(index).value<Workspace *>();
}

// Rebuilds the chooser with its signals blocked, so clearing and refilling it switch nothing. The
// layout is fixed: 0 to 2 are built in, 3 is the separator, and user workspaces follow in list
// order. The entry is then selected by id: -1, -2 and -3 map to 0, 1 and 2, and any other id is
// searched from index 4.
void Console::fillWorkspaceChooser(int id)
{
    QComboBox *chooser = menuBar->workspaceChooser();
    {
        const QSignalBlocker blocker(chooser);
        chooser->clear();
        chooser->addItem(tr("Default right submission"),
                         QVariant::fromValue(m_defaultRightWorkspace));
        chooser->addItem(tr("Default left submission"), QVariant::fromValue(m_defaultLeftWorkspace));
        chooser->addItem(tr("Default floating views"),
                         QVariant::fromValue(m_defaultFloatingWorkspace));
        chooser->addItem(tr("--------------------------"), QVariant(0));
        for (Workspace *workspace : qAsConst(m_userWorkspaces))
            chooser->addItem(workspace->name(), QVariant::fromValue(workspace));
        chooser->setCurrentIndex(-1);
    }
    int target = -1;
    if (id == -1)
        target = 0;
    else if (id == -2)
        target = 1;
    else if (id == -3)
        target = 2;
    else {
        for (int i = SeparatorEntry + 1; i < chooser->count(); ++i) {
            Workspace *workspace = workspaceAt(i);
            if (workspace && workspace->id() == id)
                target = i;
        }
    }
    // The final selection decides the current workspace, as a user's would.
    chooser->setCurrentIndex(target);
    if (target < 0)
        workspaceChanged(-1);
    setWorkspaceActionsEnabled(m_currentWorkspaceId > 0);
}

// Writes the file first. A workspace with a different id is switched to: the submission forms are
// kept, the old views are closed and stored, the new workspace is copied into the working copy and
// built, and the forms are restored. The same id does nothing.
void Console::workspaceChanged(int index)
{
    saveWorkspaces();
    QComboBox *chooser = menuBar->workspaceChooser();
    Workspace *workspace = workspaceAt(index);
    if (workspace) {
        if (workspace->id() == m_currentWorkspaceId)
            return;
        ConsoleSubmission::keepForms(*this);
        closeAllViews();
        m_currentWorkspace->copyFrom(*workspace);
        m_currentWorkspaceId = workspace->id();
        buildWorkspace();
        ConsoleSubmission::restoreForms(*this);
        setWorkspaceActionsEnabled(m_currentWorkspaceId > 0);
        return;
    }
    // For a null entry, the chooser goes back to the current workspace's entry. If that entry is
    // gone, id -1 and entry 0, the default right layout, are used.
    for (int i = 0; i < chooser->count(); ++i) {
        Workspace *candidate = workspaceAt(i);
        if (candidate && candidate->id() == m_currentWorkspaceId) {
            chooser->setCurrentIndex(i);
            return;
        }
    }
    m_currentWorkspaceId = -1;
    chooser->setCurrentIndex(0);
}

// Reads the user workspaces, and the id to select, from Workspaces.xml in the user data folder;
// selected starts as the current id. A missing file returns false silently, and an unreadable one
// warns first. In neither case is the chooser refilled.
bool Console::loadWorkspaces()
{
    WorkspacesFile file(userDataFile(QStringLiteral("Workspaces.xml")));
    int selected = m_currentWorkspaceId;
    const WorkspacesFile::LoadResult result = file.load(m_userWorkspaces, &selected, this);
    if (result == WorkspacesFile::Missing)
        return false;
    if (result == WorkspacesFile::Unreadable) {
        ConsoleMessages::warning(this, file.loadFailureMessage());
        return false;
    }
    fillWorkspaceChooser(selected);
    return true;
}

bool Console::saveWorkspaces()
{
    // Nothing is written before a connection has shown the views.
    if (!m_viewsBuilt)
        return true;
    WorkspacesFile file(userDataFile(QStringLiteral("Workspaces.xml")));
    // Saves the selected entry's id, or -1 when the selection holds no workspace. A warning with
    // the path and the error follows a failed write.
    Workspace *selected = workspaceAt(menuBar->workspaceChooser()->currentIndex());
    if (file.save(m_userWorkspaces, selected ? selected->id() : -1))
        return true;
    ConsoleMessages::warning(this, tr("Workspaces won't be saved:\nCannot write file %1:\n%2.")
                                       .arg(file.path(), file.errorString()));
    return false;
}

// One past the highest user id, and at least 1. Gaps left by removals are not reused: ids 1 and 4
// give 5, and an empty list gives 1.
int Console::nextWorkspaceId() const
{
    int next = 1;
    for (Workspace *workspace : m_userWorkspaces)
        next = qMax(next, workspace->id() + 1);
    return next;
}

// An exact, case-sensitive match over user workspaces only, so a user workspace may share a
// built-in's name.
bool Console::workspaceNameExists(const QString &name) const
{
    for (Workspace *workspace : m_userWorkspaces) {
        if (workspace->name() == name)
            return true;
    }
    return false;
}

namespace {
// Returns the items of that type in workspace order, or an empty list for a null workspace. The
// items stay owned by the workspace.
QList<WorkspaceItem *> itemsOfType(Workspace *workspace, int type)
{
    QList<WorkspaceItem *> result;
    if (!workspace)
        return result;
    for (WorkspaceItem *item : workspace->items()) {
        if (item->type == type)
            result.append(item);
    }
    return result;
}
} // namespace

QList<WorkspaceItem *> Console::queueViews() const
{
    return itemsOfType(m_currentWorkspace, WorkspaceItem::QueueView);
}

QList<WorkspaceItem *> Console::instancesViews() const
{
    return itemsOfType(m_currentWorkspace, WorkspaceItem::InstancesView);
}

QList<WorkspaceItem *> Console::submissionPanels() const
{
    return itemsOfType(m_currentWorkspace, WorkspaceItem::SubmissionPanel);
}

// Returns the first item in the working copy with that view id, or null.
WorkspaceItem *Console::findWorkspaceItem(int viewId) const
{
    if (!m_currentWorkspace)
        return nullptr;
    for (WorkspaceItem *item : m_currentWorkspace->items()) {
        if (item->id == viewId)
            return item;
    }
    return nullptr;
}

// Asks again until the name is non-empty and unused, or the dialog is cancelled. The current
// layout is stored first, so the copy carries the live docks. Refilling the chooser with the new
// id then switches to the copy and rebuilds the same layout.
void Console::workspaceDuplicate()
{
    const int id = nextWorkspaceId();
    QString name;
    for (;;) {
        bool ok = false;
        name = ConsoleMessages::getText(this, tr("New workspace name:"), tr("Untitled"), &ok);
        if (!ok)
            return;
        if (name.isEmpty()) {
            ConsoleMessages::warning(this, tr("Workspace name cannot be empty!"));
            continue;
        }
        if (workspaceNameExists(name)) {
            ConsoleMessages::warning(this, tr("The workspace name already exists!"));
            continue;
        }
        break;
    }
    storeCurrentWorkspace();
    auto *workspace = new Workspace(this);
    workspace->copyFrom(*m_currentWorkspace);
    workspace->setId(id);
    workspace->setName(name);
    m_userWorkspaces.append(workspace);
    fillWorkspaceChooser(id);
}

// Only user workspaces can be renamed. Keeping the old name passes the checks but ends with no
// change. A new name goes to the stored workspace, the working copy and the chooser entry.
void Console::workspaceRename()
{
    QComboBox *chooser = menuBar->workspaceChooser();
    const int index = chooser->currentIndex();
    Workspace *workspace = workspaceAt(index);
    if (!isUserWorkspace(this, workspace, tr("Default workspaces cannot be renamed!")))
        return;
    QString name;
    for (;;) {
        bool ok = false;
        name = ConsoleMessages::getText(this, tr("Workspace name:"), workspace->name(), &ok);
        if (!ok)
            return;
        if (name.isEmpty()) {
            ConsoleMessages::warning(this, tr("Workspace name cannot be empty!"));
            continue;
        }
        if (name != workspace->name() && workspaceNameExists(name)) {
            ConsoleMessages::warning(this, tr("The workspace name already exists!"));
            continue;
        }
        break;
    }
    if (name == workspace->name())
        return;
    workspace->setName(name);
    m_currentWorkspace->setName(name);
    chooser->setItemText(index, name);
}

void Console::workspaceRemove()
{
    QComboBox *chooser = menuBar->workspaceChooser();
    const int index = chooser->currentIndex();
    Workspace *workspace = workspaceAt(index);
    // Built-in entries and the separator are refused before any question is asked.
    if (!isUserWorkspace(this, workspace, tr("Default workspaces cannot be deleted!")))
        return;
    if (ConsoleMessages::warning(this,
                                 tr("Are you sure you want to remove the selected workspace ?"),
                                 QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_userWorkspaces.removeAll(workspace);
    delete workspace;
    // The entry still points at the deleted workspace; it goes right after
    // the switch, which reads only the entry it switches to.
    chooser->setItemData(index, QVariant(0));
    chooser->setCurrentIndex(0);
    // With index 0 current, removing an entry at index 4 or above leaves the selection where it
    // is, so no second switch follows.
    chooser->removeItem(index);
}

QMenu *Console::createPopupMenu()
{
    // The window's context menu over docks and toolbars; before the views are built there is none.
    return createViewsMenu();
}

// ---- the panel's share of the window

QList<QDockWidget *> Console::dockedPanels() const
{
    // Only visible, docked submission panels count. Floating or hidden panels take no share of the
    // width.
    QList<QDockWidget *> panels;
    for (WorkspaceItem *item : submissionPanels())
        if (item->dock && item->dock->isVisible() && !item->dock->isFloating())
            panels << item->dock;
    return panels;
}

// Gives the docked panels m_panelShare of the window width and the other visible docked views the
// rest. For example, a width of 1200 and a share of 0.25 give panels 300 and views 900; the
// product is truncated to an int.
void Console::keepPanelShare()
{
    const QList<QDockWidget *> panels = dockedPanels();
    if (panels.isEmpty() || !m_currentWorkspace)
        return;
    // Without a central widget the views' side takes the rest: both sides
    // are sized, else the window shares its growth out between them.
    QList<QDockWidget *> views;
    for (WorkspaceItem *item : m_currentWorkspace->items())
        if (item->dock && item->dock->isVisible() && !item->dock->isFloating() && !panels.contains(item->dock))
            views << item->dock;
    const int panelWidth = int(width() * m_panelShare);
    resizeDocks(views, QVector<int>(views.size(), width() - panelWidth).toList(), Qt::Horizontal);
    resizeDocks(panels, QVector<int>(panels.size(), panelWidth).toList(), Qt::Horizontal);
}

// A workspace with a stored window state keeps the sizes it was restored with.
void Console::keepPanelShareAfterRestore()
{
    if (m_currentWorkspace && m_currentWorkspace->state().isEmpty())
        keepPanelShare();
}

void Console::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Only width changes count; a resize of height alone leaves the split alone.
    if (event->oldSize().width() != event->size().width())
        keepPanelShare();
}

// A press records the first panel's width. After the base class has handled the release, and so
// the separator drag, a changed width sets the new share. For example, 360 in a 1200-wide window
// gives 0.3. -1 means no press is pending.
bool Console::event(QEvent *event)
{
    // The window's own presses and releases are those on its separators.
    const QList<QDockWidget *> panels = dockedPanels();
    if (event->type() == QEvent::MouseButtonPress && !panels.isEmpty())
        m_panelWidthAtPress = panels.first()->width();
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::MouseButtonRelease && m_panelWidthAtPress >= 0) {
        // Checking for a positive width keeps the share's division off zero.
        if (!panels.isEmpty() && panels.first()->width() != m_panelWidthAtPress && width() > 0)
            m_panelShare = double(panels.first()->width()) / width();
        m_panelWidthAtPress = -1;
    }
    return handled;
}
