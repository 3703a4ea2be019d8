/*
 * Lays out properties as grid rows. Each row has an optional activator check box in column 0, the
 * name label in column 1, and the editor (or, when there is none, a value label) in column 2. A
 * property that gains children becomes a QGroupBox with its own grid. Its editor goes in row 0 and
 * a separator line in row 1, both spanning two columns, and its children follow below. Row structs
 * mirror browser items through m_itemToRow and m_rowToItem. Insertions shift grid rows down with
 * openGridRow, and removals shift them back with closeGridRow. When a group's last child goes, its
 * box is deleted and the parent is queued for slotUpdate to rebuild as a plain row. updateRow
 * copies the property's state onto the row's widgets.
 */
#include "ExtGroupBoxPropertyBrowser.h"

#include "ExtVariantManager.h"
#include "WheelGuard.h"

#include <rframework/ShownText.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextOption>
#include <QTimer>

namespace {

QVariant activatorOf(QtProperty *property)
{
    auto *manager = qobject_cast<ExtVariantManager *>(property->propertyManager());
    // Properties from any other manager get an invalid value, so they get no check box and are
    // never treated as switched off.
    return manager ? manager->activator(property) : QVariant();
}

void setUnderlined(QWidget *widget, bool underlined)
{
    QFont font = widget->font();
    // Returning early skips setFont, so no FontChange event is sent when nothing changes.
    if (font.underline() == underlined)
        return;
    font.setUnderline(underlined);
    widget->setFont(font);
}

void setTips(QWidget *widget, QtProperty *property)
{
    widget->setToolTip(property->toolTip());
    widget->setStatusTip(property->statusTip());
    widget->setWhatsThis(property->whatsThis());
}

} // namespace

void ElideQLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    QString shown = text();
    // Elides only when the text is wider than the contents. TextShowMnemonic handles '&' as a
    // mnemonic. The default QTextOption draws left-aligned, regardless of the label's alignment.
    if (metrics.horizontalAdvance(shown) > contentsRect().width())
        shown = metrics.elidedText(shown, Qt::ElideRight, rect().width(), Qt::TextShowMnemonic);
    painter.drawText(QRectF(rect()), shown, QTextOption());
}

int ElideQLabel::lineHeight() const
{
    // The skin's font is the label's once it is polished.
    ensurePolished();
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    // Hinted glyphs may reach below the font's rounded descent.
    const int descent =
        qMax(metrics.descent(), metrics.boundingRect(QStringLiteral("Jgjpqy")).bottom() + 1);
    // For example, an ascent of 12, a descent of 3 and a bounding-box bottom of 4 give a descent
    // of 5. With no margins the height is 12 + 5 + 1 = 18, unless sizeHint is taller.
    return qMax(sizeHint().height(), metrics.ascent() + descent + 1 + margins.top()
                                         + margins.bottom() + 2 * margin());
}

// A row's label is held to a line's height; a later change of skin may
// bring a taller font, and the height goes with it.
void ElideQLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Only labels that were given a maximum height follow font changes. Labels without a limit are
    // left alone.
    if (event->type() == QEvent::FontChange && maximumHeight() != QWIDGETSIZE_MAX)
        setMaximumHeight(lineHeight());
}

ExtGroupBoxPropertyBrowser::ExtGroupBoxPropertyBrowser(QWidget *parent)
    : QtAbstractPropertyBrowser(parent), m_mainLayout(new QGridLayout(this))
{
    // The style sheets give the sheet its background by its class name.
    setAttribute(Qt::WA_StyledBackground, true);
    // Keeps the rows at the top; every inserted row pushes it down.
    m_mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding), 0, 0);
}

ExtGroupBoxPropertyBrowser::~ExtGroupBoxPropertyBrowser()
{
    // Editors are disconnected and lose the event filter first, so those deleted along with the
    // browser do not call back into it while it is being torn down.
    for (QObject *editor : m_editorToRow.keys()) {
        disconnect(editor, nullptr, this, nullptr);
        editor->removeEventFilter(this);
    }
    // Rows waiting to be shown again hold widgets that have no parent.
    for (Row *row : qAsConst(m_recreateQueue)) {
        // These widgets were unparented in itemRemoved, so Qt's parent-child deletion would not
        // free them.
        if (row->editor && !row->editor->parentWidget())
            delete row->editor;
        if (row->valueLabel && !row->valueLabel->parentWidget())
            delete row->valueLabel;
    }
    // The Row structs are owned here, while their widgets are children of the browser or of group
    // boxes.
    qDeleteAll(m_rowToItem.keys());
}

void ExtGroupBoxPropertyBrowser::setLabelWidth(int width)
{
    m_labelWidth = width;
    // Only rows one level below the top are resized. Top-level rows and deeper rows keep the width
    // they were given.
    for (Row *top : qAsConst(m_children)) {
        for (Row *row : qAsConst(top->children)) {
            if (row->label) {
                row->label->setMinimumWidth(width);
                row->label->setMaximumWidth(width);
            }
        }
    }
}

int ExtGroupBoxPropertyBrowser::gridRowOf(Row *row) const
{
    const QList<Row *> &siblings = row->parent ? row->parent->children : m_children;
    // Inside a group whose own editor is shown, rows 0 and 1 hold that editor and the line, hence
    // the offset of 2. For example, the third child of such a group sits in grid row 4.
    return siblings.indexOf(row) + (row->parent && row->parent->editor ? 2 : 0);
}

void ExtGroupBoxPropertyBrowser::rowPlace(Row *row, QWidget **widget, QGridLayout **layout,
                                          int *gridRow) const
{
    // A child row lives in its parent's group box and grid, and a top-level row lives in the
    // browser's main grid.
    if (row->parent) {
        *widget = row->parent->groupBox;
        *layout = row->parent->groupLayout;
    } else {
        *widget = const_cast<ExtGroupBoxPropertyBrowser *>(this);
        *layout = m_mainLayout;
    }
    *gridRow = gridRowOf(row);
}

void ExtGroupBoxPropertyBrowser::openGridRow(QGridLayout *layout, int row)
{
    struct Placed
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> moved;
    // Walks backwards because takeAt shifts the indices after it, but not those before it. Items
    // at rows 2 and 3, with row set to 2, move to rows 3 and 4, leaving row 2 empty for the new
    // widgets.
    for (int i = layout->count() - 1; i >= 0; --i) {
        int r, c, rs, cs;
        layout->getItemPosition(i, &r, &c, &rs, &cs);
        if (r >= row)
            moved.append({layout->takeAt(i), r, c, rs, cs});
    }
    for (const Placed &placed : qAsConst(moved))
        layout->addItem(placed.item, placed.row + 1, placed.column, placed.rowSpan, placed.columnSpan);
}

void ExtGroupBoxPropertyBrowser::closeGridRow(QGridLayout *layout, int row)
{
    struct Placed
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> moved;
    for (int i = layout->count() - 1; i >= 0; --i) {
        int r, c, rs, cs;
        layout->getItemPosition(i, &r, &c, &rs, &cs);
        // Only items strictly below the row move up. The row itself is expected to be empty
        // already, because its widgets were deleted before this is called.
        if (r > row)
            moved.append({layout->takeAt(i), r, c, rs, cs});
    }
    for (const Placed &placed : qAsConst(moved))
        layout->addItem(placed.item, placed.row - 1, placed.column, placed.rowSpan, placed.columnSpan);
}

void ExtGroupBoxPropertyBrowser::makeGroup(Row *row)
{
    // A row that becomes a group must not also be rebuilt later as a plain row.
    m_recreateQueue.removeAll(row);
    QWidget *levelWidget;
    QGridLayout *levelLayout;
    int gridRow;
    rowPlace(row, &levelWidget, &levelLayout, &gridRow);

    row->groupBox = new QGroupBox(levelWidget);
    row->groupLayout = new QGridLayout(row->groupBox);
    if (row->label) {
        levelLayout->removeWidget(row->label);
        // The group box title shows the name, so the label is no longer needed.
        delete row->label;
        row->label = nullptr;
    }
    if (row->editor) {
        levelLayout->removeWidget(row->editor);
        // Rows 0 and 1 of the group are taken by the editor and the line, which matches the offset
        // of 2 in gridRowOf.
        row->groupLayout->addWidget(row->editor, 0, 0, 1, 2);
        row->editor->show();
        row->line = new QFrame(row->groupBox);
        row->line->setFrameShape(QFrame::HLine);
        row->line->setFrameShadow(QFrame::Sunken);
        row->groupLayout->addWidget(row->line, 1, 0, 1, 2);
    } else if (row->valueLabel) {
        levelLayout->removeWidget(row->valueLabel);
        delete row->valueLabel;
        row->valueLabel = nullptr;
    }
    // A group shows no check box: it would lie under the group box.
    if (row->activator) {
        levelLayout->removeWidget(row->activator);
        // The check box is hidden but kept, and stays in m_checkBoxToProperty, so slotUpdate can
        // show it again.
        row->activator->hide();
    }
    // The group box takes the row's own grid row and spans columns 0 and 1.
    levelLayout->addWidget(row->groupBox, gridRow, 0, 1, 2);
    updateRow(row);
}

void ExtGroupBoxPropertyBrowser::itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem)
{
    Row *afterRow = m_itemToRow.value(afterItem);
    Row *parentRow = m_itemToRow.value(item->parent());
    auto *row = new Row;
    row->parent = parentRow;
    QList<Row *> &siblings = parentRow ? parentRow->children : m_children;
    // A null afterItem puts the row first among its siblings.
    siblings.insert(afterRow ? siblings.indexOf(afterRow) + 1 : 0, row);

    // The parent becomes a group before the place is computed, so the child lands in the group's
    // grid with the offset of 2.
    if (parentRow && !parentRow->groupBox)
        makeGroup(parentRow);
    QWidget *levelWidget;
    QGridLayout *levelLayout;
    int gridRow;
    rowPlace(row, &levelWidget, &levelLayout, &gridRow);

    row->label = new ElideQLabel(levelWidget);
    row->label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->label->setMaximumSize(m_labelWidth, row->label->lineHeight());

    QtProperty *property = item->property();
    // createEditor may return null. In that case the row shows the value text in a QLabel instead.
    row->editor = createEditor(property, levelWidget);
    if (row->editor) {
        connect(row->editor, &QObject::destroyed, this, &ExtGroupBoxPropertyBrowser::slotEditorDestroyed);
        // slotEditorDestroyed uses this map to clear row->editor when the editor goes away on its
        // own.
        m_editorToRow.insert(row->editor, row);
        WheelGuard::guard(row->editor, WheelGuard::Focused::PassesWheel);
    } else {
        row->valueLabel = new QLabel(levelWidget);
    }
    if (activatorOf(property).isValid()) {
        row->activator = new QCheckBox(levelWidget);
        m_checkBoxToProperty.insert(row->activator, property);
        connect(row->activator, &QCheckBox::stateChanged, this,
                &ExtGroupBoxPropertyBrowser::slotActivatorStateChanged);
    }

    // The row is opened before any widget is added, so the new widgets land in an empty grid row
    // and existing ones move down.
    openGridRow(levelLayout, gridRow);
    if (row->activator)
        levelLayout->addWidget(row->activator, gridRow, 0);
    QWidget *content = row->editor ? row->editor : row->valueLabel;
    levelLayout->addWidget(content, gridRow, 2);
    levelLayout->addWidget(row->label, gridRow, 1);

    m_itemToRow.insert(item, row);
    m_rowToItem.insert(row, item);
    updateRow(row);
}

void ExtGroupBoxPropertyBrowser::itemRemoved(QtBrowserItem *item)
{
    Row *row = m_itemToRow.take(item);
    if (!row)
        return;
    m_rowToItem.remove(row);
    Row *parent = row->parent;
    QList<Row *> &siblings = parent ? parent->children : m_children;
    // The grid row is computed before removeOne, because it depends on the row's index among its
    // siblings.
    const int gridRow = siblings.indexOf(row) + (parent && parent->editor ? 2 : 0);
    siblings.removeOne(row);

    if (row->editor) {
        // Later: the removal may come from a signal of this very editor.
        m_editorToRow.remove(row->editor);
        disconnect(row->editor, nullptr, this, nullptr);
        row->editor->removeEventFilter(this);
        row->editor->hide();
        // Out of any group box that goes now, so it really waits.
        row->editor->setParent(this);
        row->editor->deleteLater();
    }
    // Deleting the group box also deletes any widgets still parented to it.
    delete row->label;
    delete row->valueLabel;
    delete row->groupBox;
    if (row->activator) {
        m_checkBoxToProperty.remove(row->activator);
        delete row->activator;
    }

    // A top-level row or a group that still has children only needs its rows closed up. The last
    // child leaving turns the parent back into a plain row.
    if (!parent) {
        closeGridRow(m_mainLayout, gridRow);
    } else if (!parent->children.isEmpty()) {
        closeGridRow(parent->groupLayout, gridRow);
    } else {
        // The parent is a plain row again, shown from the event loop.
        QWidget *content = parent->editor ? parent->editor : parent->valueLabel;
        // The parent's content is hidden and unparented, so deleting the group box below does not
        // take it along. slotUpdate later gives it a parent again.
        if (content) {
            content->hide();
            content->setParent(nullptr);
        }
        QWidget *levelWidget;
        QGridLayout *levelLayout;
        int parentGridRow;
        rowPlace(parent, &levelWidget, &levelLayout, &parentGridRow);
        levelLayout->removeWidget(parent->groupBox);
        delete parent->groupBox;
        parent->groupBox = nullptr;
        parent->groupLayout = nullptr;
        parent->line = nullptr;
        if (!m_recreateQueue.contains(parent))
            m_recreateQueue.append(parent);
        // If several removals happen before the event loop runs, the contains check queues the
        // parent once, and later calls find the queue empty.
        QTimer::singleShot(0, this, &ExtGroupBoxPropertyBrowser::slotUpdate);
    }
    // Removing the row from the queue before deleting it keeps slotUpdate from ever reaching a
    // freed Row.
    m_recreateQueue.removeAll(row);
    delete row;
}

void ExtGroupBoxPropertyBrowser::slotUpdate()
{
    // The queue is copied and cleared first, so the loop works on a fixed list.
    const QList<Row *> queue = m_recreateQueue;
    m_recreateQueue.clear();
    for (Row *row : queue) {
        QWidget *levelWidget;
        QGridLayout *levelLayout;
        int gridRow;
        // The group box's grid row was never closed, so the row's cells are still free and no
        // openGridRow is needed.
        rowPlace(row, &levelWidget, &levelLayout, &gridRow);

        QWidget *content = row->editor ? row->editor : row->valueLabel;
        if (content) {
            content->setParent(levelWidget);
        } else {
            auto *valueLabel = new ElideQLabel(levelWidget);
            valueLabel->setMinimumWidth(m_labelWidth);
            valueLabel->setMaximumWidth(m_labelWidth);
            row->valueLabel = valueLabel;
            content = valueLabel;
        }
        if (row->activator) {
            levelLayout->addWidget(row->activator, gridRow, 0);
            row->activator->show();
        }
        levelLayout->addWidget(content, gridRow, 2);
        content->show();
        // The name label was deleted in makeGroup and is recreated here, without the one-line
        // height limit itemInserted sets.
        row->label = new ElideQLabel(levelWidget);
        row->label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        levelLayout->addWidget(row->label, gridRow, 1);
        updateRow(row);
    }
}

void ExtGroupBoxPropertyBrowser::itemChanged(QtBrowserItem *item)
{
    if (Row *row = m_itemToRow.value(item))
        updateRow(row);
}

void ExtGroupBoxPropertyBrowser::updateRow(Row *row)
{
    QtBrowserItem *item = m_rowToItem.value(row);
    if (!item)
        return;
    QtProperty *property = item->property();
    const QVariant activator = activatorOf(property);
    // A property is switched off only when it has an activator and that activator is false.
    // Properties without an activator follow isEnabled alone.
    const bool switchedOff = activator.isValid() && !activator.toBool();
    const bool enabled = property->isEnabled() && !switchedOff;

    if (row->activator && activator.isValid()) {
        // Blocking signals stops setChecked from emitting stateChanged and writing the same value
        // back through slotActivatorStateChanged.
        const QSignalBlocker blocker(row->activator);
        row->activator->setChecked(activator.toBool());
        // The check box follows only isEnabled, so a switched-off property can still be switched
        // back on.
        row->activator->setEnabled(property->isEnabled());
    }
    if (row->groupBox) {
        row->groupBox->setTitle(property->propertyName());
        setTips(row->groupBox, property);
        setUnderlined(row->groupBox, property->isModified());
        // A group box ignores its own activator and is disabled only by the property itself.
        row->groupBox->setEnabled(property->isEnabled());
    }
    if (row->label) {
        row->label->setText(property->propertyName());
        setTips(row->label, property);
        setUnderlined(row->label, property->isModified());
        row->label->setEnabled(enabled);
    }
    if (row->valueLabel) {
        row->valueLabel->setText(RFramework::shownText(property->valueText()));
        setUnderlined(row->valueLabel, false);
        row->valueLabel->setEnabled(enabled);
    }
    if (row->editor) {
        setUnderlined(row->editor, false);
        row->editor->setEnabled(enabled);
        // The editor's tooltip shows the value text, and the tooltips from setTips go on the label
        // and the group box.
        row->editor->setToolTip(RFramework::shownText(property->valueText()));
    }
}

void ExtGroupBoxPropertyBrowser::slotActivatorStateChanged(int state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    QtProperty *property = m_checkBoxToProperty.value(box);
    if (!property)
        return;
    if (auto *manager = qobject_cast<ExtVariantManager *>(property->propertyManager()))
        manager->setActivator(property, state != Qt::Unchecked);
}

void ExtGroupBoxPropertyBrowser::slotEditorDestroyed()
{
    // take() removes the map entry, so a later itemRemoved does not disconnect or filter a widget
    // that no longer exists.
    Row *row = m_editorToRow.take(sender());
    if (row)
        row->editor = nullptr;
}
