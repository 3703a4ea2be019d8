/*
 * Properties and the manager that owns them. The manager creates each property through
 * createProperty, names and initialises it and keeps it in a set. Deleting a property sends
 * propertyDestroyed, takes it out of each parent (a propertyRemoved each), unlinks its children
 * and lets the manager forget and uninitialise it. The setters send propertyChanged only on a real
 * change.
 */
#include "QtPropertyManager.h"

QtProperty::QtProperty(QtAbstractPropertyManager *manager)
    : m_manager(manager)
{
}

QtProperty::~QtProperty()
{
    // Browsers drop their top-level rows of it first, while it is whole.
    emit m_manager->propertyDestroyed(this);
    // Over a copy, since removeSubProperty edits m_parents while the loop runs.
    const QList<QtProperty *> parents = m_parents;
    for (QtProperty *parent : parents)
        parent->removeSubProperty(this);
    // Children live on; they only stop listing this property as a parent.
    for (QtProperty *child : qAsConst(m_subProperties))
        child->m_parents.removeAll(this);
    // Last, so uninitializeProperty runs once the property is out of every tree.
    m_manager->forgetProperty(this);
}

bool QtProperty::hasValue() const
{
    return m_manager->hasValue(this);
}

QString QtProperty::valueText() const
{
    return m_manager->valueText(this);
}

void QtProperty::propertyChanged()
{
    emit m_manager->propertyChanged(this);
}

void QtProperty::setPropertyName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    propertyChanged();
}

void QtProperty::setToolTip(const QString &text)
{
    if (m_toolTip == text)
        return;
    m_toolTip = text;
    propertyChanged();
}

void QtProperty::setStatusTip(const QString &text)
{
    if (m_statusTip == text)
        return;
    m_statusTip = text;
    propertyChanged();
}

void QtProperty::setWhatsThis(const QString &text)
{
    if (m_whatsThis == text)
        return;
    m_whatsThis = text;
    propertyChanged();
}

void QtProperty::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    propertyChanged();
}

void QtProperty::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    propertyChanged();
}

void QtProperty::addSubProperty(QtProperty *property)
{
    insertSubProperty(property, m_subProperties.isEmpty() ? nullptr : m_subProperties.last());
}

// Walks up through every parent. With A above B, B->insertSubProperty(A) finds A among B's parents
// and is refused, so no cycle forms.
bool QtProperty::isAncestorOrSelf(const QtProperty *property) const
{
    if (property == this)
        return true;
    for (const QtProperty *parent : m_parents) {
        if (parent->isAncestorOrSelf(property))
            return true;
    }
    return false;
}

void QtProperty::insertSubProperty(QtProperty *property, QtProperty *afterProperty)
{
    if (!property || m_subProperties.contains(property) || isAncestorOrSelf(property))
        return;
    // Children [X, Y] and after X give index 0, so the new one goes to 1. An afterProperty not
    // among the children gives -1, index 0, and the signal reports a null "after".
    const int afterIndex = afterProperty ? m_subProperties.indexOf(afterProperty) : -1;
    m_subProperties.insert(afterIndex + 1, property);
    property->m_parents.append(this);
    emit m_manager->propertyInserted(property, this, afterIndex < 0 ? nullptr : afterProperty);
}

void QtProperty::removeSubProperty(QtProperty *property)
{
    if (!m_subProperties.removeOne(property))
        return;
    property->m_parents.removeAll(this);
    emit m_manager->propertyRemoved(property, this);
}

QtAbstractPropertyManager::QtAbstractPropertyManager(QObject *parent)
    : QObject(parent)
{
}

QtAbstractPropertyManager::~QtAbstractPropertyManager()
{
    clear();
}

void QtAbstractPropertyManager::clear()
{
    // Each delete takes the property out of m_properties through forgetProperty, so the set
    // shrinks until empty.
    while (!m_properties.isEmpty())
        delete *m_properties.cbegin();
}

bool QtAbstractPropertyManager::hasValue(const QtProperty *) const
{
    return true;
}

QString QtAbstractPropertyManager::valueText(const QtProperty *) const
{
    return QString();
}

void QtAbstractPropertyManager::uninitializeProperty(QtProperty *)
{
}

QtProperty *QtAbstractPropertyManager::createProperty()
{
    return new QtProperty(this);
}

QtProperty *QtAbstractPropertyManager::addProperty(const QString &name)
{
    QtProperty *property = createProperty();
    // The name is set directly, so no propertyChanged is sent before initializeProperty has run.
    property->m_name = name;
    m_properties.insert(property);
    initializeProperty(property);
    return property;
}

void QtAbstractPropertyManager::forgetProperty(QtProperty *property)
{
    // Uninitialises only a property still held, so it happens once per property.
    if (m_properties.remove(property))
        uninitializeProperty(property);
}
