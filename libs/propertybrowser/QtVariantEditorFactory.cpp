/*
 * Variant property editors. makeEditor builds a widget by the property's type, and createEditor
 * fills it from the manager's attributes and value and records it in two maps, property to editors
 * and editor to property. A user's edit goes through editorValue to the manager's setValue. The
 * manager's valueChanged and attributeChanged then refill every editor of that property with its
 * signals blocked, so a refill never loops back into setValue. Destroyed editors and destroyed
 * properties are dropped from both maps.
 */
#include "QtVariantEditorFactory.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// A choice of names whose list shows each name whole, however narrow the
// field is. The field shortens a chosen name too long for it with an
// ellipsis instead of cutting it off unmarked (the browser's tool tip tells
// it whole).
class WholeNamesComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        QAbstractItemView *list = view();
        // Room for the frame on both sides and a vertical scroll bar, added to the width of the
        // widest name.
        const int margins = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
        // A minimum width, so the list only widens past the field, never narrows below it.
        list->setMinimumWidth(list->sizeHintForColumn(0) + margins);
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The frame and arrow come first; the label is drawn over them with the shortened text.
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QRect room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // An icon moves the text's left edge by the icon's width plus 4 pixels.
        if (!option.currentIcon.isNull())
            room.setLeft(room.left() + option.iconSize.width() + 4);
        // The styles keep a pixel clear on each side of the text.
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, room.width() - 2);
        // With a text field 100 pixels wide, the name is cut with an ellipsis to fit 98.
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

QtVariantEditorFactory::QtVariantEditorFactory(QObject *parent)
    : QtAbstractEditorFactory<QtVariantPropertyManager>(parent)
{
}

QtVariantEditorFactory::~QtVariantEditorFactory()
{
    // Over a copy of the keys; disconnecting first keeps slotEditorDestroyed from editing the maps
    // while each editor is deleted.
    const QList<QObject *> editors = m_editorToProperty.keys();
    for (QObject *editor : editors) {
        disconnect(editor, nullptr, this, nullptr);
        delete editor;
    }
}

void QtVariantEditorFactory::connectPropertyManager(QtVariantPropertyManager *manager)
{
    connect(manager, &QtVariantPropertyManager::valueChanged, this,
            &QtVariantEditorFactory::slotValueChanged);
    connect(manager, &QtVariantPropertyManager::attributeChanged, this,
            &QtVariantEditorFactory::slotAttributeChanged);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtVariantEditorFactory::slotPropertyDestroyed);
}

void QtVariantEditorFactory::disconnectPropertyManager(QtVariantPropertyManager *manager)
{
    disconnect(manager, &QtVariantPropertyManager::valueChanged, this,
               &QtVariantEditorFactory::slotValueChanged);
    disconnect(manager, &QtVariantPropertyManager::attributeChanged, this,
               &QtVariantEditorFactory::slotAttributeChanged);
    disconnect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
               &QtVariantEditorFactory::slotPropertyDestroyed);
}

QWidget *QtVariantEditorFactory::makeEditor(int type, QWidget *parent)
{
    // Each editor's change signal passes the editor itself, so editorValue can find its property.
    // A type with no case gives null.
    switch (type) {
    case QVariant::Int: {
        auto *editor = new QSpinBox(parent);
        connect(editor, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, editor](int value) { editorValue(editor, value); });
        return editor;
    }
    case QVariant::Double: {
        auto *editor = new QDoubleSpinBox(parent);
        connect(editor, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, editor](double value) { editorValue(editor, value); });
        return editor;
    }
    case QVariant::String: {
        auto *editor = new QLineEdit(parent);
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor](const QString &text) { editorValue(editor, text); });
        return editor;
    }
    case QVariant::Bool: {
        auto *editor = new QCheckBox(parent);
        connect(editor, &QCheckBox::toggled, this,
                [this, editor](bool checked) { editorValue(editor, checked); });
        return editor;
    }
    case QVariant::DateTime: {
        auto *editor = new QDateTimeEdit(parent);
        editor->setCalendarPopup(true);
        connect(editor, &QDateTimeEdit::dateTimeChanged, this,
                [this, editor](const QDateTime &value) { editorValue(editor, value); });
        return editor;
    }
    default:
        // The enum id is not a constant, so it is checked here. The chosen index is the value.
        if (type == QtVariantPropertyManager::enumTypeId()) {
            auto *editor = new WholeNamesComboBox(parent);
            connect(editor, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this, editor](int index) { editorValue(editor, index); });
            return editor;
        }
        return nullptr;
    }
}

QWidget *QtVariantEditorFactory::createEditor(QtVariantPropertyManager *manager,
                                              QtProperty *property, QWidget *parent)
{
    QWidget *editor = makeEditor(manager->propertyType(property), parent);
    if (!editor)
        return nullptr;
    // Attributes first: the range clamps the value and the enum names must exist before an index
    // can be chosen.
    fillAttributes(editor, manager, property);
    fillValue(editor, manager, property);
    m_createdEditors[property].append(editor);
    m_editorToProperty.insert(editor, property);
    connect(editor, &QObject::destroyed, this, &QtVariantEditorFactory::slotEditorDestroyed);
    return editor;
}

void QtVariantEditorFactory::fillAttributes(QWidget *editor, QtVariantPropertyManager *manager,
                                            QtProperty *property)
{
    // Setting a range can clamp the value and emit valueChanged; blocked, that never reaches
    // setValue.
    const QSignalBlocker blocker(editor);
    auto attribute = [&](const char *name) {
        return manager->attributeValue(property, QLatin1String(name));
    };
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setRange(attribute("minimum").toInt(), attribute("maximum").toInt());
        spin->setSingleStep(attribute("singleStep").toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Decimals first: the range is rounded to them.
        spin->setDecimals(attribute("decimals").toInt());
        spin->setRange(attribute("minimum").toDouble(), attribute("maximum").toDouble());
        spin->setSingleStep(attribute("singleStep").toDouble());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QStringList names = attribute("enumNames").toStringList();
        bool same = combo->count() == names.size();
        for (int i = 0; same && i < names.size(); ++i)
            same = combo->itemText(i) == names.at(i);
        // Rebuilt only when a name or the count differs, so an unchanged list keeps its current
        // index.
        if (!same) {
            combo->clear();
            combo->addItems(names);
        }
    }
}

void QtVariantEditorFactory::fillValue(QWidget *editor, QtVariantPropertyManager *manager,
                                       QtProperty *property)
{
    // Blocked, so writing the manager's value back never comes round as an edit.
    const QSignalBlocker blocker(editor);
    const QVariant value = manager->value(property);
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        if (spin->value() != value.toInt())
            spin->setValue(value.toInt());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Compared after rounding through the spin's own text. With 2 decimals, 1.234 reads back
        // as 1.23, which equals the shown 1.23, so nothing is reset.
        if (spin->value() != spin->valueFromText(spin->textFromValue(value.toDouble())))
            spin->setValue(value.toDouble());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Untouched when equal, so typing keeps its cursor.
        if (line->text() != value.toString())
            line->setText(value.toString());
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        check->setChecked(value.toBool());
    } else if (auto *edit = qobject_cast<QDateTimeEdit *>(editor)) {
        if (edit->dateTime() != value.toDateTime())
            edit->setDateTime(value.toDateTime());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() != value.toInt())
            combo->setCurrentIndex(value.toInt());
    }
}

void QtVariantEditorFactory::slotValueChanged(QtProperty *property, const QVariant &)
{
    auto *manager = propertyManager(property);
    if (!manager)
        return;
    // Over a copy; every editor of the property is refilled.
    const QList<QObject *> editors = m_createdEditors.value(property);
    for (QObject *editor : editors)
        fillValue(static_cast<QWidget *>(editor), manager, property);
}

void QtVariantEditorFactory::slotAttributeChanged(QtProperty *property, const QString &,
                                                  const QVariant &)
{
    auto *manager = propertyManager(property);
    if (!manager)
        return;
    const QList<QObject *> editors = m_createdEditors.value(property);
    for (QObject *editor : editors) {
        fillAttributes(static_cast<QWidget *>(editor), manager, property);
        // Attributes then value, as in createEditor, so the value meets the new range or names.
        fillValue(static_cast<QWidget *>(editor), manager, property);
    }
}

void QtVariantEditorFactory::editorValue(QObject *editor, const QVariant &value)
{
    // An editor whose property is gone gives a null property; propertyManager then gives null and
    // the edit is dropped.
    QtProperty *property = m_editorToProperty.value(editor);
    if (QtVariantPropertyManager *manager = propertyManager(property))
        manager->setValue(property, value);
}

void QtVariantEditorFactory::slotEditorDestroyed(QObject *editor)
{
    // take leaves the editor out of the map even when no list holds it.
    QtProperty *property = m_editorToProperty.take(editor);
    if (!property)
        return;
    auto found = m_createdEditors.find(property);
    if (found == m_createdEditors.end())
        return;
    found->removeOne(editor);
    // An emptied list is erased, so slotValueChanged finds nothing for a property without editors.
    if (found->isEmpty())
        m_createdEditors.erase(found);
}

void QtVariantEditorFactory::slotPropertyDestroyed(QtProperty *property)
{
    // Its editors may outlive it for a moment (a view deletes them later);
    // they edit nothing from now on.
    const QList<QObject *> editors = m_createdEditors.take(property);
    for (QObject *editor : editors)
        m_editorToProperty.remove(editor);
}
