/*
 * Checks ExtVariantManager, which adds its own property types on top of the standard variant
 * types. Each custom type has its own value type and its own attribute names, and any property can
 * also carry a separate activator value. Each test builds a fresh manager, creates properties and
 * only then attaches an ExtLog, so the log holds just the signals of the calls under test. The
 * checks cover both the stored results and the exact order of the logged signal names, which shows
 * where the custom types differ from the standard ones in what counts as a change.
 */
#include "PropertyTests.h"

#include <ExtVariantManager.h>

#include <QTest>

namespace {

// Records activatorChanged beside the manager's other signals.
class ExtLog : public ManagerLog
{
public:
    // Adds one "activator:" entry per activatorChanged signal to the same events list the base log
    // fills, so activator changes interleave in true order with property and attribute events.
    explicit ExtLog(ExtVariantManager *manager)
        : ManagerLog(manager)
    {
        connect(manager, &ExtVariantManager::activatorChanged, this,
                [this](QtProperty *, const QVariant &value) {
                    // The value's text form becomes the suffix: QVariant(false) gives
                    // "activator:false", and an invalid variant gives a bare "activator:".
                    events << QStringLiteral("activator:") + value.toString();
                });
    }
};

} // namespace

// Each row gives a custom type id, the value type it must report and its exact ordered attribute
// list. The last three rows expect no attributes at all.
void ExtManagerTest::customTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("valueType");
    QTest::addColumn<QStringList>("attributes");

    QTest::newRow("file path") << ExtVariantManager::filePathTypeId() << int(QVariant::String)
                               << QStringList{"filePicker_filter", "filePicker_folder",
                                              "filePicker_pathKey", "filePicker_save"};
    QTest::newRow("yes/no") << ExtVariantManager::yesNoTypeId() << int(QVariant::Bool)
                            << QStringList{"yesNo_yesLabel", "yesNo_noLabel"};
    QTest::newRow("multiple choice") << ExtVariantManager::multiChoiceTypeId() << int(QVariant::Int)
                                     << QStringList{"multiChoice_enumNames"};
    QTest::newRow("command line") << ExtVariantManager::paramBuilderTypeId() << int(QVariant::String)
                                  << QStringList{"paramBuilder_templateId"};
    QTest::newRow("pools") << ExtVariantManager::poolsChooserTypeId() << int(QVariant::String)
                           << QStringList();
    QTest::newRow("ffmpeg") << ExtVariantManager::ffmpegOutChooserTypeId() << int(QVariant::String)
                            << QStringList();
    QTest::newRow("simple check") << ExtVariantManager::simpleCheckTypeId() << int(QVariant::String)
                                  << QStringList();
}

void ExtManagerTest::customTypes()
{
    QFETCH(int, type);
    QFETCH(int, valueType);
    QFETCH(QStringList, attributes);

    ExtVariantManager manager;
    // Custom ids must lie at or above QMetaType::User, clear of the built-in types.
    QVERIFY(type >= QMetaType::User);
    QVERIFY(manager.isPropertyTypeSupported(type));
    QCOMPARE(manager.valueType(type), valueType);
    QCOMPARE(manager.attributes(type), attributes);
    // Every listed attribute name must map to a valid attribute type.
    for (const QString &attribute : attributes)
        QVERIFY(manager.attributeType(type, attribute) != QVariant::Invalid);

    QtVariantProperty *property = manager.addProperty(type, QStringLiteral("field"));
    QVERIFY(property);
    QCOMPARE(property->propertyType(), type);
    // A fresh custom property starts with an invalid value and no activator.
    QVERIFY(!property->value().isValid());
    QVERIFY(!manager.activator(property).isValid());
    // The standard types stay as they were.
    QVERIFY(manager.addProperty(QVariant::Int));
    // Int is still supported, but Color is not among this manager's types, so addProperty gives
    // null.
    QVERIFY(!manager.addProperty(QVariant::Color));
}

// Custom values skip the equality check that standard types make: storing the same path twice
// reports twice.
void ExtManagerTest::customValuesAlwaysReported()
{
    ExtVariantManager manager;
    QtVariantProperty *property = manager.addProperty(ExtVariantManager::filePathTypeId());
    ExtLog log(&manager);
    property->setValue(QStringLiteral("/renders/a.exr"));
    property->setValue(QStringLiteral("/renders/a.exr"));
    // The second, identical setValue still logs a property and a value event.
    QCOMPARE(log.events, (QStringList{"property", "value", "property", "value"}));
    QCOMPARE(property->value(), QVariant("/renders/a.exr"));

    // Kept as given: a yes/no may hold a bool or the editor's 1 or 0.
    QtVariantProperty *yesNo = manager.addProperty(ExtVariantManager::yesNoTypeId());
    yesNo->setValue(1);
    // The int is stored as given and is not converted to bool, yet it still reads as true.
    QCOMPARE(yesNo->value().userType(), int(QMetaType::Int));
    QVERIFY(yesNo->value().toBool());
}

// Custom attributes are stored per property by name, and setting an equal value again reports
// nothing.
void ExtManagerTest::customAttributes()
{
    ExtVariantManager manager;
    QtVariantProperty *file = manager.addProperty(ExtVariantManager::filePathTypeId());
    QtVariantProperty *multi = manager.addProperty(ExtVariantManager::multiChoiceTypeId());
    ExtLog log(&manager);

    manager.setAttribute(file, QStringLiteral("filePicker_pathKey"), QStringLiteral("K"));
    manager.setAttribute(file, QStringLiteral("filePicker_pathKey"), QStringLiteral("K"));
    // The identical second call adds no event, so exactly one entry is logged.
    QCOMPARE(log.events, QStringList{"attribute:filePicker_pathKey"});
    QCOMPARE(manager.attributeValueByName(file, QStringLiteral("filePicker_pathKey")), QVariant("K"));
    // The custom name reads back only through attributeValueByName; attributeValue finds nothing
    // under it.
    QVERIFY(!manager.attributeValue(file, QStringLiteral("filePicker_pathKey")).isValid());
    // An attribute that was never set reads as invalid.
    QVERIFY(!manager.attributeValueByName(file, QStringLiteral("filePicker_save")).isValid());

    // Every custom-stored property takes all eight names.
    log.events.clear();
    manager.setAttribute(file, QStringLiteral("yesNo_yesLabel"), QStringLiteral("Sure"));
    QCOMPARE(manager.attributeValueByName(file, QStringLiteral("yesNo_yesLabel")), QVariant("Sure"));

    // The library's enumeration names are no attribute of a multiple choice.
    manager.setAttribute(multi, QStringLiteral("enumNames"), QStringList{"a"});
    // Setting the plain "enumNames" neither fills the custom name nor logs anything, as the event
    // list checked below shows.
    QVERIFY(!manager.attributeValueByName(multi, QStringLiteral("multiChoice_enumNames")).isValid());
    manager.setAttribute(multi, QStringLiteral("multiChoice_enumNames"), QStringList{"a", "b"});
    QCOMPARE(manager.attributeValueByName(multi, QStringLiteral("multiChoice_enumNames")),
             QVariant(QStringList{"a", "b"}));
    // Only two events appear: the yes label and the second multiChoice_enumNames call.
    QCOMPARE(log.events, (QStringList{"attribute:yesNo_yesLabel", "attribute:multiChoice_enumNames"}));
}

// Activators can be stored for a property of any type, including a group, but only for properties
// this manager owns.
void ExtManagerTest::activators()
{
    ExtVariantManager manager;
    QtVariantProperty *text = manager.addProperty(QVariant::String);
    QtVariantProperty *group = manager.addProperty(QtVariantPropertyManager::groupTypeId());
    ExtVariantManager other;
    QtVariantProperty *foreign = other.addProperty(QVariant::String);
    QVERIFY(!manager.activator(text).isValid());
    // A property made by another manager reads as having no activator here.
    QVERIFY(!manager.activator(foreign).isValid());

    ExtLog log(&manager);
    manager.setActivator(text, false);
    manager.setActivator(text, false);
    manager.setActivator(group, true);
    // Unlike attributes, setActivator reports even when the value is unchanged: the two identical
    // false calls each log a property and an activator event.
    QCOMPARE(log.events, (QStringList{"property", "activator:false", "property", "activator:false",
                                      "property", "activator:true"}));
    QCOMPARE(manager.activator(text), QVariant(false));
    QCOMPARE(manager.activator(group), QVariant(true));

    // An invalid QVariant clears the activator.
    manager.setActivator(text, QVariant());
    QVERIFY(!manager.activator(text).isValid());

    // A property of another manager gets nothing stored here.
    log.events.clear();
    manager.setActivator(foreign, true);
    QVERIFY(log.events.isEmpty());
    QVERIFY(!manager.activator(foreign).isValid());

    // enableProperty switches the property's enabled flag.
    manager.enableProperty(text, false);
    QVERIFY(!text->isEnabled());
}

// The simple check type takes no value at all: setValue is dropped silently, while an activator is
// still stored.
void ExtManagerTest::simpleCheck()
{
    ExtVariantManager manager;
    QtVariantProperty *check = manager.addProperty(ExtVariantManager::simpleCheckTypeId());
    ExtLog log(&manager);
    check->setValue(QStringLiteral("on"));
    QVERIFY(!check->value().isValid());
    QVERIFY(log.events.isEmpty());
    manager.setActivator(check, true);
    QCOMPARE(manager.activator(check), QVariant(true));
}

// Custom values show their raw text. The multiple-choice index 2 shows "2", not the third name
// "c", and a yes/no held as int 0 shows "0".
void ExtManagerTest::customValueText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("multiple choice shows the index") << ExtVariantManager::multiChoiceTypeId()
                                                     << QVariant(2) << "2";
    QTest::newRow("yes/no as bool") << ExtVariantManager::yesNoTypeId() << QVariant(true) << "true";
    QTest::newRow("yes/no as int") << ExtVariantManager::yesNoTypeId() << QVariant(0) << "0";
    QTest::newRow("pools") << ExtVariantManager::poolsChooserTypeId() << QVariant("a,b") << "a,b";
}

void ExtManagerTest::customValueText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    ExtVariantManager manager;
    QtVariantProperty *property = manager.addProperty(type);
    // Names are set on every row so the multiple-choice row has some; the expected text is still
    // the index.
    property->setAttribute(QStringLiteral("multiChoice_enumNames"), QStringList{"a", "b", "c"});
    property->setValue(value);
    QCOMPARE(property->valueText(), text);
}

// Deleting a property must drop its value, attributes and activator together.
void ExtManagerTest::removedPropertyTakesItsData()
{
    ExtVariantManager manager;
    QtVariantProperty *file = manager.addProperty(ExtVariantManager::filePathTypeId());
    file->setValue(QStringLiteral("x"));
    file->setAttribute(QStringLiteral("filePicker_filter"), QStringLiteral("*.exr"));
    manager.setActivator(file, true);
    delete file;
    // After delete the pointer serves only as a lookup key, and no activator is found under it.
    QVERIFY(!manager.activator(file).isValid());

    // A new property may reuse the freed address, so nothing stale may show on it.
    QtVariantProperty *again = manager.addProperty(ExtVariantManager::filePathTypeId());
    QVERIFY(!again->value().isValid());
    QVERIFY(!manager.attributeValueByName(again, QStringLiteral("filePicker_filter")).isValid());
    QVERIFY(!manager.activator(again).isValid());
}
