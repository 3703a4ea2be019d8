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

    // The same order made a row at a time (a merge sort from the bottom
    // up), for a level too large to sort in one turn of the event loop.
    class Sorting
    {
    public:
        Sorting(QVector<QString> names, QVector<QString> folded);
        // Places one row; true once the order is made.
        bool step();
        QVector<int> takeRows();

    private:
        bool less(int left, int right) const;

        QVector<QString> m_names;
        QVector<QString> m_folded;
        // Runs of `m_width` rows in order, merged pairwise into `m_merged`;
        // the pair under way spans [m_start, m_end), its halves read from
        // m_left and m_right, written at m_out.
        QVector<int> m_rows;
        QVector<int> m_merged;
        int m_width = 1;
        int m_leftEnd = 0;
        int m_left = 0;
        int m_right = 0;
        int m_end = 0;
        int m_out = 0;
    };
    // Whether the job at `left` comes before the one at `right`.
    static bool less(const QVector<job *> &list, int left, int right);

private:
    QHash<int, QVector<int>> m_levels;
};
