#include "Workspace.h"

#include "QSkinnedDockWidget.h"

#include <QMainWindow>
#include <QScreen>
#include <QToolBar>

namespace {

// Where the window's menu bar and top toolbars end on the screen.
int barsBottom(QMainWindow *window)
{
    int bottom = window->mapToGlobal(QPoint(0, 0)).y();
    QList<QWidget *> bars{window->menuWidget()};
    for (QToolBar *bar : window->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        if (window->toolBarArea(bar) == Qt::TopToolBarArea && !bar->isFloating())
            bars.append(bar);
    for (const QWidget *bar : qAsConst(bars))
        if (bar && bar->isVisible())
            bottom = qMax(bottom, bar->mapToGlobal(QPoint(0, bar->height())).y());
    return bottom;
}

} // namespace

Workspace::Workspace(QObject *parent) : QObject(parent), m_name(tr("Untitled"))
{
}

Workspace::~Workspace()
{
    qDeleteAll(m_items);
}

int Workspace::takeNextViewId()
{
    return m_nextViewId++;
}

void Workspace::updateNextViewId()
{
    int next = 0;
    for (const WorkspaceItem *item : qAsConst(m_items)) {
        if (item->id >= next)
            next = item->id + 1;
    }
    m_nextViewId = next;
}

void Workspace::createDefaultViews(int id)
{
    m_id = id;
    m_alignment = id == -2 ? 1 : 0;
    const bool floating = id == -3;
    const struct
    {
        int type;
        QString name;
    } views[] = {{WorkspaceItem::InstancesView, tr("Instances view")},
                 {WorkspaceItem::QueueView, tr("Queue view")},
                 {WorkspaceItem::LogsView, tr("Logs view")},
                 {WorkspaceItem::SubmissionPanel, tr("Submission panel")}};
    for (const auto &view : views)
        m_items.append(new WorkspaceItem(view.type, takeNextViewId(), view.name, QRect(), floating,
                                         true, false, nullptr));
}

void Workspace::restoreViews(QMainWindow *window)
{
    if (!window)
        return;
    QRect area = window->screen()->availableGeometry();
    if (m_state.isEmpty()) {
        // Views placed by default float below the menu and toolbars, never
        // over them; a view the user put there stays where it was put.
        area.setTop(qMax(area.top(), barsBottom(window)));
        const int w = window->width();
        const int h = window->height();
        const int panelWidth = int(w * DefaultPanelShare);
        QList<QDockWidget *> panels;
        QList<QDockWidget *> views;
        for (WorkspaceItem *item : qAsConst(m_items)) {
            if (!item->dock)
                continue;
            if (item->type == WorkspaceItem::SubmissionPanel) {
                item->dock->resize(panelWidth, h);
                panels.append(item->dock);
            } else {
                item->dock->resize(3 * (w / 4), h / 3);
                views.append(item->dock);
            }
            item->dock->show();
        }
        // A docked widget keeps no size of its own: the window's layout
        // would give each view only its minimum, leaving the last ones
        // without a whole row. The layout takes the sizes from here.
        auto each = [](int size, int count) {
            QList<int> sizes;
            for (int i = 0; i < count; ++i)
                sizes.append(size);
            return sizes;
        };
        window->resizeDocks(views, each(h / 3, views.size()), Qt::Vertical);
        window->resizeDocks(views, each(3 * (w / 4), views.size()), Qt::Horizontal);
        window->resizeDocks(panels, each(panelWidth, panels.size()), Qt::Horizontal);
    } else {
        window->restoreState(m_state, 0);
    }
    for (WorkspaceItem *item : qAsConst(m_items)) {
        if (item->dock && item->visible)
            item->dock->show();
    }
    // Sizes made from the main window's (or kept from a larger screen)
    // would leave a floating view's edge, and its buttons, off the screen.
    for (WorkspaceItem *item : qAsConst(m_items)) {
        if (item->dock && item->dock->isFloating())
            item->dock->setGeometry(fitInside(item->dock->geometry(), area));
    }
}

QRect Workspace::fitInside(QRect rect, const QRect &area)
{
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(qBound(area.left(), rect.left(), area.right() - rect.width() + 1));
    rect.moveTop(qBound(area.top(), rect.top(), area.bottom() - rect.height() + 1));
    return rect;
}

void Workspace::hideViews()
{
    for (WorkspaceItem *item : qAsConst(m_items)) {
        if (item->dock)
            item->dock->hide();
    }
}

void Workspace::copyFrom(const Workspace &other)
{
    if (&other == this)
        return;
    for (WorkspaceItem *item : qAsConst(m_items)) {
        delete item->dock;
        delete item;
    }
    m_items.clear();
    m_alignment = other.m_alignment;
    m_name = other.m_name;
    m_state = other.m_state;
    m_nextViewId = other.m_nextViewId;
    m_id = other.m_id;
    for (const WorkspaceItem *item : other.m_items) {
        auto *copy = new WorkspaceItem(item->type, item->id, item->name, item->geometry,
                                       item->floating, item->visible, item->pinned, nullptr);
        copy->statusMap = item->statusMap;
        m_items.append(copy);
    }
}
