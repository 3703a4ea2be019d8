/*
 * Builds a test fixture that wires one variant manager and a recording factory into a group-box or
 * tree browser inside a shown window. It also offers helpers to add properties, reach the concrete
 * browser and open a property's editor. The browser is a child of the window, so it goes when the
 * window goes. The destructor tears the parts down as window, then factory, then manager.
 * itemNames walks the browser items depth first and gives their property names in the order they
 * are shown.
 */
#include "PropertySheet.h"

#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

PropertySheet::PropertySheet(BrowserKind kind)
    : kind(kind),
      manager(new ExtVariantManager),
      factory(new RecordingFactory),
      window(new QWidget)
{
    auto *layout = new QVBoxLayout(window.get());
    // The kind picks the concrete class. groupBox() and tree() return null for the other kind
    // because qobject_cast fails on it.
    if (kind == BrowserKind::Tree)
        browser = new ExtQtTreePropertyBrowser(window.get());
    else
        browser = new ExtGroupBoxPropertyBrowser(window.get());
    layout->addWidget(browser);
    browser->setFactoryForManager(manager.get(), factory.get());
    window->resize(480, 640);
    window->show();
}

PropertySheet::~PropertySheet()
{
    // The explicit resets fix the teardown order: the window, and the browser with it, goes before
    // the factory and manager the browser uses. A test may already have reset any of them, and
    // resetting an empty pointer does nothing.
    window.reset();
    factory.reset();
    manager.reset();
}

QtVariantProperty *PropertySheet::add(int type, const QString &name, QtProperty *parent)
{
    QtVariantProperty *property = manager->addProperty(type, name);
    if (parent)
        parent->addSubProperty(property);
    else
        browser->addProperty(property);
    return property;
}

ExtGroupBoxPropertyBrowser *PropertySheet::groupBox() const
{
    return qobject_cast<ExtGroupBoxPropertyBrowser *>(browser);
}

ExtQtTreePropertyBrowser *PropertySheet::tree() const
{
    return qobject_cast<ExtQtTreePropertyBrowser *>(browser);
}

QWidget *PropertySheet::openEditor(QtProperty *property)
{
    if (kind == BrowserKind::Tree) {
        // Uses the property's first browser item; value(0) gives null when the property has no
        // item.
        QTreeWidgetItem *item = tree()->treeItem(browser->items(property).value(0));
        if (!item)
            return nullptr;
        QTreeWidget *view = tree()->treeWidget();
        // The tree records an editor with the factory only once its value cell, column 1, enters
        // editing.
        view->setCurrentItem(item, 1);
        view->editItem(item, 1);
    }
    return factory->lastEditor(property);
}

static void collectNames(const QList<QtBrowserItem *> &items, QStringList *names)
{
    for (QtBrowserItem *item : items) {
        // A name is appended before its children's names, so a group is followed by everything
        // under it.
        names->append(item->property()->propertyName());
        collectNames(item->children(), names);
    }
}

QStringList itemNames(QtAbstractPropertyBrowser *browser)
{
    QStringList names;
    collectNames(browser->topLevelItems(), &names);
    return names;
}
