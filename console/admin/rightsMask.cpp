#include "rightsMask.h"

#include <QHeaderView>

namespace rights {

const QVector<row> &table()
{
    static const QVector<row> rows = {
        {"Manage own jobs", 1ULL << 0},
        {"Manage jobs belonging to others", 1ULL << 1},
        {"Change jobs priorities", 1ULL << 2},
        {"Delete own jobs", 1ULL << 3},
        {"Delete jobs belonging to others", 1ULL << 4},
        {"Lock/Unlock own jobs", 1ULL << 5},
        {"Lock/Unlock jobs belonging to others", 1ULL << 6},
        {"Can archive/unarchive own jobs", 1ULL << 29},
        {"Can archive/unarchive jobs belonging to others", 1ULL << 30},
        {"Change node status (Pause/Resume)", 1ULL << 7},
        {"Manage node processes", 1ULL << 8},
        {"Set node notes", 1ULL << 9},
        {"Manage node logs", 1ULL << 10},
        {"Manage node exclusions", 1ULL << 11},
        {"Soft restart a node", 1ULL << 13},
        {"Send system events to a node", 1ULL << 14},
        {"Change a node priority", 1ULL << 15},
        {"Change a node configuration", 1ULL << 16},
        {"Configure Dispatcher", 1ULL << 17},
        {"Configure repositories", 1ULL << 44},
        {"Configure accounts", 1ULL << 45},
        {"Configure pools", 1ULL << 46},
        {"Configure mails", 1ULL << 47},
        {"Configure templates", 1ULL << 48},
        {"Change Dispatcher status", ChangeDispatcherStatus},
        {"Soft restart Dispatcher", 1ULL << 19},
        {"Send jobs", 1ULL << 20},
        {"Clear the Dispatcher logs", 1ULL << 21},
        {"Can change own password", 1ULL << 22},
        {"Can manage the history database", 1ULL << 25},
        {"Can import the queue", 1ULL << 26},
        {"Can export the queue", 1ULL << 31},
        {"Can login over TCP", 1ULL << 23},
        {"Can login on the web server", 1ULL << 24},
        {"Receives nodes", 1ULL << 32},
        {"Receives nodes updates", 1ULL << 33},
        {"Receives jobs", 1ULL << 34},
        {"Receives own jobs updates", 1ULL << 36},
        {"Receives others jobs updates", 1ULL << 35},
        {"Receives own chunks", 1ULL << 37},
        {"Receives others chunks", 1ULL << 38},
        {"Receives own chunks updates", 1ULL << 39},
        {"Receives others chunks updates", 1ULL << 40},
        {"Receives logs", 1ULL << 41},
        {"Receives logs updates", 1ULL << 43},
        {"Submit Python scripts", 1ULL << 49},
        {"Is an admin", AllRights},
    };
    return rows;
}

unsigned long long shownBits()
{
    unsigned long long bits = 0;
    for (const row &r : table())
        bits |= r.mask;
    return bits;
}

} // namespace rights

userRightItem::userRightItem(QTreeWidget *tree, const QString &label)
    : QTreeWidgetItem(tree)
{
    setText(0, label);
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
}

rightsTree::rightsTree(int maskColumns, QWidget *parent)
    : QTreeWidget(parent)
{
    QStringList headers{tr("Right"), tr("Allow")};
    if (maskColumns > 1)
        headers << tr("Deny");
    setColumnCount(headers.size());
    setHeaderLabels(headers);
    setRootIsDecorated(false);
    for (const rights::row &r : rights::table()) {
        auto *item = new userRightItem(this, tr(r.label));
        for (int column = 1; column < headers.size(); ++column)
            item->setCheckState(column, Qt::Unchecked);
    }
    setColumnWidth(0, 300);
}

void rightsTree::setRightsChecks(unsigned long long mask, int column)
{
    if (column < 1 || column >= columnCount())
        return;
    m_loaded[column] = mask;
    const auto &rows = rights::table();
    for (int i = 0; i < rows.size(); ++i) {
        const unsigned long long held = mask & rows[i].mask;
        Qt::CheckState state = held ? Qt::Checked : Qt::Unchecked;
        if (i == rights::DispatcherStatusRow && held && held != rows[i].mask)
            state = Qt::PartiallyChecked;
        topLevelItem(i)->setCheckState(column, state);
    }
    m_pairLoaded[column] = topLevelItem(rights::DispatcherStatusRow)->checkState(column);
}

unsigned long long rightsTree::collectRights(int column) const
{
    if (column < 1 || column >= columnCount())
        return 0;
    const auto &rows = rights::table();
    unsigned long long mask = m_loaded[column] & ~rights::shownBits();
    for (int i = 0; i < rows.size(); ++i) {
        if (i == rights::DispatcherStatusRow)
            continue;
        if (topLevelItem(i)->checkState(column) == Qt::Checked)
            mask |= rows[i].mask;
    }
    // The pair row overrides its two bits only when the user changed it.
    const Qt::CheckState pair = topLevelItem(rights::DispatcherStatusRow)->checkState(column);
    if (pair != m_pairLoaded[column]) {
        if (pair == Qt::Checked)
            mask |= rights::ChangeDispatcherStatus;
        else if (pair == Qt::Unchecked)
            mask &= ~rights::ChangeDispatcherStatus;
    }
    return mask;
}
