#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class job;

// The rows of each level of the queue in the order a view sorted by name
// shows them (ties by row), kept by the jobs model for every view: a view
// opening sorted by name takes it instead of sorting the level itself.
// A level's order is made on first use and then follows the level's
// insertions, removals and renames; a level is named by its folder's id
// (0: the root).
class JobNameOrder
{
public:
    const QVector<int> &rows(int folderId, const QVector<job *> &list);
    // The list holds the new row already.
    void inserted(int folderId, const QVector<job *> &list, int row);
    // The list no longer holds the row.
    void removed(int folderId, int row);
    // The job at the row has a new name.
    void renamed(int folderId, const QVector<job *> &list, int row);
    // A level's order made elsewhere (by sortRows).
    void adopt(int folderId, QVector<int> rows) { m_levels.insert(folderId, std::move(rows)); }
    // The level's order is made again when next used.
    void forget(int folderId) { m_levels.remove(folderId); }
    void clear() { m_levels.clear(); }

    // The rows of a level by their names and the names case-folded, in
    // name order (ties by row).
    static QVector<int> sortRows(const QVector<QString> &names, const QVector<QString> &folded);
    // Whether the job at `left` comes before the one at `right`.
    static bool less(const QVector<job *> &list, int left, int right);

private:
    QHash<int, QVector<int>> m_levels;
};
