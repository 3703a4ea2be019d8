/*
 * Checks the base QtVariantPropertyManager: how each type converts and clamps values, what
 * attributes do to values and to other attributes, how value text reads, what the plain property
 * setters report, and how sub-property trees and deletion behave. Each test attaches a ManagerLog
 * only after setting things up. It then compares both the stored state and the exact ordered
 * signal names, which pins down when a call counts as a change; equal values report nothing.
 * Tables use Attributes, an ordered list of name and value pairs that is applied in order.
 */
#include "PropertyTests.h"

#include <QtVariantProperty.h>

#include <QDateTime>
#include <QTest>

#include <cmath>

namespace {

using Attributes = QList<QPair<QString, QVariant>>;

// Short helpers for the enum and group type ids, so the table rows stay short.
int enumType()
{
    return QtVariantPropertyManager::enumTypeId();
}

int groupType()
{
    return QtVariantPropertyManager::groupTypeId();
}

} // namespace

// An invalid expected value means the value must stay as it was, and changes tells whether a
// property and a value event must be logged.
void CoreTest::standardValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Attributes>("setup");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("changes");

    const Attributes range{{"minimum", 0}, {"maximum", 10}};
    const Attributes names{{"enumNames", QStringList{"a", "b", "c"}}};
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    QTest::newRow("int in range") << int(QVariant::Int) << range << QVariant(5) << QVariant(5) << true;
    // 42 is held at the maximum of 10.
    QTest::newRow("int held at maximum") << int(QVariant::Int) << range << QVariant(42) << QVariant(10) << true;
    QTest::newRow("int from text") << int(QVariant::Int) << Attributes() << QVariant("7") << QVariant(7) << true;
    // "abc" does not convert, so the value stays 0 and nothing is logged.
    QTest::newRow("int from junk") << int(QVariant::Int) << Attributes() << QVariant("abc") << QVariant(0) << false;
    QTest::newRow("int unchanged") << int(QVariant::Int) << Attributes() << QVariant(0) << QVariant(0) << false;
    QTest::newRow("double keeps its digits") << int(QVariant::Double) << Attributes() << QVariant(23.976)
                                             << QVariant(23.976) << true;
    // NaN is refused, and the default 0.0 stays.
    QTest::newRow("double refuses NaN") << int(QVariant::Double) << Attributes() << QVariant(std::nan(""))
                                        << QVariant(0.0) << false;
    QTest::newRow("string") << int(QVariant::String) << Attributes() << QVariant("Untitled")
                            << QVariant("Untitled") << true;
    QTest::newRow("bool from \"1\"") << int(QVariant::Bool) << Attributes() << QVariant("1") << QVariant(true) << true;
    // "0" converts to false, which equals the default, so it is not a change.
    QTest::newRow("bool from \"0\" is no change") << int(QVariant::Bool) << Attributes() << QVariant("0")
                                                  << QVariant(false) << false;
    QTest::newRow("date-time") << int(QVariant::DateTime) << Attributes() << QVariant(when) << QVariant(when) << true;
    // The junk text is refused; the invalid expected value means the value stays as it was.
    QTest::newRow("date-time refuses junk") << int(QVariant::DateTime) << Attributes() << QVariant("junk")
                                            << QVariant() << false;
    QTest::newRow("enum from \"2\"") << enumType() << names << QVariant("2") << QVariant(2) << true;
    // With three names, valid indexes are 0 to 2, so 3 and -1 are both refused.
    QTest::newRow("enum past the names") << enumType() << names << QVariant(3) << QVariant(0) << false;
    QTest::newRow("enum below the names") << enumType() << names << QVariant(-1) << QVariant(0) << false;
    QTest::newRow("group holds nothing") << groupType() << Attributes() << QVariant(5) << QVariant() << false;
}

void CoreTest::standardValues()
{
    QFETCH(int, type);
    QFETCH(Attributes, setup);
    QFETCH(QVariant, input);
    QFETCH(QVariant, expected);
    QFETCH(bool, changes);

    QtVariantPropertyManager manager;
    QtVariantProperty *property = manager.addProperty(type, QStringLiteral("field"));
    QVERIFY(property);
    for (const auto &attribute : setup)
        property->setAttribute(attribute.first, attribute.second);
    // The value is read before the log exists, for the rows whose expected value is invalid.
    const QVariant before = property->value();
    ManagerLog log(&manager);

    property->setValue(input);

    if (expected.isValid())
        QCOMPARE(property->value(), expected);
    else
        QCOMPARE(property->value(), before);
    QCOMPARE(log.events, changes ? QStringList({"property", "value"}) : QStringList());
    // Only the group type reports that it has no value.
    QCOMPARE(property->hasValue(), type != groupType());
}

void CoreTest::attributes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<Attributes>("changes");
    QTest::addColumn<QVariant>("expectedValue");
    QTest::addColumn<Attributes>("expectedAttributes");
    QTest::addColumn<QStringList>("expectedEvents");

    // A double defaults to three decimals.
    QTest::newRow("double has three decimals")
        << int(QVariant::Double) << QVariant(1.0) << Attributes() << QVariant(1.0)
        << Attributes{{"decimals", 3}} << QStringList();
    // A minimum of 5 above the value 3 raises the value to 5. The log shows property,
    // attribute:minimum, value.
    QTest::newRow("int minimum above the value pulls it up")
        << int(QVariant::Int) << QVariant(3) << Attributes{{"minimum", 5}} << QVariant(5)
        << Attributes{{"minimum", 5}} << QStringList{"property", "attribute:minimum", "value"};
    // Trace: maximum 4 leaves the value 3 alone, giving property and attribute:maximum. Then
    // minimum 8 lies above the maximum 4, so the maximum rises to 8 and the value 3 to 8, giving
    // property, attribute:minimum, attribute:maximum, value.
    QTest::newRow("int minimum above the maximum takes it along")
        << int(QVariant::Int) << QVariant(3) << Attributes{{"maximum", 4}, {"minimum", 8}}
        << QVariant(8) << Attributes{{"minimum", 8}, {"maximum", 8}}
        << QStringList{"property", "attribute:maximum", "property", "attribute:minimum",
                       "attribute:maximum", "value"};
    QTest::newRow("same attribute twice reports once")
        << int(QVariant::Int) << QVariant(0) << Attributes{{"singleStep", 5}, {"singleStep", 5}}
        << QVariant(0) << Attributes{{"singleStep", 5}} << QStringList{"property", "attribute:singleStep"};
    // A request for 40 decimals is held at 13.
    QTest::newRow("double decimals bounded")
        << int(QVariant::Double) << QVariant(0.5) << Attributes{{"decimals", 40}} << QVariant(0.5)
        << Attributes{{"decimals", 13}} << QStringList{"property", "attribute:decimals"};
    // A string has no minimum: the attribute reads as invalid and nothing is logged.
    QTest::newRow("unknown attribute ignored")
        << int(QVariant::String) << QVariant("x") << Attributes{{"minimum", 1}} << QVariant("x")
        << Attributes{{"minimum", QVariant()}} << QStringList();
    // The index stays 0, yet new names still report a value change.
    QTest::newRow("enum names reset the value")
        << enumType() << QVariant(0) << Attributes{{"enumNames", QStringList{"x", "y"}}} << QVariant(0)
        << Attributes() << QStringList{"property", "attribute:enumNames", "value"};
    // These are the names already set before the log, so nothing changes.
    QTest::newRow("same enum names change nothing")
        << enumType() << QVariant(1) << Attributes{{"enumNames", QStringList{"a", "b"}}} << QVariant(1)
        << Attributes() << QStringList();
    // An empty name list leaves no valid index, so the value becomes -1.
    QTest::newRow("no enum names: no choice")
        << enumType() << QVariant(1) << Attributes{{"enumNames", QStringList()}} << QVariant(-1)
        << Attributes() << QStringList{"property", "attribute:enumNames", "value"};
}

void CoreTest::attributes()
{
    QFETCH(int, type);
    QFETCH(QVariant, initial);
    QFETCH(Attributes, changes);
    QFETCH(QVariant, expectedValue);
    QFETCH(Attributes, expectedAttributes);
    QFETCH(QStringList, expectedEvents);

    QtVariantPropertyManager manager;
    QtVariantProperty *property = manager.addProperty(type);
    // Enum rows get two names first, so the initial index 0 or 1 is valid.
    if (type == enumType())
        property->setAttribute(QStringLiteral("enumNames"), QStringList{"a", "b"});
    property->setValue(initial);
    ManagerLog log(&manager);

    for (const auto &change : changes)
        property->setAttribute(change.first, change.second);

    QCOMPARE(property->value(), expectedValue);
    for (const auto &attribute : expectedAttributes)
        QCOMPARE(property->attributeValue(attribute.first), attribute.second);
    QCOMPARE(log.events, expectedEvents);
}

// A bool shows "True" with a capital, an enum shows the name at its index, and a group shows an
// empty string.
void CoreTest::valueText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("int") << int(QVariant::Int) << QVariant(-12) << "-12";
    QTest::newRow("double with its decimals") << int(QVariant::Double) << QVariant(23.976) << "23.976";
    QTest::newRow("string") << int(QVariant::String) << QVariant("a b") << "a b";
    QTest::newRow("bool") << int(QVariant::Bool) << QVariant(true) << "True";
    QTest::newRow("enum shows the name") << enumType() << QVariant(1) << "beta";
    QTest::newRow("group has none") << groupType() << QVariant() << "";
}

void CoreTest::valueText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    // The C locale gives "23.976" with a point whatever the system locale. The default stays set
    // for any later test in the process.
    QLocale::setDefault(QLocale::c());
    QtVariantPropertyManager manager;
    QtVariantProperty *property = manager.addProperty(type);
    // Set on every row; the other types ignore it, as the unknown-attribute row shows.
    property->setAttribute(QStringLiteral("enumNames"), QStringList{"alpha", "beta"});
    property->setValue(value);
    QCOMPARE(property->valueText(), text);
}

void CoreTest::propertySetters_data()
{
    QTest::addColumn<QString>("setter");
    for (const char *name : {"name", "toolTip", "statusTip", "whatsThis", "enabled", "modified"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void CoreTest::propertySetters()
{
    QFETCH(QString, setter);
    QtVariantPropertyManager manager;
    QtVariantProperty *property = manager.addProperty(QVariant::String, QStringLiteral("old"));
    // apply(false) writes the state the property already has (name "old", empty tips, enabled, not
    // modified), so it must report nothing. apply(true) changes it once, and repeating it reports
    // nothing more.
    auto apply = [&](bool flip) {
        if (setter == "name")
            property->setPropertyName(flip ? "new" : "old");
        else if (setter == "toolTip")
            property->setToolTip(flip ? "tip" : "");
        else if (setter == "statusTip")
            property->setStatusTip(flip ? "tip" : "");
        else if (setter == "whatsThis")
            property->setWhatsThis(flip ? "tip" : "");
        else if (setter == "enabled")
            property->setEnabled(!flip);
        else
            property->setModified(flip);
    };
    ManagerLog log(&manager);
    apply(false);
    QCOMPARE(log.events, QStringList());
    apply(true);
    apply(true);
    QCOMPARE(log.events, QStringList{"property"});
}

void CoreTest::subProperties()
{
    QtVariantPropertyManager manager;
    QtVariantProperty *group = manager.addProperty(groupType(), QStringLiteral("group"));
    QtVariantProperty *a = manager.addProperty(QVariant::Int, QStringLiteral("a"));
    QtVariantProperty *b = manager.addProperty(QVariant::Int, QStringLiteral("b"));
    QtVariantProperty *c = manager.addProperty(QVariant::Int, QStringLiteral("c"));
    QtVariantProperty *d = manager.addProperty(QVariant::Int, QStringLiteral("d"));
    ManagerLog log(&manager);

    group->addSubProperty(a);
    group->addSubProperty(c);
    // B goes after A, and D after nullptr goes to the front, giving d, a, b, c.
    group->insertSubProperty(b, a);
    group->insertSubProperty(d, nullptr);
    QCOMPARE(group->subProperties(), (QList<QtProperty *>{d, a, b, c}));
    QCOMPARE(log.events.count("inserted"), 4);

    // Refused: a duplicate, the property itself, an ancestor below itself.
    log.events.clear();
    group->addSubProperty(a);
    group->addSubProperty(group);
    // This one is accepted: b stays under group and gains a as a second parent, which is the
    // single inserted event.
    a->addSubProperty(b);
    // b is below a, which is below group, so putting group under b would form a cycle.
    b->addSubProperty(group);
    QCOMPARE(group->subProperties(), (QList<QtProperty *>{d, a, b, c}));
    QCOMPARE(a->subProperties(), (QList<QtProperty *>{b}));
    QCOMPARE(log.events, QStringList{"inserted"});

    // After a property that is not below: at the front.
    QtVariantProperty *e = manager.addProperty(QVariant::Int, QStringLiteral("e"));
    // d gets c as a second parent.
    c->addSubProperty(d);
    group->insertSubProperty(e, manager.addProperty(QVariant::Int));
    QCOMPARE(group->subProperties().first(), e);

    log.events.clear();
    group->removeSubProperty(b);
    // The second removal finds nothing to remove and logs nothing.
    group->removeSubProperty(b);
    QCOMPARE(log.events, QStringList{"removed"});
    // Removing b from group leaves b under a.
    QCOMPARE(a->subProperties(), (QList<QtProperty *>{b}));
}

void CoreTest::deletion()
{
    QtVariantPropertyManager manager;
    QtVariantProperty *first = manager.addProperty(groupType(), QStringLiteral("first"));
    QtVariantProperty *second = manager.addProperty(groupType(), QStringLiteral("second"));
    QtVariantProperty *shared = manager.addProperty(groupType(), QStringLiteral("shared"));
    QtVariantProperty *leaf = manager.addProperty(QVariant::Int, QStringLiteral("leaf"));
    first->addSubProperty(shared);
    second->addSubProperty(shared);
    shared->addSubProperty(leaf);
    ManagerLog log(&manager);

    // A property with two parents and one child is deleted.
    delete shared;

    // Out of both parents, its own sub-property alive and parentless.
    QCOMPARE(log.events, (QStringList{"destroyed", "removed", "removed"}));
    QVERIFY(first->subProperties().isEmpty());
    QVERIFY(second->subProperties().isEmpty());
    QVERIFY(manager.properties().contains(leaf));
    QVERIFY(!manager.properties().contains(shared));
    // The manager no longer maps the deleted pointer to a property.
    QVERIFY(!manager.variantProperty(shared));
    // The orphaned leaf still takes and keeps values.
    leaf->setValue(4);
    QCOMPARE(leaf->value(), QVariant(4));

    log.events.clear();
    manager.clear();
    QVERIFY(manager.properties().isEmpty());
    // clear destroys the three properties that are left: first, second and leaf.
    QCOMPARE(log.events.count("destroyed"), 3);
}
