#pragma once

#include "WorkspaceItem.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>

class QMainWindow;

// A named arrangement of the console's dock views. Ids: -1, -2 and -3 are the
// built-in layouts "Default Right Submission", "Default Left Submission" and
// "Default Floating views"; user workspaces count from 1. The workspace owns
// its items but not their docks.
class Workspace : public QObject
{
    Q_OBJECT

public:
    // The part of the window's width a docked submission panel takes by
    // default.
    static constexpr double DefaultPanelShare = 0.25;

    explicit Workspace(QObject *parent = nullptr);
    ~Workspace() override;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    // The views, in order; the console edits this list in place.
    QList<WorkspaceItem *> &items() { return m_items; }
    const QList<WorkspaceItem *> &items() const { return m_items; }

    // Nonzero puts submission panels on the left and the other views on the
    // right; 0 the reverse.
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment) { m_alignment = alignment; }

    // The main window's dock state (QMainWindow::saveState, version 0).
    QByteArray state() const { return m_state; }
    void setState(const QByteArray &state) { m_state = state; }

    int nextViewId() const { return m_nextViewId; }
    // Returns the next view id and moves past it.
    int takeNextViewId();
    // Sets the next view id above every item's id.
    void updateNextViewId();

    // Sets the id and appends the four default views.
    void createDefaultViews(int id);
    // Shows the docks on the main window: sized by rule when no state was
    // captured, else by the captured state.
    // Floating views are then fitted into the available screen area.
    void restoreViews(QMainWindow *window);
    // The rectangle made no larger than the area and moved inside it.
    static QRect fitInside(QRect rect, const QRect &area);
    void hideViews();
    // Replaces everything by a copy of the other workspace; the discarded
    // items' docks are deleted, the copies have none.
    void copyFrom(const Workspace &other);

private:
    QString m_name;
    int m_nextViewId = 0;
    int m_id = -1;
    QList<WorkspaceItem *> m_items;
    int m_alignment = 2;
    QByteArray m_state;
};

Q_DECLARE_METATYPE(Workspace *)
