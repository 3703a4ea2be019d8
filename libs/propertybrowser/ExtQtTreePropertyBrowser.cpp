/*
 * Shows properties as a two-column tree and keeps two maps, browser item to tree item and back, in
 * step with the abstract browser's itemInserted, itemRemoved and itemChanged calls. updateItem
 * writes a property's name, value text, tips, icon, column span and enabled state into its tree
 * item, and a change of enabled state cascades down through the children. The view starts editing
 * on a left press in the value column or on Return, Enter or Space. The delegate builds editors
 * through the browser's createEditor and tracks the one being edited, so that disabling an item
 * can close its editor. Activator check boxes are written back to an ExtVariantManager from either
 * the view's itemChanged or its itemClicked signal, and m_toggledItem makes one press write only
 * once.
 */
#include "ExtQtTreePropertyBrowser.h"

#include "ExtQtTreePropertyBrowser_p.h"
#include "ExtVariantManager.h"

#include <rframework/ShownText.h>


#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

ExtQtPropertyEditorView::ExtQtPropertyEditorView(ExtQtTreePropertyBrowser *browser, QWidget *parent)
    : QTreeWidget(parent), m_browser(browser)
{
    // Double-clicking a header section resizes that column to fit its contents; the header starts
    // hidden, so this only applies after setHeaderVisible(true).
    connect(header(), &QHeaderView::sectionDoubleClicked, this, &QTreeView::resizeColumnToContents);
}

void ExtQtPropertyEditorView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // The copy carries the fill into the AlternateBase colour, so that QTreeWidget::drawRow's
    // alternating row shading paints the same colour instead of covering it.
    QStyleOptionViewItem opt = option;
    QtProperty *property = m_browser->indexToProperty(index);
    QColor fill;
    // When marking is on, rows of properties without a value take the palette's dark colour. Other
    // rows take the colour of their nearest coloured ancestor, or an invalid colour, which leaves
    // the default background.
    if (property && !property->hasValue() && m_browser->m_markPropertiesWithoutValue)
        fill = option.palette.color(QPalette::Dark);
    else
        fill = m_browser->calculatedBackgroundColor(m_browser->indexToBrowserItem(index));
    if (fill.isValid()) {
        painter->fillRect(option.rect, fill);
        opt.palette.setColor(QPalette::AlternateBase, fill);
    }
    QTreeWidget::drawRow(painter, opt, index);
    // The style's table grid colour comes back as an int and is read as an RGB value; the line is
    // drawn along the row's bottom pixel after the row itself, so the row's content cannot cover
    // it.
    const QColor grid = static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt));
    painter->save();
    painter->setPen(QPen(grid));
    painter->drawLine(opt.rect.x(), opt.rect.bottom(), opt.rect.right(), opt.rect.bottom());
    painter->restore();
}

void ExtQtPropertyEditorView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Only when no editor is open; with one open, the key falls through to QTreeWidget's
        // default handling.
        if (!m_browser->m_delegate->editedItem()) {
            const QTreeWidgetItem *item = currentItem();
            const Qt::ItemFlags wanted = Qt::ItemIsEditable | Qt::ItemIsEnabled;
            // Both the editable and the enabled flag must be set, because the masked flags must
            // equal the whole mask, and the row needs at least two columns.
            if (item && item->columnCount() >= 2 && (item->flags() & wanted) == wanted) {
                event->accept();
                QModelIndex index = currentIndex();
                // Editors exist only in column 1, since createEditor returns null elsewhere, so a
                // current index on the name column is first moved to the value column.
                if (index.column() == 0) {
                    index = index.sibling(index.row(), 1);
                    setCurrentIndex(index);
                }
                edit(index);
                return;
            }
        }
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void ExtQtPropertyEditorView::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first, so the press has already selected the row and set the current
    // item before editing starts.
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem *item = itemAt(event->pos());
    const Qt::ItemFlags wanted = Qt::ItemIsEditable | Qt::ItemIsEnabled;
    // A left press on the value column of an editable, enabled row opens its editor at once; the
    // row already being edited is left alone.
    if (item && event->button() == Qt::LeftButton && item != m_browser->m_delegate->editedItem()
        && header()->logicalIndexAt(event->pos().x()) == 1 && (item->flags() & wanted) == wanted)
        editItem(item, 1);
}

ExtQtPropertyEditorDelegate::ExtQtPropertyEditorDelegate(ExtQtTreePropertyBrowser *browser)
    : QItemDelegate(browser), m_browser(browser)
{
}

QWidget *ExtQtPropertyEditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                   const QModelIndex &index) const
{
    // Only the value column is editable; returning null tells the view that no editor opens.
    if (index.column() != 1)
        return nullptr;
    QtProperty *property = m_browser->indexToProperty(index);
    QTreeWidgetItem *item = m_browser->indexToTreeItem(index);
    // Disabled rows get no editor, including rows disabled only because an ancestor is, since
    // disableItem clears the flag down the subtree.
    if (!property || !item || !(item->flags() & Qt::ItemIsEnabled))
        return nullptr;
    // The browser may return no editor for a property, and then nothing opens.
    QWidget *editor = m_browser->createEditor(property, parent);
    if (!editor)
        return nullptr;
    // createEditor is const in QItemDelegate, so the filter and the slot are attached to a
    // non-const this; the maps and edited pointers are mutable for the same reason.
    auto *self = const_cast<ExtQtPropertyEditorDelegate *>(this);
    editor->setAutoFillBackground(true);
    // This delegate's own eventFilter keeps the editor open when focus leaves for another window.
    editor->installEventFilter(self);
    connect(editor, &QObject::destroyed, self, &ExtQtPropertyEditorDelegate::slotEditorDestroyed);
    // The two maps let closePropertyEditor find the editor from its property and
    // slotEditorDestroyed find the property from the dying editor. m_editedItem is what the view
    // checks so that Return and presses do not start a second edit.
    m_propertyToEditor.insert(property, editor);
    m_editorToProperty.insert(editor, property);
    m_editedItem = item;
    m_editedWidget = editor;
    return editor;
}

void ExtQtPropertyEditorDelegate::updateEditorGeometry(QWidget *editor,
                                                       const QStyleOptionViewItem &option,
                                                       const QModelIndex &) const
{
    // The editor is one pixel shorter than the cell, so the grid line drawn at the row's bottom
    // stays visible.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
}

QSize ExtQtPropertyEditorDelegate::sizeHint(const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    // Each cell asks for 3 pixels more in width and in height than QItemDelegate would; for
    // example, a 20-pixel-high text cell becomes 23.
    return QItemDelegate::sizeHint(option, index) + QSize(3, 3);
}

void ExtQtPropertyEditorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QtProperty *property = m_browser->indexToProperty(index);
    // An index with no property counts as having a value, so it gets normal painting and its
    // column line.
    const bool hasValue = !property || property->hasValue();
    QStyleOptionViewItem opt = option;
    // Modified properties are bold in the name column, and in every column for a row without a
    // value. The font metrics are rebuilt so that text is measured in the bold font.
    if (property && property->isModified() && (index.column() == 0 || !hasValue)) {
        opt.font.setBold(true);
        opt.fontMetrics = QFontMetrics(opt.font);
    }
    QColor fill;
    // When marking is on, rows without a value get the dark fill and bright text for contrast;
    // other rows take the inherited background colour.
    if (!hasValue && m_browser->m_markPropertiesWithoutValue) {
        fill = opt.palette.color(QPalette::Dark);
        opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::BrightText));
    } else {
        fill = m_browser->calculatedBackgroundColor(m_browser->indexToBrowserItem(index));
    }
    if (fill.isValid())
        painter->fillRect(option.rect, fill);
    // Clearing the focus state drops the focus rectangle that QItemDelegate would otherwise draw.
    opt.state &= ~QStyle::State_HasFocus;
    QItemDelegate::paint(painter, opt, index);

    // The grid colour is read for the active colour group, so it does not change when the window
    // loses focus.
    opt.palette.setCurrentColorGroup(QPalette::Active);
    const QColor grid = static_cast<QRgb>(
        QApplication::style()->styleHint(QStyle::SH_Table_GridLineColor, &opt));
    // A vertical line at the column's trailing edge separates name and value: the right edge in
    // left-to-right layouts, the left edge in right-to-left ones. No line is drawn after the last
    // visible column or on rows without a value.
    if (!m_browser->lastColumn(index.column()) && hasValue) {
        painter->save();
        painter->setPen(QPen(grid));
        const int x = option.direction == Qt::LeftToRight ? option.rect.right() : option.rect.left();
        painter->drawLine(x, option.rect.y(), x, option.rect.bottom());
        painter->restore();
    }
}

bool ExtQtPropertyEditorDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Another window coming up (a file dialog of the editor) keeps it open.
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
        return false;
    // Every other event, including other focus losses, Tab and Escape, gets QItemDelegate's
    // handling, which commits or closes the editor.
    return QItemDelegate::eventFilter(object, event);
}

void ExtQtPropertyEditorDelegate::closePropertyEditor(QtProperty *property)
{
    // Emitting closeEditor lets the view close the editor in the usual way; NoHint moves to no
    // other cell.
    if (QWidget *editor = m_propertyToEditor.value(property))
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ExtQtPropertyEditorDelegate::slotEditorDestroyed(QObject *object)
{
    // Objects not in the map are ignored. For a known editor, both maps drop it, and if it was the
    // edited one the edited item is cleared so that Return and presses can open a new editor.
    auto found = m_editorToProperty.find(object);
    if (found == m_editorToProperty.end())
        return;
    m_propertyToEditor.remove(found.value());
    m_editorToProperty.erase(found);
    if (m_editedWidget == object) {
        m_editedWidget = nullptr;
        m_editedItem = nullptr;
    }
}

ExtQtTreePropertyBrowser::ExtQtTreePropertyBrowser(QWidget *parent)
    : QtAbstractPropertyBrowser(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ExtQtPropertyEditorView(this, this);
    layout->addWidget(m_view);

    m_view->setColumnCount(2);
    m_view->setHeaderLabels({QCoreApplication::translate("QtTreePropertyBrowser", "Property"),
                             QCoreApplication::translate("QtTreePropertyBrowser", "Value")});
    m_view->setAlternatingRowColors(true);
    // Through Qt itself, only the platform edit key starts editing; presses and Return, Enter or
    // Space are handled by the view's own overrides.
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_delegate = new ExtQtPropertyEditorDelegate(this);
    m_view->setItemDelegate(m_delegate);
    m_view->header()->setSectionsMovable(false);
    // Stretch matches the initial m_resizeMode, which setResizeMode compares against before
    // changing anything.
    m_view->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_view->setHeaderHidden(true);
    // The icon is drawn once from the current style and palette.
    m_expandIcon = drawExpandIcon();

    connect(m_view, &QTreeView::collapsed, this, &ExtQtTreePropertyBrowser::slotCollapsed);
    connect(m_view, &QTreeView::expanded, this, &ExtQtTreePropertyBrowser::slotExpanded);
    connect(m_view, &QTreeWidget::currentItemChanged, this,
            &ExtQtTreePropertyBrowser::slotCurrentTreeItemChanged);
    connect(m_view, &QTreeWidget::itemClicked, this,
            &ExtQtTreePropertyBrowser::slotCurrentTreeItemPressed);
    connect(m_view, &QTreeWidget::itemChanged, this, &ExtQtTreePropertyBrowser::slotTreeItemChanged);
    // The two current-item connections mirror each other; m_browserChangedBlocked and a signal
    // blocker on the view stop them from calling each other in a loop.
    connect(this, &QtAbstractPropertyBrowser::currentItemChanged, this,
            &ExtQtTreePropertyBrowser::slotCurrentBrowserItemChanged);
}

ExtQtTreePropertyBrowser::~ExtQtTreePropertyBrowser()
{
    // The view goes with the widget tree, after this part of us.
    disconnect(m_view, nullptr, this, nullptr);
}

QIcon ExtQtTreePropertyBrowser::drawExpandIcon() const
{
    // The style's branch indicator is drawn into a 9-pixel square inset by 2 in a 14-pixel
    // transparent pixmap, once closed for the Off state and once open for On. Each is added in
    // both Normal and Selected modes, so selection does not change it.
    QPixmap pixmap(14, 14);
    QStyleOption branch;
    branch.rect = QRect(2, 2, 9, 9);
    branch.palette = palette();
    QIcon icon;
    for (bool open : {false, true}) {
        pixmap.fill(Qt::transparent);
        branch.state = QStyle::State_Children | (open ? QStyle::State_Open : QStyle::State_None);
        QPainter painter(&pixmap);
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter);
        // The painter must end before the pixmap is copied into the icon and refilled for the next
        // pass.
        painter.end();
        const QIcon::State state = open ? QIcon::On : QIcon::Off;
        icon.addPixmap(pixmap, QIcon::Normal, state);
        icon.addPixmap(pixmap, QIcon::Selected, state);
    }
    return icon;
}

QTreeWidget *ExtQtTreePropertyBrowser::treeWidget() const
{
    return m_view;
}

int ExtQtTreePropertyBrowser::indentation() const
{
    return m_view->indentation();
}

void ExtQtTreePropertyBrowser::setIndentation(int indentation)
{
    m_view->setIndentation(indentation);
}

bool ExtQtTreePropertyBrowser::rootIsDecorated() const
{
    return m_view->rootIsDecorated();
}

void ExtQtTreePropertyBrowser::setRootIsDecorated(bool decorated)
{
    m_view->setRootIsDecorated(decorated);
    // Items without a value show the expand icon only while the root is not decorated, so each of
    // them is refreshed.
    for (auto it = m_treeItemToItem.cbegin(); it != m_treeItemToItem.cend(); ++it) {
        if (!it.value()->property()->hasValue())
            updateItem(it.key());
    }
}

bool ExtQtTreePropertyBrowser::alternatingRowColors() const
{
    return m_view->alternatingRowColors();
}

void ExtQtTreePropertyBrowser::setAlternatingRowColors(bool enabled)
{
    m_view->setAlternatingRowColors(enabled);
}

void ExtQtTreePropertyBrowser::setHeaderVisible(bool visible)
{
    if (m_headerVisible == visible)
        return;
    m_headerVisible = visible;
    m_view->setHeaderHidden(!visible);
}

void ExtQtTreePropertyBrowser::setResizeMode(ResizeMode mode)
{
    if (m_resizeMode == mode)
        return;
    m_resizeMode = mode;
    // Stretch maps to itself, hence the default value and the empty case.
    QHeaderView::ResizeMode headerMode = QHeaderView::Stretch;
    switch (mode) {
    case Interactive:
        headerMode = QHeaderView::Interactive;
        break;
    case Fixed:
        headerMode = QHeaderView::Fixed;
        break;
    case ResizeToContents:
        headerMode = QHeaderView::ResizeToContents;
        break;
    case Stretch:
        break;
    }
    m_view->header()->setSectionResizeMode(headerMode);
}

int ExtQtTreePropertyBrowser::splitterPosition() const
{
    // The splitter position is the width of the name column.
    return m_view->header()->sectionSize(0);
}

void ExtQtTreePropertyBrowser::setSplitterPosition(int position)
{
    m_view->header()->resizeSection(0, position);
}

void ExtQtTreePropertyBrowser::setPropertiesWithoutValueMarked(bool mark)
{
    if (m_markPropertiesWithoutValue == mark)
        return;
    m_markPropertiesWithoutValue = mark;
    // Marking changes both the icon and the fill of rows without a value, so their items are
    // refreshed and then the whole viewport is repainted, since the fills come from drawRow and
    // paint.
    for (auto it = m_treeItemToItem.cbegin(); it != m_treeItemToItem.cend(); ++it) {
        if (!it.value()->property()->hasValue())
            updateItem(it.key());
    }
    m_view->viewport()->update();
}

void ExtQtTreePropertyBrowser::setExpanded(QtBrowserItem *item, bool expanded)
{
    if (QTreeWidgetItem *treeItem = m_itemToTreeItem.value(item))
        treeItem->setExpanded(expanded);
}

bool ExtQtTreePropertyBrowser::isExpanded(QtBrowserItem *item) const
{
    QTreeWidgetItem *treeItem = m_itemToTreeItem.value(item);
    // False for an item that has no row here.
    return treeItem && treeItem->isExpanded();
}

QtProperty *ExtQtTreePropertyBrowser::indexToProperty(const QModelIndex &index) const
{
    QtBrowserItem *item = indexToBrowserItem(index);
    return item ? item->property() : nullptr;
}

QTreeWidgetItem *ExtQtTreePropertyBrowser::indexToTreeItem(const QModelIndex &index) const
{
    return m_view->indexToItem(index);
}

QtBrowserItem *ExtQtTreePropertyBrowser::indexToBrowserItem(const QModelIndex &index) const
{
    return m_treeItemToItem.value(indexToTreeItem(index));
}

bool ExtQtTreePropertyBrowser::lastColumn(int column) const
{
    // Uses the column's visual position; with two columns, only the one at visual index 1 is last.
    return m_view->header()->visualIndex(column) == m_view->columnCount() - 1;
}

QColor ExtQtTreePropertyBrowser::calculatedBackgroundColor(QtBrowserItem *item) const
{
    // Walks from the item up through its parents and returns the first colour found. A null item,
    // or a chain with no colour, gives an invalid QColor, which callers read as no fill.
    for (QtBrowserItem *i = item; i; i = i->parent()) {
        const auto found = m_backgroundColors.constFind(i);
        if (found != m_backgroundColors.cend())
            return found.value();
    }
    return QColor();
}

void ExtQtTreePropertyBrowser::itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem)
{
    // While this is set, slotTreeItemChanged ignores the tree changes made here, such as setting
    // the check state, so building a row never writes the activator back.
    const QScopedValueRollback<bool> writing(m_writingItems, true);
    QTreeWidgetItem *afterTreeItem = m_itemToTreeItem.value(afterItem);
    QTreeWidgetItem *parentTreeItem = m_itemToTreeItem.value(item->parent());
    // A null afterTreeItem puts the new item first among its siblings; items without a shown
    // parent go straight into the view as top-level items.
    QTreeWidgetItem *treeItem = parentTreeItem ? new QTreeWidgetItem(parentTreeItem, afterTreeItem)
                                               : new QTreeWidgetItem(m_view, afterTreeItem);
    m_itemToTreeItem.insert(item, treeItem);
    m_treeItemToItem.insert(treeItem, item);
    treeItem->setFlags(treeItem->flags() | Qt::ItemIsEditable);
    treeItem->setExpanded(true);

    // Only properties of an ExtVariantManager can have an activator; an invalid variant means the
    // row gets no check box.
    const QVariant activator = [&] {
        auto *manager = qobject_cast<ExtVariantManager *>(item->property()->propertyManager());
        return manager ? manager->activator(item->property()) : QVariant();
    }();
    if (activator.isValid()) {
        treeItem->setFlags(treeItem->flags() | Qt::ItemIsUserCheckable);
        treeItem->setCheckState(0, activator.toBool() ? Qt::Checked : Qt::Unchecked);
    }
    updateItem(treeItem);
}

void ExtQtTreePropertyBrowser::itemRemoved(QtBrowserItem *item)
{
    // take removes the mapping at once; items with no tree item are ignored.
    QTreeWidgetItem *treeItem = m_itemToTreeItem.take(item);
    if (!treeItem)
        return;
    if (m_view->currentItem() == treeItem)
        m_view->setCurrentItem(nullptr);
    m_treeItemToItem.remove(treeItem);
    m_backgroundColors.remove(item);
    // The toggled pointer is cleared so that a later click cannot match a deleted item.
    if (m_toggledItem == treeItem)
        m_toggledItem = nullptr;
    delete treeItem;
}

void ExtQtTreePropertyBrowser::itemChanged(QtBrowserItem *item)
{
    QTreeWidgetItem *treeItem = m_itemToTreeItem.value(item);
    if (!treeItem)
        return;
    const QScopedValueRollback<bool> writing(m_writingItems, true);
    auto *manager = qobject_cast<ExtVariantManager *>(item->property()->propertyManager());
    const QVariant activator = manager ? manager->activator(item->property()) : QVariant();
    if (activator.isValid())
        treeItem->setCheckState(0, activator.toBool() ? Qt::Checked : Qt::Unchecked);
    updateItem(treeItem);
    // Its own row only: a change elsewhere repaints nothing else.
    m_view->viewport()->update(m_view->visualItemRect(treeItem));
}

void ExtQtTreePropertyBrowser::updateItem(QTreeWidgetItem *treeItem)
{
    // The tree item must be in the map, because the lookup's result is dereferenced.
    QtProperty *property = m_treeItemToItem.value(treeItem)->property();
    const bool hasValue = property->hasValue();
    // Rows without a value keep whatever value text they had; they span both columns, so that text
    // is not shown.
    if (hasValue) {
        // Shown, a line's start is all a long value needs.
        const QString valueText = RFramework::shownText(property->valueText());
        const QString toolTip = property->toolTip();
        // Without its own tool tip, the value column shows the value text as its tip.
        treeItem->setToolTip(1, toolTip.isEmpty() ? valueText : RFramework::shownText(toolTip));
        treeItem->setText(1, valueText);
    }
    // The expand icon stands in for the branch indicator only when rows without a value are marked
    // and the root is not decorated. The icon is set or cleared only when the current one
    // disagrees.
    const bool expandIcon = !hasValue && m_markPropertiesWithoutValue && !m_view->rootIsDecorated();
    if (expandIcon != !treeItem->icon(0).isNull())
        treeItem->setIcon(0, expandIcon ? m_expandIcon : QIcon());
    // A row without a value spans both columns, so its name gets the whole width.
    if (treeItem->isFirstColumnSpanned() != !hasValue)
        treeItem->setFirstColumnSpanned(!hasValue);
    treeItem->setToolTip(0, property->propertyName());
    treeItem->setStatusTip(0, property->statusTip());
    treeItem->setWhatsThis(0, property->whatsThis());
    treeItem->setText(0, property->propertyName());

    const bool wasEnabled = treeItem->flags() & Qt::ItemIsEnabled;
    bool isEnabled = false;
    // An item is enabled only if its property is enabled and its parent item, if any, is enabled.
    if (property->isEnabled()) {
        QTreeWidgetItem *parent = treeItem->parent();
        isEnabled = !parent || (parent->flags() & Qt::ItemIsEnabled);
    }
    // Only a change sets off the cascade; for example, a parent becoming disabled disables all its
    // descendants and closes their editors.
    if (wasEnabled != isEnabled) {
        if (isEnabled)
            enableItem(treeItem);
        else
            disableItem(treeItem);
    }
}

void ExtQtTreePropertyBrowser::enableItem(QTreeWidgetItem *treeItem)
{
    treeItem->setFlags(treeItem->flags() | Qt::ItemIsEnabled);
    for (int i = 0; i < treeItem->childCount(); ++i) {
        QTreeWidgetItem *child = treeItem->child(i);
        // A child is re-enabled only if its own property is enabled, so a disabled child keeps its
        // whole subtree disabled.
        if (m_treeItemToItem.value(child)->property()->isEnabled())
            enableItem(child);
    }
}

void ExtQtTreePropertyBrowser::disableItem(QTreeWidgetItem *treeItem)
{
    treeItem->setFlags(treeItem->flags() & ~Qt::ItemIsEnabled);
    // The property's editor, if one is open, is closed so that no disabled property stays in
    // editing.
    m_delegate->closePropertyEditor(m_treeItemToItem.value(treeItem)->property());
    for (int i = 0; i < treeItem->childCount(); ++i)
        disableItem(treeItem->child(i));
}

void ExtQtTreePropertyBrowser::slotCollapsed(const QModelIndex &index)
{
    if (QTreeWidgetItem *treeItem = indexToTreeItem(index))
        emit collapsed(m_treeItemToItem.value(treeItem));
}

void ExtQtTreePropertyBrowser::slotExpanded(const QModelIndex &index)
{
    if (QTreeWidgetItem *treeItem = indexToTreeItem(index))
        emit expanded(m_treeItemToItem.value(treeItem));
}

void ExtQtTreePropertyBrowser::slotCurrentBrowserItemChanged(QtBrowserItem *item)
{
    // Skips changes that came from the tree itself, or that already match the tree; the blocker
    // stops the view's currentItemChanged from coming back here.
    if (m_browserChangedBlocked || item == m_treeItemToItem.value(m_view->currentItem()))
        return;
    const QSignalBlocker blocker(m_view);
    m_view->setCurrentItem(m_itemToTreeItem.value(item));
}

void ExtQtTreePropertyBrowser::slotCurrentTreeItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // The flag is set around setCurrentItem, so that slotCurrentBrowserItemChanged, reached
    // through the browser's currentItemChanged, does not write back into the tree.
    m_browserChangedBlocked = true;
    setCurrentItem(current ? m_treeItemToItem.value(current) : nullptr);
    m_browserChangedBlocked = false;
}

void ExtQtTreePropertyBrowser::slotTreeItemChanged(QTreeWidgetItem *treeItem, int column)
{
    // A box ticked while another row is being edited brings no click
    // signal, only the changed check state: write it from here.
    if (m_writingItems || column != 0 || !(treeItem->flags() & Qt::ItemIsUserCheckable)
        || !treeItem->data(0, Qt::CheckStateRole).isValid())
        return;
    // Only properties of an ExtVariantManager have activators.
    QtBrowserItem *item = m_treeItemToItem.value(treeItem);
    auto *manager = item ? qobject_cast<ExtVariantManager *>(item->property()->propertyManager())
                         : nullptr;
    if (!manager)
        return;
    const QVariant activator = manager->activator(item->property());
    const bool checked = treeItem->checkState(0) != Qt::Unchecked;
    // Nothing to do when the property has no activator or its value already matches the box, as it
    // does when itemChanged writes the state after setActivator.
    if (!activator.isValid() || activator.toBool() == checked)
        return;
    // The click that follows, if any, must not write it a second time.
    m_toggledItem = treeItem;
    // The pointer is cleared on the next turn of the event loop: a click signal from the same
    // press still sees it, but a later click on the same row does not.
    QTimer::singleShot(0, this, [this] { m_toggledItem = nullptr; });
    manager->setActivator(item->property(), checked);
}

void ExtQtTreePropertyBrowser::slotCurrentTreeItemPressed(QTreeWidgetItem *treeItem, int column)
{
    // A click whose toggle slotTreeItemChanged has already written is used up here without writing
    // again.
    if (treeItem == m_toggledItem) {
        m_toggledItem = nullptr;
        return;
    }
    if (column != 0 || !(treeItem->flags() & Qt::ItemIsUserCheckable))
        return;
    QtBrowserItem *item = m_treeItemToItem.value(treeItem);
    if (!item)
        return;
    auto *manager = qobject_cast<ExtVariantManager *>(item->property()->propertyManager());
    if (!manager || !manager->activator(item->property()).isValid())
        return;
    // Otherwise the box state is written on the click; a partially checked state counts as
    // checked.
    manager->setActivator(item->property(), treeItem->checkState(0) != Qt::Unchecked);
}
