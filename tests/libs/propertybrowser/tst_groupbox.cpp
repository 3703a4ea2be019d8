/*
 * Checks the group-box browser built by PropertySheet, which lays out each property row in a grid.
 * A row has the activator check box in column 0, the label in column 1 and the editor in column 2,
 * and its sub-properties are nested inside a QGroupBox. The tests find widgets by type or by label
 * text and read their grid cells with the helpers below, then change properties, activators, skins
 * or events and check how the widgets follow. Some layout changes appear only after the event loop
 * runs, so several tests call processEvents before measuring.
 */
#include "PropertySheet.h"
#include "PropertyTests.h"

#include <rframework/ShownText.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

namespace {

// Searches all descendants, not just direct children, and returns the first ElideQLabel whose text
// matches exactly, or null if there is none.
ElideQLabel *labelOf(QWidget *browser, const QString &text)
{
    const QList<ElideQLabel *> labels = browser->findChildren<ElideQLabel *>();
    for (ElideQLabel *label : labels) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Grid row and column of a widget in its level's grid, or (-1, -1).
QPoint gridCell(QWidget *widget)
{
    // Reads the layout of the widget's parent widget, so the widget needs a parent. The result
    // puts the column in x and the row in y, so an editor at row 0, column 2 gives (2, 0).
    auto *grid = qobject_cast<QGridLayout *>(widget->parentWidget()->layout());
    const int index = grid ? grid->indexOf(widget) : -1;
    if (index < 0)
        return QPoint(-1, -1);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

// Gives the row of the first spacer item in the grid, or -1 if there is none. The tests show it
// sitting just below the last property row.
int spacerRow(QGridLayout *grid)
{
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->itemAt(i)->spacerItem()) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            return row;
        }
    }
    return -1;
}

} // namespace

// A box exists only when the activator is valid. The box is enabled only if the property is
// enabled too, and the label and editor are enabled only if the property is enabled and the
// activator is not false.
void GroupBoxTest::activatorRow_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QVariant>("activator");
    QTest::addColumn<bool>("boxEnabled");
    QTest::addColumn<bool>("fieldEnabled");

    QTest::newRow("no activator") << true << QVariant() << false << true;
    QTest::newRow("no activator, disabled") << false << QVariant() << false << false;
    QTest::newRow("activator on") << true << QVariant(true) << true << true;
    QTest::newRow("activator off") << true << QVariant(false) << true << false;
    QTest::newRow("disabled with activator") << false << QVariant(true) << false << false;
}

void GroupBoxTest::activatorRow()
{
    QFETCH(bool, enabled);
    QFETCH(QVariant, activator);
    QFETCH(bool, boxEnabled);
    QFETCH(bool, fieldEnabled);

    PropertySheet sheet(BrowserKind::GroupBox);
    QtVariantProperty *field = sheet.manager->addProperty(QVariant::String, QStringLiteral("Field"));
    // The activator is set before the property is added, so the row is built with it.
    sheet.manager->setActivator(field, activator);
    field->setEnabled(enabled);
    sheet.browser->addProperty(field);

    QWidget *editor = sheet.factory->lastEditor(field);
    ElideQLabel *label = labelOf(sheet.browser, QStringLiteral("Field"));
    auto *box = sheet.browser->findChild<QCheckBox *>();
    QVERIFY(editor && label);
    QCOMPARE(bool(box), activator.isValid());
    QCOMPARE(label->isEnabled(), fieldEnabled);
    QCOMPARE(editor->isEnabled(), fieldEnabled);
    // Without an activator there is no box, so the rest of the test does not apply.
    if (!box)
        return;
    QCOMPARE(gridCell(box), QPoint(0, 0));
    QCOMPARE(box->isChecked(), activator.toBool());
    QCOMPARE(box->isEnabled(), boxEnabled);

    // Ticking writes the activator, which comes back as the row's state.
    box->setEnabled(true);
    box->click();
    QCOMPARE(sheet.manager->activator(field), QVariant(!activator.toBool()));
    // For example, in the "activator on" row the click stores false, so the editor becomes
    // disabled: true && !true is false.
    QCOMPARE(editor->isEnabled(), enabled && !activator.toBool());
    QCOMPARE(label->isEnabled(), enabled && !activator.toBool());
    QCOMPARE(box->isEnabled(), enabled);

    // Set elsewhere: the box follows without writing back.
    sheet.manager->setActivator(field, activator.toBool());
    // The box's checked state tracks the manager's activator.
    QCOMPARE(box->isChecked(), activator.toBool());
}

// A row becomes a group box as soon as it gets a sub-property, and turns back into a plain row
// when it loses its last one.
void GroupBoxTest::groupBoxComesAndGoes()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    QtVariantProperty *parent = sheet.add(QVariant::Int, "Parent");
    parent->setToolTip(QStringLiteral("tip"));
    QWidget *parentEditor = sheet.factory->lastEditor(parent);
    QVERIFY(parentEditor);
    // A lone property has its editor at column 2, row 0.
    QCOMPARE(gridCell(parentEditor), QPoint(2, 0));

    QtVariantProperty *child = sheet.add(QVariant::String, "Child", parent);
    // Inside the box, the parent's editor sits at row 0, a sunken horizontal line at row 1, and
    // the children from row 2 on. The box takes over the parent's name as its title and its tool
    // tip, and replaces its label.
    auto *groupBox = sheet.browser->findChild<QGroupBox *>();
    QVERIFY(groupBox);
    QCOMPARE(groupBox->title(), QStringLiteral("Parent"));
    QCOMPARE(groupBox->toolTip(), QStringLiteral("tip"));
    QCOMPARE(gridCell(groupBox), QPoint(0, 0));
    QVERIFY(!labelOf(sheet.browser, QStringLiteral("Parent")));
    QCOMPARE(parentEditor->parentWidget(), groupBox);
    QCOMPARE(gridCell(parentEditor), QPoint(0, 0));
    QList<QFrame *> lines;
    // Only direct children are searched, so frames nested in the children's editors are not
    // counted.
    for (QFrame *frame : groupBox->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine)
            lines << frame;
    }
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first()->frameShadow(), QFrame::Sunken);
    QCOMPARE(gridCell(lines.first()), QPoint(0, 1));
    QCOMPARE(gridCell(labelOf(sheet.browser, QStringLiteral("Child"))), QPoint(1, 2));
    QCOMPARE(gridCell(sheet.factory->lastEditor(child)), QPoint(2, 2));

    // Without sub-properties the group goes at once, the row comes back
    // from the event loop with the same editor.
    parent->removeSubProperty(child);
    QVERIFY(!sheet.browser->findChild<QGroupBox *>());
    QVERIFY(!labelOf(sheet.browser, QStringLiteral("Parent")));
    // The label comes back only after the event loop has run.
    QCoreApplication::processEvents();
    QCOMPARE(gridCell(labelOf(sheet.browser, QStringLiteral("Parent"))), QPoint(1, 0));
    QCOMPARE(parentEditor->parentWidget(), sheet.browser);
    QCOMPARE(gridCell(parentEditor), QPoint(2, 0));
    // The same editor widget is moved back to the browser and shown again.
    QVERIFY(parentEditor->isVisible());

    // A group type has no editor: its sub-rows start at the top.
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    sheet.add(QVariant::String, "Inner", group);
    // Without an editor row there is no line either, so the first sub-row lands in row 0, column
    // 1.
    QCOMPARE(gridCell(labelOf(sheet.browser, QStringLiteral("Inner"))), QPoint(1, 0));
}

// Inserting or removing a row shifts the rows below it, and the spacer always stays right after
// the last row.
void GroupBoxTest::insertionMovesRows()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    // The style sheets paint its background.
    QVERIFY(sheet.browser->testAttribute(Qt::WA_StyledBackground));
    auto *grid = qobject_cast<QGridLayout *>(sheet.browser->layout());
    // In an empty browser the spacer is at row 0.
    QCOMPARE(spacerRow(grid), 0);
    QtVariantProperty *a = sheet.add(QVariant::String, "A");
    sheet.add(QVariant::String, "C");
    // B goes after A. Inserting Z after nullptr puts Z at the very front.
    sheet.browser->insertProperty(sheet.manager->addProperty(QVariant::String, QStringLiteral("B")), a);
    sheet.browser->insertProperty(sheet.manager->addProperty(QVariant::String, QStringLiteral("Z")), nullptr);

    int row = 0;
    // The order is Z, A, B, C in rows 0 to 3, which pushes the spacer to row 4.
    for (const char *name : {"Z", "A", "B", "C"}) {
        QCOMPARE(gridCell(labelOf(sheet.browser, QLatin1String(name))), QPoint(1, row));
        ++row;
    }
    QCOMPARE(spacerRow(grid), 4);

    // Removing A moves B up from row 2 to row 1 and the spacer to row 3.
    sheet.browser->removeProperty(a);
    QCOMPARE(gridCell(labelOf(sheet.browser, QStringLiteral("B"))), QPoint(1, 1));
    QCOMPARE(spacerRow(grid), 3);
}

// setLabelWidth fixes the width of labels inside groups, short and overlong alike, but does not
// touch the top level.
void GroupBoxTest::labelWidth()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    QtVariantProperty *top = sheet.add(QVariant::String, "Top");
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    sheet.add(QVariant::String, "a", group);
    sheet.add(QVariant::String, QStringLiteral("a label far longer than the column is wide"), group);
    Q_UNUSED(top)

    sheet.groupBox()->setLabelWidth(160);
    // The layout is activated and events are processed so the geometry settles before widths are
    // read.
    sheet.window->layout()->activate();
    QCoreApplication::processEvents();
    QCOMPARE(labelOf(sheet.browser, QStringLiteral("a"))->width(), 160);
    QCOMPARE(labelOf(sheet.browser, QStringLiteral("a label far longer than the column is wide"))->width(),
             160);
    // The top level keeps its own width.
    QVERIFY(labelOf(sheet.browser, QStringLiteral("Top"))->maximumWidth() != 160);
}

// ElideQLabel elides at paint time: an overlong text paints pixel for pixel like a label that
// holds the right-elided text with mnemonics shown.
void GroupBoxTest::elidedLabel()
{
    const QString text = QStringLiteral("Minimum disk space amount (Mb)");
    ElideQLabel longLabel;
    longLabel.setText(text);
    longLabel.setFixedSize(70, 20);
    const QString elided = longLabel.fontMetrics().elidedText(text, Qt::ElideRight, 70, Qt::TextShowMnemonic);
    // The elided text must end in the horizontal ellipsis character, so elision really took place.
    QVERIFY(elided.endsWith(QChar(0x2026)));
    ElideQLabel shortLabel;
    shortLabel.setText(elided);
    shortLabel.setFixedSize(70, 20);
    QCOMPARE(longLabel.grab().toImage(), shortLabel.grab().toImage());

    ElideQLabel fitting;
    fitting.setText(QStringLiteral("Name"));
    fitting.setFixedSize(70, 20);
    // A short text that fits must paint differently, so the two grabs are known not to be blank.
    QVERIFY(fitting.grab().toImage() != shortLabel.grab().toImage());
}

void GroupBoxTest::labelsFitTheSkinsFont_data()
{
    QTest::addColumn<bool>("skinFirst");
    QTest::newRow("rows made under the skin") << true;
    QTest::newRow("skin changed under the rows") << false;
}

// The labels are as high as a line of the skin's font, so their descenders
// ("J", "p", "y") are not cut off, whether the skin was there when the rows
// were made or came after.
void GroupBoxTest::labelsFitTheSkinsFont()
{
    QFETCH(bool, skinFirst);
    const QString skin = QStringLiteral("* { font-size: 26px; }");
    // Clears the application style sheet on every exit, including an early return from a failed
    // check, so later tests do not inherit the 26px font.
    struct SkinGuard
    {
        ~SkinGuard() { qApp->setStyleSheet(QString()); }
    } guard;
    if (skinFirst)
        qApp->setStyleSheet(skin);
    PropertySheet sheet(BrowserKind::GroupBox);
    sheet.add(QVariant::String, QStringLiteral("Job project"));
    QtVariantProperty *group = sheet.add(QtVariantPropertyManager::groupTypeId(), "Group");
    sheet.add(QVariant::String, QStringLiteral("Job priority"), group);
    // The second case sets the skin on the window after the rows already exist.
    if (!skinFirst)
        sheet.window->setStyleSheet(skin);
    sheet.window->layout()->activate();
    QCoreApplication::processEvents();
    for (const QString &text : {QStringLiteral("Job project"), QStringLiteral("Job priority")}) {
        ElideQLabel *label = labelOf(sheet.browser, text);
        QVERIFY(label);
        QVERIFY2(label->height() >= label->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1: %2 pixels high for a font %3 high")
                                .arg(text)
                                .arg(label->height())
                                .arg(label->fontMetrics().height())));
    }
}

// Wheel turns over an editor in the panel must not change it; they go on to whatever scrolls the
// panel.
void GroupBoxTest::wheelScrollsPanel()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    QtVariantProperty *field = sheet.add(QVariant::Int, "Field");
    field->setValue(5);
    auto *spin = qobject_cast<QSpinBox *>(sheet.factory->lastEditor(field));
    QVERIFY(spin);
    // A spin box that is a child of the window but not of the browser, for comparison.
    QSpinBox outside(sheet.window.get());
    outside.setValue(5);

    // The editor never sees it and leaves it unaccepted, so the application
    // hands a real wheel turn on to the scroll area around the panel.
    const auto turn = [](QWidget *target) {
        const QPoint centre = target->rect().center();
        // An angle delta of 120 is one standard notch of upward wheel turn.
        QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        return wheel.isAccepted();
    };
    QVERIFY(!turn(spin));
    QCOMPARE(spin->value(), 5);
    QCOMPARE(field->value(), QVariant(5));
    // The same turn changes a spin box outside the sheet.
    QVERIFY(turn(&outside));
    // The same notch moves the outside box by one step, from 5 to 6.
    QCOMPARE(outside.value(), 6);
}

// A value of a megabyte: the property keeps it whole and its field holds
// it (as far as a line edit holds text), while its tool tip shows what a
// line can show of it, its start and an ellipsis.
void GroupBoxTest::longValueShownByItsStart()
{
    PropertySheet sheet(BrowserKind::GroupBox);
    QtVariantProperty *field = sheet.manager->addProperty(QVariant::String, QStringLiteral("Job name"));
    sheet.browser->addProperty(field);
    // The value is "longname" followed by 900000 copies of 'n', 900008 characters in all.
    const QString value = QStringLiteral("longname") + QString(900000, QLatin1Char('n'));
    field->setValue(value);
    auto *editor = qobject_cast<QLineEdit *>(sheet.factory->lastEditor(field));
    QVERIFY(editor);
    QCOMPARE(field->value().toString(), value);
    // The editor holds the value up to its maxLength.
    QCOMPARE(editor->text(), value.left(editor->maxLength()));
    const QString tip = editor->toolTip();
    // The tip is exactly MostShownChars long, counting the trailing ellipsis.
    QCOMPARE(tip.size(), RFramework::MostShownChars);
    QVERIFY(tip.startsWith(QLatin1String("longnamennn")) && tip.endsWith(QChar(0x2026)));
}
