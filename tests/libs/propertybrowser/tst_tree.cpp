/*
 * Drives the tree form of the property browser through a PropertySheet built with
 * BrowserKind::Tree and checks what the underlying QTreeWidget shows: header and resize defaults,
 * spanned group rows, activator check boxes, editing started by the space key, disabled groups,
 * expansion signals and the clipping of long values. Each test builds its own sheet and adds
 * properties through it. It then reaches the widget row of a property through treeItemOf, so the
 * browser item and the QTreeWidgetItem are checked side by side. Clicks and key presses go through
 * QTest to the tree's view, and QSignalSpy counts the signals they cause.
 */
#include "PropertySheet.h"
#include "PropertyTests.h"

#include <rframework/ShownText.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// Takes only the first browser item of the property, so a property shown in several rows is
// checked by its first row alone; for a property not shown, value(0) hands a null browser item to
// treeItem.
QTreeWidgetItem *treeItemOf(const PropertySheet &sheet, QtProperty *property)
{
    return sheet.tree()->treeItem(sheet.browser->items(property).value(0));
}

} // namespace

// Checks the defaults of a fresh tree browser, that the headerVisible property and the resize mode
// reach the QTreeWidget and its header, and how a group row differs from a value row.
void TreeTest::construction()
{
    PropertySheet sheet(BrowserKind::Tree);
    ExtQtTreePropertyBrowser *tree = sheet.tree();
    QVERIFY(!tree->isHeaderVisible());
    QVERIFY(tree->treeWidget()->isHeaderHidden());
    // The same setting read through the Qt property system, so the declared property and the
    // getter must agree.
    QCOMPARE(tree->property("headerVisible"), QVariant(false));
    QCOMPARE(tree->resizeMode(), ExtQtTreePropertyBrowser::Stretch);
    QCOMPARE(tree->treeWidget()->headerItem()->text(0), QStringLiteral("Property"));
    QCOMPARE(tree->treeWidget()->headerItem()->text(1), QStringLiteral("Value"));
    QVERIFY(tree->alternatingRowColors());

    // Written through the property system rather than a setter, so the header must follow that
    // write path as well.
    tree->setProperty("headerVisible", true);
    QVERIFY(!tree->treeWidget()->isHeaderHidden());
    tree->setResizeMode(ExtQtTreePropertyBrowser::Interactive);
    // The mode must arrive on the header's section 0, not only be stored on the browser.
    QCOMPARE(tree->treeWidget()->header()->sectionResizeMode(0), QHeaderView::Interactive);
    tree->setSplitterPosition(150);
    QCOMPARE(tree->splitterPosition(), 150);

    // A property without value spans the row and has no value text.
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    QtVariantProperty *field = sheet.add(QVariant::Int, "Field", group);
    // Gives the row a value so the text, tool tip and icon of column 1 can be compared.
    field->setValue(12);
    QVERIFY(treeItemOf(sheet, group)->isFirstColumnSpanned());
    QVERIFY(!treeItemOf(sheet, field)->isFirstColumnSpanned());
    QCOMPARE(treeItemOf(sheet, field)->text(1), QStringLiteral("12"));
    // The value column's tool tip repeats its shown text.
    QCOMPARE(treeItemOf(sheet, field)->toolTip(1), QStringLiteral("12"));
    QVERIFY(treeItemOf(sheet, field)->icon(1).isNull());
    // A group is already expanded right after it is added, with no call to setExpanded.
    QVERIFY(treeItemOf(sheet, group)->isExpanded());
}

// An activator makes the name cell user-checkable and mirrors the manager's state; clicks on the
// box or on the name reach the manager and emit activatorChanged.
void TreeTest::activatorCheckBox()
{
    PropertySheet sheet(BrowserKind::Tree);
    QtVariantProperty *plain = sheet.add(QVariant::String, "Plain");
    // Created through the manager rather than sheet.add, so the activator is set before the
    // browser creates the row.
    QtVariantProperty *optional = sheet.manager->addProperty(QVariant::String, QStringLiteral("Optional"));
    sheet.manager->setActivator(optional, false);
    sheet.browser->addProperty(optional);
    QTreeWidget *view = sheet.tree()->treeWidget();

    // A property without an activator has no check-state data at all, which is stricter than a
    // state of Unchecked.
    QVERIFY(!treeItemOf(sheet, plain)->data(0, Qt::CheckStateRole).isValid());
    QTreeWidgetItem *item = treeItemOf(sheet, optional);
    QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
    QCOMPARE(item->checkState(0), Qt::Unchecked);
    // A group switched on keeps its state through being shown.
    QtVariantProperty *group = sheet.manager->addProperty(QtVariantPropertyManager::groupTypeId(),
                                                          QStringLiteral("Group"));
    sheet.manager->setActivator(group, true);
    sheet.browser->addProperty(group);
    sheet.add(QVariant::Int, "Inner", group)->setValue(3);
    // Renaming refreshes the row once more; the activator and the box must both still read as
    // switched on afterwards.
    group->setPropertyName(QStringLiteral("Renamed"));
    QCOMPARE(sheet.manager->activator(group), QVariant(true));
    QCOMPARE(treeItemOf(sheet, group)->checkState(0), Qt::Checked);

    // QSignalSpy needs the QtProperty pointer type registered to store the signal's argument.
    qRegisterMetaType<QtProperty *>();
    QSignalSpy activatorSpy(sheet.manager.get(), &ExtVariantManager::activatorChanged);
    const QRect cell = view->visualItemRect(item);
    // The x coordinate is a small inset from the cell's left edge plus half the current style's
    // indicator width, so the click lands inside the check box; y is the row's middle.
    const QPoint onBox(cell.left() + 3 + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2,
                       cell.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBox);
    // One click turns the box from Unchecked to Checked and emits exactly one activatorChanged.
    QCOMPARE(activatorSpy.count(), 1);
    QCOMPARE(sheet.manager->activator(optional), QVariant(true));
    QCOMPARE(item->checkState(0), Qt::Checked);

    // A click on the name writes the same state again.
    const QPoint onName(cell.left() + view->columnWidth(0) / 2, cell.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onName);
    // The count rises to two while the value stays true, so the click on the name sends the
    // current state rather than toggling it.
    QCOMPARE(activatorSpy.count(), 2);
    QCOMPARE(sheet.manager->activator(optional), QVariant(true));

    // Switched off, the value stays editable here; and a box ticked while
    // a value is being edited still reaches the activator.
    sheet.manager->setActivator(optional, false);
    // Setting the activator from the manager updates the box without any click.
    QCOMPARE(item->checkState(0), Qt::Unchecked);
    // Editors are opened on both rows, the optional one last, so the box is clicked below while
    // its own value is being edited.
    QVERIFY(sheet.openEditor(plain));
    QVERIFY(sheet.openEditor(optional));
    QVERIFY(sheet.factory->lastEditor(optional)->isEnabled());
    // Cleared so the count below measures this click alone.
    activatorSpy.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onBox);
    QCOMPARE(activatorSpy.count(), 1);
    QCOMPARE(sheet.manager->activator(optional), QVariant(true));
    // After all of this, the plain row still carries no check state.
    QVERIFY(!treeItemOf(sheet, plain)->data(0, Qt::CheckStateRole).isValid());
}

// Space on the current row makes the factory create one editor and moves the current column to the
// values; setting the browser's current item moves the tree's.
void TreeTest::spaceStartsEditing()
{
    PropertySheet sheet(BrowserKind::Tree);
    QtVariantProperty *field = sheet.add(QVariant::String, "Field");
    QTreeWidget *view = sheet.tree()->treeWidget();
    // The view takes the focus and the Field row becomes current, so the key press below acts on
    // that row.
    view->setFocus();
    view->setCurrentItem(treeItemOf(sheet, field), 0);
    QCOMPARE(sheet.browser->currentItem(), sheet.browser->items(field).value(0));
    // No editor exists yet, so the single one counted below comes from the Space key alone.
    QCOMPARE(sheet.factory->madeCount(field), 0);

    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(sheet.factory->madeCount(field), 1);
    // Column 1 holds the values, so editing has moved the current cell there.
    QCOMPARE(view->currentColumn(), 1);

    // The browser's current item moves the tree's.
    QtVariantProperty *other = sheet.add(QVariant::String, "Other");
    sheet.browser->setCurrentItem(sheet.browser->items(other).value(0));
    QCOMPARE(view->currentItem(), treeItemOf(sheet, other));
}

// Disabling a group disables every row under it and removes the open editor; enabling it again
// re-enables only the children that are not disabled themselves.
void TreeTest::disabledGroup()
{
    PropertySheet sheet(BrowserKind::Tree);
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    QtVariantProperty *on = sheet.add(QVariant::String, "On", group);
    QtVariantProperty *off = sheet.add(QVariant::String, "Off", group);
    off->setEnabled(false);
    QVERIFY(sheet.openEditor(on));
    QPointer<QWidget> editor = sheet.factory->lastEditor(on);

    group->setEnabled(false);
    for (QtProperty *property : {static_cast<QtProperty *>(group), static_cast<QtProperty *>(on),
                                 static_cast<QtProperty *>(off)})
        QVERIFY(!(treeItemOf(sheet, property)->flags() & Qt::ItemIsEnabled));
    // The editor goes through deferred deletion; running the posted DeferredDelete events is what
    // lets the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);

    group->setEnabled(true);
    QVERIFY(treeItemOf(sheet, group)->flags() & Qt::ItemIsEnabled);
    QVERIFY(treeItemOf(sheet, on)->flags() & Qt::ItemIsEnabled);
    // Off was disabled on its own, so it stays disabled after its group is switched back on.
    QVERIFY(!(treeItemOf(sheet, off)->flags() & Qt::ItemIsEnabled));
}

// setExpanded on a browser item changes the tree row and emits collapsed or expanded once,
// carrying that item.
void TreeTest::expansion()
{
    PropertySheet sheet(BrowserKind::Tree);
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    sheet.add(QVariant::String, "Inner", group);
    QtBrowserItem *item = sheet.browser->items(group).value(0);
    // Registered so the spies can store the QtBrowserItem pointer they receive.
    qRegisterMetaType<QtBrowserItem *>();
    QSignalSpy collapsed(sheet.tree(), &ExtQtTreePropertyBrowser::collapsed);
    QSignalSpy expanded(sheet.tree(), &ExtQtTreePropertyBrowser::expanded);

    sheet.tree()->setExpanded(item, false);
    QVERIFY(!sheet.tree()->isExpanded(item));
    QCOMPARE(collapsed.count(), 1);
    // The first emission's first argument is the group's browser item.
    QCOMPARE(collapsed.first().first().value<QtBrowserItem *>(), item);
    sheet.tree()->setExpanded(item, true);
    QCOMPARE(expanded.count(), 1);
    // Called with a null item as the test's last step, so the call only has to return.
    sheet.tree()->setExpanded(nullptr, false);
}

// A value of a megabyte shows its start and an ellipsis, in its row and in
// its tool tip; the property keeps it whole.
void TreeTest::longValueShownByItsStart()
{
    PropertySheet sheet(BrowserKind::Tree);
    QtVariantProperty *field = sheet.add(QVariant::String, "Job name");
    // The value is 900008 characters long, most of them the letter n.
    const QString value = QStringLiteral("longname") + QString(900000, QLatin1Char('n'));
    field->setValue(value);
    QCOMPARE(field->value().toString(), value);
    QTreeWidgetItem *item = treeItemOf(sheet, field);
    for (const QString &shown : {item->text(1), item->toolTip(1)}) {
        // Both texts are cut to exactly MostShownChars characters, the ellipsis U+2026 being the
        // last of them.
        QCOMPARE(shown.size(), RFramework::MostShownChars);
        QVERIFY(shown.startsWith(QLatin1String("longnamennn")) && shown.endsWith(QChar(0x2026)));
    }
}
