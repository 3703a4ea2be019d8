#pragma once

#include "QtPropertyManager.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QWidget>

#include <type_traits>

class QtAbstractPropertyBrowser;

// Makes editor widgets for the properties of the managers it serves.
class QtAbstractEditorFactoryBase : public QObject
{
    Q_OBJECT

public:
    // An editor for the property, a child of `parent`; null when the factory
    // does not serve the property's manager or has no editor for its type.
    virtual QWidget *createEditor(QtProperty *property, QWidget *parent) = 0;

protected:
    explicit QtAbstractEditorFactoryBase(QObject *parent = nullptr) : QObject(parent) {}

protected Q_SLOTS:
    virtual void managerDestroyed(QObject *manager) = 0;
};

// A factory for one kind of manager. A subclass makes the editors and keeps
// them in step with the manager it is connected to.
template <class PropertyManager>
class QtAbstractEditorFactory : public QtAbstractEditorFactoryBase
{
public:
    explicit QtAbstractEditorFactory(QObject *parent = nullptr) : QtAbstractEditorFactoryBase(parent) {}

    QWidget *createEditor(QtProperty *property, QWidget *parent) override
    {
        PropertyManager *manager = propertyManager(property);
        return manager ? createEditor(manager, property, parent) : nullptr;
    }

    void addPropertyManager(PropertyManager *manager)
    {
        if (!manager || m_managers.contains(manager))
            return;
        m_managers.insert(manager);
        connectPropertyManager(manager);
        QObject::connect(manager, &QObject::destroyed, this,
                         &QtAbstractEditorFactory::managerDestroyed);
    }

    void removePropertyManager(PropertyManager *manager)
    {
        if (!m_managers.remove(manager))
            return;
        QObject::disconnect(manager, &QObject::destroyed, this,
                            &QtAbstractEditorFactory::managerDestroyed);
        disconnectPropertyManager(manager);
    }

    QSet<PropertyManager *> propertyManagers() const { return m_managers; }

    // The served manager that holds the property, or null.
    PropertyManager *propertyManager(QtProperty *property) const
    {
        if (!property)
            return nullptr;
        for (PropertyManager *manager : m_managers) {
            if (manager == property->propertyManager())
                return manager;
        }
        return nullptr;
    }

protected:
    virtual void connectPropertyManager(PropertyManager *manager) = 0;
    virtual QWidget *createEditor(PropertyManager *manager, QtProperty *property,
                                  QWidget *parent) = 0;
    virtual void disconnectPropertyManager(PropertyManager *manager) = 0;

    void managerDestroyed(QObject *manager) override
    {
        // Its own signals are gone with it; only forget it.
        for (PropertyManager *served : qAsConst(m_managers)) {
            if (static_cast<QObject *>(served) == manager) {
                m_managers.remove(served);
                return;
            }
        }
    }

private:
    QSet<PropertyManager *> m_managers;
};

// One place where a property is shown: a browser shows a property once per
// parent item it stands under (or once at the top level).
class QtBrowserItem
{
public:
    QtProperty *property() const { return m_property; }
    QtBrowserItem *parent() const { return m_parent; }
    QList<QtBrowserItem *> children() const { return m_children; }
    QtAbstractPropertyBrowser *browser() const { return m_browser; }

private:
    friend class QtAbstractPropertyBrowser;
    QtBrowserItem(QtAbstractPropertyBrowser *browser, QtProperty *property, QtBrowserItem *parent)
        : m_browser(browser), m_property(property), m_parent(parent)
    {
    }

    QtAbstractPropertyBrowser *m_browser;
    QtProperty *m_property;
    QtBrowserItem *m_parent;
    QList<QtBrowserItem *> m_children;
};

// Keeps the tree of browser items of the properties it shows in step with
// their managers and hands the widget side to a subclass through
// itemInserted, itemRemoved and itemChanged.
class QtAbstractPropertyBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit QtAbstractPropertyBrowser(QWidget *parent = nullptr);
    ~QtAbstractPropertyBrowser() override;

    // The top-level properties, in order.
    QList<QtProperty *> properties() const;
    QList<QtBrowserItem *> topLevelItems() const { return m_topLevelItems; }
    QtBrowserItem *topLevelItem(QtProperty *property) const;
    // Every item that shows the property.
    QList<QtBrowserItem *> items(QtProperty *property) const { return m_propertyToItems.value(property); }
    // Removes every top-level property.
    void clear();

    QtBrowserItem *currentItem() const { return m_currentItem; }
    void setCurrentItem(QtBrowserItem *item);

    // Editors for the manager's properties come from the factory. The
    // manager's own type is taken from the factory, so a subclass of the
    // manager may be passed as it is.
    template <class PropertyManager>
    void setFactoryForManager(typename std::common_type<PropertyManager>::type *manager,
                              QtAbstractEditorFactory<PropertyManager> *factory)
    {
        if (!manager || !factory)
            return;
        factory->addPropertyManager(manager);
        bindFactory(manager, factory);
    }
    void unsetFactoryForManager(QtAbstractPropertyManager *manager);

public Q_SLOTS:
    // Appends a top-level property; null when it is shown at the top already.
    QtBrowserItem *addProperty(QtProperty *property);
    // Inserts after `afterProperty`, or first when that is null or not a
    // top-level property of this browser.
    QtBrowserItem *insertProperty(QtProperty *property, QtProperty *afterProperty);
    void removeProperty(QtProperty *property);

Q_SIGNALS:
    void currentItemChanged(QtBrowserItem *item);

protected:
    // `item` now follows `afterItem` (null: it is first) under its parent.
    virtual void itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem) = 0;
    // Called while the item is still whole; its children are gone already.
    virtual void itemRemoved(QtBrowserItem *item) = 0;
    virtual void itemChanged(QtBrowserItem *item) = 0;
    // The editor of the factory set for the property's manager, if any.
    virtual QWidget *createEditor(QtProperty *property, QWidget *parent);

private:
    void bindFactory(QtAbstractPropertyManager *manager, QtAbstractEditorFactoryBase *factory);
    QtBrowserItem *createItem(QtProperty *property, QtBrowserItem *parent, QtBrowserItem *after);
    void removeItem(QtBrowserItem *item);
    void deleteItemTree(QtBrowserItem *item);
    void useManager(QtAbstractPropertyManager *manager);
    void releaseManager(QtAbstractPropertyManager *manager);

    void slotPropertyInserted(QtProperty *property, QtProperty *parent, QtProperty *after);
    void slotPropertyRemoved(QtProperty *property, QtProperty *parent);
    void slotPropertyChanged(QtProperty *property);
    void slotPropertyDestroyed(QtProperty *property);
    void slotFactoryDestroyed(QObject *factory);

    QList<QtBrowserItem *> m_topLevelItems;
    QHash<QtProperty *, QList<QtBrowserItem *>> m_propertyToItems;
    // How many items show properties of each manager; connected while > 0.
    QHash<QtAbstractPropertyManager *, int> m_managerUse;
    QMap<QtAbstractPropertyManager *, QtAbstractEditorFactoryBase *> m_factories;
    QtBrowserItem *m_currentItem = nullptr;
};
