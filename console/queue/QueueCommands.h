#pragma once

#include <core/ActionKeys.h>
#include <core/DispatcherSession.h>
#include <core/ViewKeys.h>

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The rights a command needs of every job it acts on: one mask for the
// user's own jobs, one for others' (a right that does not depend on the
// owner has the same mask in both; any bit of a mask will do). None when
// both are 0.
struct JobRights
{
    unsigned long long own = 0;
    unsigned long long others = 0;

    // Whether the user holds them for jobs among which are his own
    // (ownJobs) and others' (othersJobs).
    bool heldFor(const DispatcherSession &session, bool ownJobs, bool othersJobs) const
    {
        if (own == 0 && others == 0)
            return true;
        return (!ownJobs || session.hasRight(own)) && (!othersJobs || session.hasRight(others));
    }
};

// One command of a queue view or window: its action key, the shortcut that
// runs it (key 0: none), what its key and what its menu entry ask of the
// selection beyond its rights (the view's rules: they may differ), the
// rights every way of running it needs, and its handler.
template <typename View>
struct QueueCommand
{
    const char *command;
    int key;
    Qt::KeyboardModifiers modifiers;
    int keyRule;
    int menuRule;
    JobRights rights;
    std::function<void(View &)> run;
    // A selection and a connection first; the tree's own keys need neither.
    bool needsSelection = true;
};

// A view's one table of commands, in its order (where two rows share a
// key, the first runs), found by key or by action key.
template <typename View>
class QueueCommands
{
public:
    using Row = QueueCommand<View>;

    QueueCommands() = default;
    explicit QueueCommands(QList<Row> rows) : m_rows(std::move(rows))
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            const QString command = QLatin1String(m_rows.at(i).command);
            Q_ASSERT_X(!m_index.contains(command), m_rows.at(i).command, "a command twice");
            m_index.insert(command, i);
        }
    }

    const QList<Row> &rows() const { return m_rows; }
    bool contains(const QString &command) const { return m_index.contains(command); }
    // The command's row, null when the table has none.
    const Row *row(const QString &command) const
    {
        const auto found = m_index.constFind(command);
        return found == m_index.constEnd() ? nullptr : &m_rows.at(found.value());
    }
    // The same for a command sent by a menu, a mapper or a caller: one the
    // table does not hold is a slip, logged in the view's category.
    const Row *handler(const QString &command, const QLoggingCategory &(*category)(),
                       const char *view) const
    {
        const Row *found = row(command);
        if (!found)
            ActionKeys::unknown(category, view, command);
        return found;
    }
    // The row bound to a key.
    const Row *bound(int key, Qt::KeyboardModifiers modifiers) const
    {
        return ViewKeys::find(m_rows, key, modifiers);
    }
    // A menu entry's text with the hint of its command's key.
    QString label(const QString &text, const QString &command) const
    {
        return ViewKeys::label(m_rows, text, command);
    }

private:
    QList<Row> m_rows;
    QHash<QString, int> m_index;
};
