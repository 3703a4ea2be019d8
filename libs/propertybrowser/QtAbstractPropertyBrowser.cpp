/*
 * Mirrors the properties it is given as a tree of browser items. Adding a top-level property
 * creates its item and, recursively, one child item per sub-property, and files each item under
 * its property in m_propertyToItems. Each manager whose properties are shown stays connected while
 * its use count is above zero. The manager's insert, remove, change and destroy signals reach the
 * slots, which grow, prune or refresh every item that shows the affected property. Each step is
 * passed to the subclass through itemInserted, itemRemoved and itemChanged, and createEditor asks
 * the factory bound to the property's manager.
 */
#include "QtAbstractPropertyBrowser.h"

QtAbstractPropertyBrowser::QtAbstractPropertyBrowser(QWidget *parent)
    : QWidget(parent)
{
}

QtAbstractPropertyBrowser::~QtAbstractPropertyBrowser()
{
    // The subclass is gone: no callbacks, only our own bookkeeping.
    for (QtAbstractPropertyManager *manager : m_managerUse.keys())
        disconnect(manager, nullptr, this, nullptr);
    for (QtAbstractEditorFactoryBase *factory : m_factories)
        disconnect(factory, nullptr, this, nullptr);
    // Items are deleted directly rather than through removeItem, which would call the pure virtual
    // itemRemoved and release managers one by one.
    for (QtBrowserItem *item : qAsConst(m_topLevelItems))
        deleteItemTree(item);
}

// Children are deleted before their parent, so no item outlives the item that holds it.
void QtAbstractPropertyBrowser::deleteItemTree(QtBrowserItem *item)
{
    for (QtBrowserItem *child : qAsConst(item->m_children))
        deleteItemTree(child);
    delete item;
}

QList<QtProperty *> QtAbstractPropertyBrowser::properties() const
{
    QList<QtProperty *> result;
    result.reserve(m_topLevelItems.size());
    for (QtBrowserItem *item : m_topLevelItems)
        result.append(item->property());
    return result;
}

// A property can be shown under many parents; only its one item without a parent is top-level, and
// insertProperty keeps it to one.
QtBrowserItem *QtAbstractPropertyBrowser::topLevelItem(QtProperty *property) const
{
    for (QtBrowserItem *item : m_propertyToItems.value(property)) {
        if (!item->parent())
            return item;
    }
    return nullptr;
}

void QtAbstractPropertyBrowser::clear()
{
    // removeItem takes the item out of m_topLevelItems, so the list shrinks on each pass and the
    // loop ends.
    while (!m_topLevelItems.isEmpty())
        removeItem(m_topLevelItems.last());
}

void QtAbstractPropertyBrowser::setCurrentItem(QtBrowserItem *item)
{
    if (item == m_currentItem)
        return;
    m_currentItem = item;
    emit currentItemChanged(item);
}

// The old factory is disconnected only when no other manager still maps to it, since its one
// destroyed connection serves them all; UniqueConnection keeps rebinding from stacking
// connections.
void QtAbstractPropertyBrowser::bindFactory(QtAbstractPropertyManager *manager,
                                            QtAbstractEditorFactoryBase *factory)
{
    QtAbstractEditorFactoryBase *old = m_factories.value(manager);
    m_factories.insert(manager, factory);
    if (old && old != factory && !m_factories.values().contains(old))
        disconnect(old, nullptr, this, nullptr);
    connect(factory, &QObject::destroyed, this, &QtAbstractPropertyBrowser::slotFactoryDestroyed,
            Qt::UniqueConnection);
}

void QtAbstractPropertyBrowser::unsetFactoryForManager(QtAbstractPropertyManager *manager)
{
    QtAbstractEditorFactoryBase *factory = m_factories.take(manager);
    if (factory && !m_factories.values().contains(factory))
        disconnect(factory, nullptr, this, nullptr);
}

void QtAbstractPropertyBrowser::slotFactoryDestroyed(QObject *factory)
{
    // Every manager mapped to the destroyed factory loses its binding; only the address is
    // compared, as the object is already being torn down.
    for (auto it = m_factories.begin(); it != m_factories.end();) {
        if (static_cast<QObject *>(it.value()) == factory)
            it = m_factories.erase(it);
        else
            ++it;
    }
}

QWidget *QtAbstractPropertyBrowser::createEditor(QtProperty *property, QWidget *parent)
{
    QtAbstractEditorFactoryBase *factory = m_factories.value(property->propertyManager());
    return factory ? factory->createEditor(property, parent) : nullptr;
}

QtBrowserItem *QtAbstractPropertyBrowser::addProperty(QtProperty *property)
{
    // Appends after the last top-level property; with none, the null "after" puts it first, which
    // is also last.
    return insertProperty(property, m_topLevelItems.isEmpty() ? nullptr
                                                              : m_topLevelItems.last()->property());
}

QtBrowserItem *QtAbstractPropertyBrowser::insertProperty(QtProperty *property,
                                                         QtProperty *afterProperty)
{
    // Null or already shown at the top gives null. An afterProperty that is not top-level gives a
    // null item, so the new one goes first.
    if (!property || topLevelItem(property))
        return nullptr;
    return createItem(property, nullptr, afterProperty ? topLevelItem(afterProperty) : nullptr);
}

void QtAbstractPropertyBrowser::removeProperty(QtProperty *property)
{
    if (QtBrowserItem *item = topLevelItem(property))
        removeItem(item);
}

QtBrowserItem *QtAbstractPropertyBrowser::createItem(QtProperty *property, QtBrowserItem *parent,
                                                     QtBrowserItem *after)
{
    auto *item = new QtBrowserItem(this, property, parent);
    QList<QtBrowserItem *> &siblings = parent ? parent->m_children : m_topLevelItems;
    // With siblings [A, B] and after A, indexOf gives 0 and the item lands at 1: [A, X, B]. A null
    // or unknown "after" gives index 0, the front.
    siblings.insert(after ? siblings.indexOf(after) + 1 : 0, item);
    m_propertyToItems[property].append(item);
    useManager(property->propertyManager());
    // The subclass hears of the item before its children exist, so each parent is known to it
    // first; each sub-item then follows the one made before it.
    itemInserted(item, after);

    QtBrowserItem *previous = nullptr;
    for (QtProperty *sub : property->subProperties())
        previous = createItem(sub, item, previous);
    return item;
}

void QtAbstractPropertyBrowser::removeItem(QtBrowserItem *item)
{
    // Children go last first, so the subclass only ever sees a childless item removed.
    while (!item->m_children.isEmpty())
        removeItem(item->m_children.last());
    if (m_currentItem == item)
        setCurrentItem(nullptr);
    // Called before the item is unlinked, so it is still whole for the subclass.
    itemRemoved(item);

    QList<QtBrowserItem *> &siblings = item->m_parent ? item->m_parent->m_children : m_topLevelItems;
    siblings.removeOne(item);
    QtProperty *property = item->m_property;
    auto found = m_propertyToItems.find(property);
    found->removeOne(item);
    // An emptied entry is erased, so items() and topLevelItem give nothing for a property no
    // longer shown.
    if (found->isEmpty())
        m_propertyToItems.erase(found);
    releaseManager(property->propertyManager());
    delete item;
}

void QtAbstractPropertyBrowser::useManager(QtAbstractPropertyManager *manager)
{
    // Post-increment: a new manager reads 0, is counted as 1 and gets connected; a second item of
    // the same manager goes 1 to 2 and returns.
    if (m_managerUse[manager]++ > 0)
        return;
    connect(manager, &QtAbstractPropertyManager::propertyInserted, this,
            &QtAbstractPropertyBrowser::slotPropertyInserted);
    connect(manager, &QtAbstractPropertyManager::propertyRemoved, this,
            &QtAbstractPropertyBrowser::slotPropertyRemoved);
    connect(manager, &QtAbstractPropertyManager::propertyChanged, this,
            &QtAbstractPropertyBrowser::slotPropertyChanged);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtAbstractPropertyBrowser::slotPropertyDestroyed);
}

void QtAbstractPropertyBrowser::releaseManager(QtAbstractPropertyManager *manager)
{
    auto found = m_managerUse.find(manager);
    // With a count of 2 this leaves 1 and returns; only the drop from 1 to 0 erases the entry and
    // disconnects.
    if (found == m_managerUse.end() || --found.value() > 0)
        return;
    m_managerUse.erase(found);
    disconnect(manager, &QtAbstractPropertyManager::propertyInserted, this,
               &QtAbstractPropertyBrowser::slotPropertyInserted);
    disconnect(manager, &QtAbstractPropertyManager::propertyRemoved, this,
               &QtAbstractPropertyBrowser::slotPropertyRemoved);
    disconnect(manager, &QtAbstractPropertyManager::propertyChanged, this,
               &QtAbstractPropertyBrowser::slotPropertyChanged);
    disconnect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
               &QtAbstractPropertyBrowser::slotPropertyDestroyed);
}

void QtAbstractPropertyBrowser::slotPropertyInserted(QtProperty *property, QtProperty *parent,
                                                     QtProperty *after)
{
    // Over a copy: inserting may show the parent somewhere else as well.
    const QList<QtBrowserItem *> parentItems = m_propertyToItems.value(parent);
    for (QtBrowserItem *parentItem : parentItems) {
        QtBrowserItem *afterItem = nullptr;
        // An "after" not found under this parent item leaves afterItem null, so the new item goes
        // first there.
        if (after) {
            for (QtBrowserItem *child : qAsConst(parentItem->m_children)) {
                if (child->property() == after) {
                    afterItem = child;
                    break;
                }
            }
        }
        createItem(property, parentItem, afterItem);
    }
}

void QtAbstractPropertyBrowser::slotPropertyRemoved(QtProperty *property, QtProperty *parent)
{
    const QList<QtBrowserItem *> parentItems = m_propertyToItems.value(parent);
    for (QtBrowserItem *parentItem : parentItems) {
        for (QtBrowserItem *child : qAsConst(parentItem->m_children)) {
            if (child->property() == property) {
                removeItem(child);
                // A parent holds a property at most once (insertSubProperty refuses duplicates),
                // so one match per parent item suffices.
                break;
            }
        }
    }
}

void QtAbstractPropertyBrowser::slotPropertyChanged(QtProperty *property)
{
    const QList<QtBrowserItem *> items = m_propertyToItems.value(property);
    for (QtBrowserItem *item : items)
        itemChanged(item);
}

void QtAbstractPropertyBrowser::slotPropertyDestroyed(QtProperty *property)
{
    // Only the top-level item goes here; items under parents are removed through the
    // propertyRemoved signals the dying property sends as it leaves each parent.
    removeProperty(property);
}
