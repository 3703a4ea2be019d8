/*
 * Builds the rights tree from the farm's rights table and converts between check states and 64-bit
 * masks. For each column, setRightsChecks records the loaded mask and the pair row's loaded state.
 * collectRights reads these back, so bits without a row survive a save and the pair row writes
 * only when its state changed. Call setRightsChecks for a column before collectRights, or that
 * column's loaded mask is zero.
 */
#include "rightsMask.h"

#include <QHeaderView>

#include <iterator>

namespace rights {

const QVector<row> &table()
{
    // Copied from the table once, on the first call. Row order is the tree's item order, which the
    // index-based loops of rightsTree rely on.
    static const QVector<row> rows(std::begin(RClientLib::Rights::Table),
                                   std::end(RClientLib::Rights::Table));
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
        // Only the pair row can show partly checked: when the mask holds one of its two bits, held
        // is non-zero but differs from the row's mask.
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
    // Starts from the loaded bits that no row shows. A loaded bit outside shownBits stays set
    // whatever the boxes say.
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
