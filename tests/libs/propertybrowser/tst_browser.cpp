/*
 * Checks that both browser kinds show the extended manager's properties through editors from the
 * recording factory. Values must flow from editor to property and back, attribute changes must
 * reach open editors, and the item tree must follow sub-property changes. Items must also survive
 * or vanish as expected when properties, the browser, the factory or the manager go away. Most
 * cases run once per kind, because addKinds or the _data rows put the kind in the first column.
 * shownValue and userEdit read and drive any editor by probing its widget class, so a case needs
 * no knowledge of which editor a type gets.
 */
#include "PropertySheet.h"
#include "PropertyTests.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

using Attributes = QList<QPair<QString, QVariant>>;

// What the editor shows, as the property's value type.
QVariant shownValue(QWidget *editor)
{
    // QDateTimeEdit derives from QAbstractSpinBox, not QSpinBox, so the spin box probes do not
    // catch it. An editor of no listed class gives an invalid QVariant, which does not compare
    // equal to any valid expected value.
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return spin->value();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        return spin->value();
    if (auto *check = qobject_cast<QCheckBox *>(editor))
        return check->isChecked();
    if (auto *edit = qobject_cast<QDateTimeEdit *>(editor))
        return edit->dateTime();
    // A combo box gives its index, which is the value form of an enum property.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentIndex();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *line = qobject_cast<ExtVariantEditorLineBase *>(editor))
        return line->lineEdit()->text();
    // A choice editor gives the id of its checked button; QButtonGroup reports -1 when none is
    // checked.
    if (auto *choice = qobject_cast<ExtVariantEditorChoiceBase *>(editor))
        return choice->buttonGroup()->checkedId();
    return QVariant();
}

void typeInto(QWidget *widget, QLineEdit *line, const QString &text)
{
    // Selecting everything first makes the typed text replace the old text: "abc" becomes
    // "Untitled", not "abcUntitled".
    line->selectAll();
    QTest::keyClicks(widget, text);
}

// Does what a person does to put the value into the editor.
void userEdit(QWidget *editor, const QVariant &value)
{
    // A date-time edit falls into this branch and is set directly instead of typed.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
        if (auto *edit = qobject_cast<QDateTimeEdit *>(editor)) {
            edit->setDateTime(value.toDateTime());
            return;
        }
        // A number is typed as its text, for example 23.976 as "23.976". The double row relies on
        // the editor keeping three decimals so the typed value arrives whole.
        spin->selectAll();
        QTest::keyClicks(spin, value.toString());
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        // Clicks only on a mismatch, so a box already in the wanted state is not toggled away from
        // it.
        if (check->isChecked() != value.toBool())
            check->click();
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(value.toInt());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        typeInto(line, line, value.toString());
    } else if (auto *ext = qobject_cast<ExtVariantEditorLineBase *>(editor)) {
        typeInto(ext->lineEdit(), ext->lineEdit(), value.toString());
    } else if (auto *choice = qobject_cast<ExtVariantEditorChoiceBase *>(editor)) {
        // The value is used as a button id in the editor's group.
        choice->buttonGroup()->button(value.toInt())->click();
    }
}

void addKinds(const char *name, const std::function<void(QTestData &)> &fill)
{
    // Each fill runs twice, once per kind, making rows such as "group box int" and "tree int". The
    // kind is streamed first to match the first column of every table that uses this helper.
    for (BrowserKind kind : {BrowserKind::GroupBox, BrowserKind::Tree}) {
        QTestData &row = QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
            kind == BrowserKind::Tree ? QStringLiteral("tree") : QStringLiteral("group box"),
            QLatin1String(name))));
        row << kind;
        fill(row);
    }
}

} // namespace

void BrowserTest::editorRoundTrip_data()
{
    QTest::addColumn<BrowserKind>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<Attributes>("setup");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<QVariant>("edited");
    // initial is set before the property is shown, shown is what the editor must display for it,
    // edited is what the user enters, and programmed is what the program sets afterwards.
    QTest::addColumn<QVariant>("programmed");

    const QDateTime morning(QDate(2026, 3, 1), QTime(8, 30));
    const QDateTime evening(QDate(2026, 3, 1), QTime(20, 15));
    const QDateTime night(QDate(2026, 3, 2), QTime(1, 0));
    const QStringList names{"alpha", "beta", "gamma"};
    addKinds("int", [](QTestData &row) {
        // The range 0 to 100 keeps 5, 42 and 7 unclamped.
        row << int(QVariant::Int) << Attributes{{"minimum", 0}, {"maximum", 100}} << QVariant(5)
            << QVariant(5) << QVariant(42) << QVariant(7);
    });
    addKinds("double keeps three decimals", [](QTestData &row) {
        row << int(QVariant::Double) << Attributes() << QVariant(1.5) << QVariant(1.5)
            << QVariant(23.976) << QVariant(2.25);
    });
    addKinds("string", [](QTestData &row) {
        row << int(QVariant::String) << Attributes() << QVariant("abc") << QVariant("abc")
            << QVariant("Untitled") << QVariant("x");
    });
    addKinds("bool", [](QTestData &row) {
        row << int(QVariant::Bool) << Attributes() << QVariant(false) << QVariant(false)
            << QVariant(true) << QVariant(false);
    });
    addKinds("date-time", [&](QTestData &row) {
        row << int(QVariant::DateTime) << Attributes() << QVariant(morning) << QVariant(morning)
            << QVariant(evening) << QVariant(night);
    });
    addKinds("enum", [&](QTestData &row) {
        row << QtVariantPropertyManager::enumTypeId() << Attributes{{"enumNames", names}}
            << QVariant(1) << QVariant(1) << QVariant(2) << QVariant(0);
    });
    addKinds("file path", [](QTestData &row) {
        row << ExtVariantManager::filePathTypeId() << Attributes{{"filePicker_filter", "*.exr"}}
            << QVariant("/a") << QVariant("/a") << QVariant("/r/b.exr") << QVariant("/c");
    });
    addKinds("command line", [](QTestData &row) {
        // The empty programmed text checks that clearing also reaches the open editor.
        row << ExtVariantManager::paramBuilderTypeId() << Attributes{{"paramBuilder_templateId", 3}}
            << QVariant("-x") << QVariant("-x") << QVariant("-y 2") << QVariant("");
    });
    addKinds("pools", [](QTestData &row) {
        row << ExtVariantManager::poolsChooserTypeId() << Attributes() << QVariant("p1")
            << QVariant("p1") << QVariant("p2,p3") << QVariant("a");
    });
    addKinds("ffmpeg flags", [](QTestData &row) {
        row << ExtVariantManager::ffmpegOutChooserTypeId() << Attributes() << QVariant("-r 25")
            << QVariant("-r 25") << QVariant("-vcodec h264") << QVariant("-b 1200kb");
    });
    addKinds("yes/no", [](QTestData &row) {
        // The yes/no editor shows a button id, so an initial true appears as 1.
        row << ExtVariantManager::yesNoTypeId() << Attributes() << QVariant(true) << QVariant(1)
            << QVariant(0) << QVariant(1);
    });
    addKinds("multiple choice", [&](QTestData &row) {
        row << ExtVariantManager::multiChoiceTypeId() << Attributes{{"multiChoice_enumNames", names}}
            << QVariant(1) << QVariant(1) << QVariant(2) << QVariant(0);
    });
}

void BrowserTest::editorRoundTrip()
{
    QFETCH(BrowserKind, kind);
    QFETCH(int, type);
    QFETCH(Attributes, setup);
    QFETCH(QVariant, initial);
    QFETCH(QVariant, shown);
    QFETCH(QVariant, edited);
    QFETCH(QVariant, programmed);

    PropertySheet sheet(kind);
    // Attributes and the initial value are set before the property joins the group, so the editor
    // is made with the final setup.
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    QtVariantProperty *property = sheet.manager->addProperty(type, QStringLiteral("Field"));
    for (const auto &attribute : setup)
        property->setAttribute(attribute.first, attribute.second);
    property->setValue(initial);
    group->addSubProperty(property);

    // In the tree the editor exists only after openEditor starts editing the value cell.
    QWidget *editor = sheet.openEditor(property);
    QVERIFY(editor);
    QCOMPARE(shownValue(editor), shown);

    userEdit(editor, edited);
    // The edit must reach the property at once, with no commit step: typing "42" makes value() 42.
    QCOMPARE(property->value(), edited);

    property->setValue(programmed);
    // The reverse path: a value set by the program must update the editor that is already open.
    QCOMPARE(shownValue(editor), programmed);
    QCOMPARE(property->value(), programmed);
}

// What the editor shows of an attribute, by the attribute's name.
static QVariant shownAttribute(QWidget *editor, const QString &attribute)
{
    // For a spin box, "maximum" reads the maximum and any other name, such as "value", reads the
    // current value. This lets the int row check clamping.
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return attribute == "maximum" ? QVariant(spin->maximum()) : QVariant(spin->value());
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        return spin->decimals();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        return names;
    }
    // For the file editor, "filePicker_folder" reads the folder flag and any other name reads the
    // path key.
    if (auto *file = qobject_cast<ExtVariantEditorFileEdit *>(editor))
        return attribute == "filePicker_folder" ? QVariant(file->isFolder()) : QVariant(file->pathKey());
    if (auto *builder = qobject_cast<ExtVariantEditorParamBuilder *>(editor))
        return builder->templateId();
    if (auto *yesNo = qobject_cast<ExtVariantEditorYesNo *>(editor))
        return yesNo->yesButton()->text();
    if (auto *multi = qobject_cast<ExtVariantEditorMultiChoice *>(editor))
        return multi->entryNames();
    return QVariant();
}

void BrowserTest::attributesReachEditors_data()
{
    QTest::addColumn<BrowserKind>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("shown");

    const QStringList names{"x", "y"};
    addKinds("int maximum", [](QTestData &row) {
        // Maximum 10 clamps the case's starting value of 50 down to 10.
        row << int(QVariant::Int) << "maximum" << QVariant(10) << QVariant(10);
    });
    addKinds("double decimals", [](QTestData &row) {
        row << int(QVariant::Double) << "decimals" << QVariant(1) << QVariant(1);
    });
    addKinds("enum names", [&](QTestData &row) {
        row << QtVariantPropertyManager::enumTypeId() << "enumNames" << QVariant(names) << QVariant(names);
    });
    addKinds("file folder flag", [](QTestData &row) {
        row << ExtVariantManager::filePathTypeId() << "filePicker_folder" << QVariant(true) << QVariant(true);
    });
    addKinds("file path key", [](QTestData &row) {
        row << ExtVariantManager::filePathTypeId() << "filePicker_pathKey" << QVariant("K/1") << QVariant("K/1");
    });
    addKinds("command line template", [](QTestData &row) {
        row << ExtVariantManager::paramBuilderTypeId() << "paramBuilder_templateId" << QVariant(12)
            << QVariant(12);
    });
    addKinds("yes label", [](QTestData &row) {
        row << ExtVariantManager::yesNoTypeId() << "yesNo_yesLabel" << QVariant("Sure") << QVariant("Sure");
    });
    addKinds("empty yes label keeps the own one", [](QTestData &row) {
        row << ExtVariantManager::yesNoTypeId() << "yesNo_yesLabel" << QVariant("") << QVariant("Yes");
    });
    addKinds("choice names", [&](QTestData &row) {
        row << ExtVariantManager::multiChoiceTypeId() << "multiChoice_enumNames" << QVariant(names)
            << QVariant(names);
    });
}

void BrowserTest::attributesReachEditors()
{
    QFETCH(BrowserKind, kind);
    QFETCH(int, type);
    QFETCH(QString, attribute);
    QFETCH(QVariant, value);
    QFETCH(QVariant, shown);

    PropertySheet sheet(kind);
    QtVariantProperty *property = sheet.add(type, "Field");
    // Only the int row starts at 50, above the maximum set later, so clamping can be seen.
    if (type == QVariant::Int)
        property->setValue(50);
    // The editor is opened before the attribute changes, so the change must reach an existing
    // editor.
    QWidget *editor = sheet.openEditor(property);
    QVERIFY(editor);
    property->setAttribute(attribute, value);
    QCOMPARE(shownAttribute(editor, attribute), shown);
    if (type == QVariant::Int) {
        // The value moved into the new range, and the editor shows it.
        QCOMPARE(property->value(), QVariant(10));
        QCOMPARE(shownAttribute(editor, QStringLiteral("value")), QVariant(10));
    }
}

void BrowserTest::mirrorsSubProperties_data()
{
    QTest::addColumn<BrowserKind>("kind");
    QTest::newRow("group box") << BrowserKind::GroupBox;
    QTest::newRow("tree") << BrowserKind::Tree;
}

void BrowserTest::mirrorsSubProperties()
{
    QFETCH(BrowserKind, kind);
    PropertySheet sheet(kind);
    const int group = QtVariantPropertyManager::groupTypeId();
    QtVariantProperty *top1 = sheet.add(group, "T1");
    QtVariantProperty *top3 = sheet.add(group, "T3");
    // T2 is made without being shown and then inserted after T1, giving T1, T2, T3. Adding it
    // again returns false because it is already at the top level.
    QtVariantProperty *top2 = sheet.manager->addProperty(group, QStringLiteral("T2"));
    QVERIFY(sheet.browser->insertProperty(top2, top1));
    QVERIFY(!sheet.browser->addProperty(top2));

    QtVariantProperty *a = sheet.add(QVariant::Int, "a", top1);
    QtVariantProperty *c = sheet.add(QVariant::String, "c", top1);
    // insertSubProperty places a property after the given sibling, and after null means first: b
    // follows a, and "first" precedes all of them.
    top1->insertSubProperty(sheet.manager->addProperty(QVariant::Bool, QStringLiteral("b")), a);
    top1->insertSubProperty(sheet.manager->addProperty(QVariant::Int, QStringLiteral("first")), nullptr);
    QtVariantProperty *nested = sheet.manager->addProperty(group, QStringLiteral("nested"));
    nested->addSubProperty(sheet.manager->addProperty(QVariant::Int, QStringLiteral("n1")));
    top1->insertSubProperty(nested, c);
    top3->addSubProperty(sheet.manager->addProperty(QVariant::Int, QStringLiteral("t3a")));

    // Children directly follow their parent, so n1 comes right after nested.
    const QStringList expected{"T1", "first", "a", "b", "c", "nested", "n1", "T2", "T3", "t3a"};
    QCOMPARE(itemNames(sheet.browser), expected);
    QCOMPARE(sheet.browser->properties(), (QList<QtProperty *>{top1, top2, top3}));

    if (kind == BrowserKind::Tree) {
        // The tree shows the same order.
        QStringList shown;
        // The iterator visits the tree widget's items parent before children, like itemNames, so
        // both lists must match.
        QTreeWidgetItemIterator it(sheet.tree()->treeWidget());
        for (; *it; ++it)
            shown << (*it)->text(0);
        QCOMPARE(shown, expected);
    }

    top1->removeSubProperty(a);
    nested->setPropertyName(QStringLiteral("renamed"));
    QCOMPARE(itemNames(sheet.browser),
             (QStringList{"T1", "first", "b", "c", "renamed", "n1", "T2", "T3", "t3a"}));
    // itemNames reads names from the properties, so only the tree item's text shows whether the
    // rename reached the view.
    if (kind == BrowserKind::Tree)
        QCOMPARE(sheet.tree()->treeItem(sheet.browser->items(nested).value(0))->text(0),
                 QStringLiteral("renamed"));
}

void BrowserTest::removalAndDestruction_data()
{
    QTest::addColumn<BrowserKind>("kind");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("remaining");

    const QStringList scenarios{"remove top-level", "delete leaf", "delete group", "delete shared",
                                "clear browser", "manager first", "factory first", "browser first"};
    // One list per scenario, in the same order. "shared" sits under both G1 and G2, so deleting it
    // leaves G2 empty. Removing G1 from the browser leaves only G2's items, although G1 still
    // exists.
    const QList<QStringList> remaining{
        {"G2", "shared", "n"},
        {"G1", "shared", "n", "G2", "shared", "n"},
        {"G2", "shared", "n"},
        {"G1", "a", "G2"},
        {},
        {},
        {"G1", "a", "shared", "n", "G2", "shared", "n"},
        {}};
    // The kinds times the eight scenarios give 16 rows.
    for (BrowserKind kind : {BrowserKind::GroupBox, BrowserKind::Tree}) {
        for (int i = 0; i < scenarios.size(); ++i) {
            const QString name = (kind == BrowserKind::Tree ? QStringLiteral("tree ")
                                                             : QStringLiteral("group box "))
                                 + scenarios.at(i);
            QTest::newRow(qPrintable(name)) << kind << scenarios.at(i) << remaining.at(i);
        }
    }
}

void BrowserTest::removalAndDestruction()
{
    QFETCH(BrowserKind, kind);
    QFETCH(QString, scenario);
    QFETCH(QStringList, remaining);

    PropertySheet sheet(kind);
    const int group = QtVariantPropertyManager::groupTypeId();
    QtVariantProperty *g1 = sheet.add(group, "G1");
    QtVariantProperty *g2 = sheet.add(group, "G2");
    QtVariantProperty *a = sheet.add(ExtVariantManager::filePathTypeId(), "a", g1);
    // shared is put under G1 and then under G2, so it gets two browser items, as checked below.
    QtVariantProperty *shared = sheet.add(group, "shared", g1);
    g2->addSubProperty(shared);
    QtVariantProperty *n = sheet.add(ExtVariantManager::yesNoTypeId(), "n", shared);
    // n gets an activator, and both a and n have open editors, so each teardown also meets live
    // editors and an activator.
    sheet.manager->setActivator(n, true);
    QVERIFY(sheet.openEditor(a));
    QVERIFY(sheet.openEditor(n));
    QCOMPARE(sheet.browser->items(shared).size(), 2);

    if (scenario == "remove top-level")
        sheet.browser->removeProperty(g1);
    else if (scenario == "delete leaf")
        delete a;
    else if (scenario == "delete group")
        delete g1;
    else if (scenario == "delete shared")
        delete shared;
    else if (scenario == "clear browser")
        sheet.browser->clear();
    else if (scenario == "manager first")
        sheet.manager.reset();
    else if (scenario == "factory first")
        sheet.factory.reset();
    else if (scenario == "browser first")
        sheet.window.reset();
    // Pending deleteLater deletions and other posted events run first, so the checks see the state
    // after them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    // With the window reset the browser went with it, so the items are not read.
    if (sheet.window)
        QCOMPARE(itemNames(sheet.browser), remaining);
    // What lives on still works.
    if (sheet.manager) {
        // These two scenarios delete a or its group G1, so a is left untouched there.
        if (scenario != "delete leaf" && scenario != "delete group")
            a->setValue(QStringLiteral("/still/here"));
        n->setValue(0);
        sheet.manager->setActivator(n, false);
    }
}

void BrowserTest::enabling_data()
{
    // Reuses the table that has only the kind column.
    mirrorsSubProperties_data();
}

void BrowserTest::enabling()
{
    QFETCH(BrowserKind, kind);
    PropertySheet sheet(kind);
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "G");
    QtVariantProperty *field = sheet.add(QVariant::Int, "f", group);
    QWidget *editor = sheet.openEditor(field);
    QVERIFY(editor);

    // The tree shows disabling through the item's enabled flag, the group box through the editor
    // widget.
    auto isShownEnabled = [&] {
        if (kind == BrowserKind::Tree)
            return bool(sheet.tree()->treeItem(sheet.browser->items(field).value(0))->flags()
                        & Qt::ItemIsEnabled);
        return editor->isEnabled();
    };
    QVERIFY(isShownEnabled());
    // Both disabling and re-enabling through the manager must reach the view.
    sheet.manager->enableProperty(field, false);
    QVERIFY(!isShownEnabled());
    sheet.manager->enableProperty(field, true);
    QVERIFY(isShownEnabled());
}

void BrowserTest::twoBrowsersShareValues()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    // A tree joins the sheet's window, bound to the same manager and factory, so one property gets
    // two editors from one factory.
    auto *tree = new ExtQtTreePropertyBrowser(sheet.window.get());
    tree->setFactoryForManager(sheet.manager.get(), sheet.factory.get());
    QtVariantProperty *text = sheet.add(QVariant::String, "text");
    tree->addProperty(text);
    auto *inSheet = qobject_cast<QLineEdit *>(sheet.factory->lastEditor(text));
    QVERIFY(inSheet);

    QTreeWidgetItem *item = tree->treeItem(tree->items(text).value(0));
    // The tree makes its editor only here, so lastEditor now returns the tree's editor, not the
    // sheet's.
    tree->treeWidget()->editItem(item, 1);
    auto *inTree = qobject_cast<QLineEdit *>(sheet.factory->lastEditor(text));
    QVERIFY(inTree && inTree != inSheet);

    // Typing in one editor must show in the other editor and in the tree's value column, and
    // typing in the second must flow back.
    typeInto(inSheet, inSheet, QStringLiteral("one"));
    QCOMPARE(inTree->text(), QStringLiteral("one"));
    QCOMPARE(item->text(1), QStringLiteral("one"));
    typeInto(inTree, inTree, QStringLiteral("two"));
    QCOMPARE(inSheet->text(), QStringLiteral("two"));
    QCOMPARE(text->value(), QVariant("two"));
}

void BrowserTest::fileEditorEcho()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    QtVariantProperty *file = sheet.manager->addProperty(ExtVariantManager::filePathTypeId());
    file->setValue(QStringLiteral("/a"));
    // The log starts before the property is shown, so a value reported while the editor is built
    // would be counted.
    ManagerLog log(sheet.manager.get());
    sheet.browser->addProperty(file);
    // Filled before it is connected: no echo at creation.
    QCOMPARE(log.events.count("value"), 0);

    auto *editor = qobject_cast<ExtVariantEditorFileEdit *>(sheet.factory->lastEditor(file));
    QVERIFY(editor);
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("b"));
    // One typed character gives exactly one value signal, and "/a" becomes "/ab".
    QCOMPARE(log.events.count("value"), 1);
    QCOMPARE(file->value(), QVariant("/ab"));

    // A value from the program comes back once from the editor.
    log.events.clear();
    file->setValue(QStringLiteral("/c"));
    // Two value signals: one from setValue and one as the editor, updated to "/c", reports it
    // back.
    QCOMPARE(log.events.count("value"), 2);
    QCOMPARE(editor->lineEdit()->text(), QStringLiteral("/c"));
}
