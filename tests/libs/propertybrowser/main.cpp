/*
 * Implements the manager signal log and the one entry point that runs every test class of the
 * library in turn.
 */
#include "PropertyTests.h"

#include <QtVariantProperty.h>

#include <TestMain.h>

ManagerLog::ManagerLog(QtVariantPropertyManager *manager)
{
    // Each connection uses the log as its context, so the lambdas stop once the log is destroyed,
    // even if the manager lives on. Only attribute signals carry a detail, their name, for example
    // "attribute:enumNames".
    connect(manager, &QtAbstractPropertyManager::propertyChanged, this,
            [this](QtProperty *) { events << QStringLiteral("property"); });
    connect(manager, &QtVariantPropertyManager::valueChanged, this,
            [this](QtProperty *, const QVariant &) { events << QStringLiteral("value"); });
    connect(manager, &QtVariantPropertyManager::attributeChanged, this,
            [this](QtProperty *, const QString &name, const QVariant &) {
                events << QStringLiteral("attribute:") + name;
            });
    connect(manager, &QtAbstractPropertyManager::propertyInserted, this,
            [this](QtProperty *, QtProperty *, QtProperty *) { events << QStringLiteral("inserted"); });
    connect(manager, &QtAbstractPropertyManager::propertyRemoved, this,
            [this](QtProperty *, QtProperty *) { events << QStringLiteral("removed"); });
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *) { events << QStringLiteral("destroyed"); });
}

// The seven classes are run in the listed order through runTestClass.
ROVANE_TEST_MAIN_MULTI(runTestClass<CoreTest>, runTestClass<ExtManagerTest>,
                       runTestClass<BrowserTest>, runTestClass<GroupBoxTest>,
                       runTestClass<TreeTest>, runTestClass<EditorsTest>,
                       runTestClass<WheelGuardTest>)
