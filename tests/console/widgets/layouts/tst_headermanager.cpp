/*
 * Drives the HeaderManager dialog through its child widgets, found by object name, to check the
 * two lists of configured and available columns, the move buttons, the edit fields with their
 * apply button, the check done by OK, and the static helpers used by the views. Fixture prepares
 * the dialog in a fixed order: custom-field flag, configured columns, defaults, then filling both
 * lists and updating the controls. The dialog's resulting columns are read back as
 * "title|content|alignment|size" rows. Every HeaderColumn list built here is freed with
 * clearHeaderColumns once the dialog has copied it.
 */
#include "LayoutsTests.h"

#include <QSkinnedMessageBox.h>
#include <layouts/HeaderManager.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Three default columns; Fixture picks the configured ones by index into this list.
HeaderColumnList defaults()
{
    return {new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 120),
            new HeaderColumn(QStringLiteral("Status"), QStringLiteral("_builtin_status"), 132, 60),
            new HeaderColumn(QStringLiteral("Owner"), QStringLiteral("_builtin_owner"), 2, 80)};
}

// Returns the visible item texts of a list widget from top to bottom.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// A dialog prepared the way the views prepare it.
class Fixture
{
public:
    // configuredFromDefaults holds indices into defaults(); each chosen column is
    // copy-constructed, so configured and the default list never share a pointer.
    explicit Fixture(bool customFields, const QList<int> &configuredFromDefaults)
    {
        HeaderColumnList defaultList = defaults();
        HeaderColumnList configured;
        for (int i : configuredFromDefaults)
            configured << new HeaderColumn(*defaultList.at(i));
        dialog.setCustomFieldsAllowed(customFields);
        dialog.setColumns(configured);
        dialog.setDefaultColumns(defaultList);
        // Freeing both lists right after handing them over relies on the dialog having taken
        // copies; otherwise its lists would point at deleted columns.
        clearHeaderColumns(configured); // the dialog holds copies
        clearHeaderColumns(defaultList);
        // Both lists are filled only after columns and defaults are set, and updateControls comes
        // last so the buttons match the current selection.
        dialog.fillAvailableColumns();
        // After filling with -1 the tests find neither moveLeft nor moveRight enabled until a row
        // is selected.
        dialog.fillConfiguredColumns(-1);
        dialog.updateControls();
        // "customColumns" is the list of configured columns and "defaultColumns" the list of
        // available ones.
        configuredList = dialog.findChild<QListWidget *>(QStringLiteral("customColumns"));
        availableList = dialog.findChild<QListWidget *>(QStringLiteral("defaultColumns"));
    }

    QPushButton *button(const char *name) { return dialog.findChild<QPushButton *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) { return dialog.findChild<QLineEdit *>(QLatin1String(name)); }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // dialog.columns fills a list the caller owns, so it is formatted into rows and then freed.
    QStringList result()
    {
        HeaderColumnList columns;
        dialog.columns(columns);
        QStringList rows;
        for (const HeaderColumn *c : columns)
            rows << QStringLiteral("%1|%2|%3|%4").arg(c->title(), c->content()).arg(c->alignment()).arg(c->size());
        clearHeaderColumns(columns);
        return rows;
    }

    HeaderManager dialog;
    QListWidget *configuredList = nullptr;
    QListWidget *availableList = nullptr;
};

} // namespace

class HeaderManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void listsAndMovingLeftAndRight()
    {
        // Custom fields are allowed and only Status is configured, so the available list shows the
        // other defaults in their default order followed by the "Custom field" entry.
        Fixture f(true, {1});
        QCOMPARE(texts(f.configuredList), QStringList{"Status"});
        QCOMPARE(texts(f.availableList), (QStringList{"Name", "Owner", "Custom field"}));
        QVERIFY(!f.button("moveLeft")->isEnabled() && !f.button("moveRight")->isEnabled());

        // "Custom field" twice gives two columns and stays available.
        for (int i = 0; i < 2; ++i) {
            // The last available row is "Custom field"; moving it adds a new column but leaves the
            // entry in place, so doing it twice gives two columns.
            f.availableList->setCurrentRow(f.availableList->count() - 1);
            QVERIFY(f.button("moveLeft")->isEnabled());
            f.click("moveLeft");
        }
        QCOMPARE(texts(f.configuredList), (QStringList{"Status", "Custom field", "Custom field"}));
        QCOMPARE(texts(f.availableList), (QStringList{"Name", "Owner", "Custom field"}));

        // Unlike "Custom field", a default column leaves the available list once it is configured.
        f.availableList->setCurrentRow(1); // Owner
        f.click("moveLeft");
        QCOMPARE(texts(f.availableList), (QStringList{"Name", "Custom field"}));

        // Removing a configured default brings it back under the available ones.
        f.configuredList->setCurrentRow(0);
        QVERIFY(f.button("moveRight")->isEnabled());
        // Status returns to the available list in its default position, between Name and "Custom
        // field", and the configured result keeps two custom columns with empty content, alignment
        // 1 and size 30, followed by Owner.
        f.click("moveRight");
        QCOMPARE(texts(f.availableList), (QStringList{"Name", "Status", "Custom field"}));
        QCOMPARE(f.result(), (QStringList{"Custom field||1|30", "Custom field||1|30",
                                          "Owner|_builtin_owner|2|80"}));
    }

    void movingUpAndDown()
    {
        // Without custom fields and with all three defaults configured, the available list is
        // empty, with no "Custom field" entry either.
        Fixture f(false, {0, 1, 2});
        QCOMPARE(texts(f.availableList), QStringList());
        f.configuredList->setCurrentRow(0);
        QVERIFY(!f.button("moveUp")->isEnabled());
        QVERIFY(f.button("moveDown")->isEnabled());
        // The moved row stays current, now at row 1, so repeated clicks keep moving the same
        // column.
        f.click("moveDown");
        QCOMPARE(texts(f.configuredList), (QStringList{"Status", "Name", "Owner"}));
        QCOMPARE(f.configuredList->currentRow(), 1);
        f.configuredList->setCurrentRow(2);
        QVERIFY(f.button("moveUp")->isEnabled());
        QVERIFY(!f.button("moveDown")->isEnabled());
        f.click("moveUp");
        QCOMPARE(texts(f.configuredList), (QStringList{"Status", "Owner", "Name"}));

        // With a single configured column neither moveUp nor moveDown is enabled.
        Fixture single(false, {0});
        single.configuredList->setCurrentRow(0);
        QVERIFY(!single.button("moveUp")->isEnabled());
        QVERIFY(!single.button("moveDown")->isEnabled());
    }

    // Each row gives the size text, the alignment combo row and the expected column; combo rows 0,
    // 1 and 2 are expected to store 1, 132 and 2, and a size that is not a number is stored as 0.
    void editingAColumn_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("alignmentRow");
        QTest::addColumn<QString>("expected");
        QTest::newRow("centre") << "75" << 1 << "Label|tag|132|75";
        QTest::newRow("right") << "10" << 2 << "Label|tag|2|10";
        QTest::newRow("letters for a size") << "wide" << 0 << "Label|tag|1|0";
    }

    void editingAColumn()
    {
        QFETCH(QString, size);
        QFETCH(int, alignmentRow);
        QFETCH(QString, expected);

        Fixture f(true, {1});
        f.configuredList->setCurrentRow(0);
        // Selecting a configured row loads its title, content, size and alignment into the edit
        // controls, and apply stays disabled until something changes.
        QCOMPARE(f.edit("headerText")->text(), QStringLiteral("Status"));
        QCOMPARE(f.edit("customTag")->text(), QStringLiteral("_builtin_status"));
        QCOMPARE(f.edit("defaultSize")->text(), QStringLiteral("60"));
        auto *alignment = f.dialog.findChild<QComboBox *>(QStringLiteral("contentAlignment"));
        QCOMPARE(alignment->currentText(), QStringLiteral("Center"));
        QVERIFY(!f.button("apply")->isEnabled());

        f.edit("headerText")->clear();
        // Typing into the title is what enables apply.
        QTest::keyClicks(f.edit("headerText"), QStringLiteral("Label"));
        QVERIFY(f.button("apply")->isEnabled());
        f.edit("customTag")->setText(QStringLiteral("tag"));
        f.edit("defaultSize")->setText(size);
        alignment->setCurrentIndex(alignmentRow);
        f.click("apply");
        // Applying disables the button again and updates the list item to the new title.
        QVERIFY(!f.button("apply")->isEnabled());
        QCOMPARE(f.result(), QStringList{expected});
        QCOMPARE(texts(f.configuredList), QStringList{"Label"});
    }

    void okNeedsAColumn()
    {
        Fixture f(false, {0});
        // The dialog is shown so that the warning box becomes the active modal widget and the
        // visibility checks below mean something.
        f.dialog.show();
        f.configuredList->setCurrentRow(0);
        f.click("moveRight");
        // Moving Status's only counterpart right leaves no configured columns, which is the case
        // OK must refuse.
        QVERIFY(f.configuredList->count() == 0);

        QString warned;
        // The warning box is modal and blocks inside the click; this zero-delay timer runs inside
        // its event loop, records the text and rejects the box so the test can continue. If no box
        // appears, warned stays empty and the comparison fails.
        QTimer::singleShot(0, [&warned] {
            auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                warned = box->text();
                box->reject();
            }
        });
        f.click("ok");
        QCOMPARE(warned, QStringLiteral("You need at least one active column!"));
        // OK with no columns keeps the dialog open and leaves its result as Rejected.
        QVERIFY(f.dialog.isVisible());
        QCOMPARE(f.dialog.result(), int(QDialog::Rejected));

        f.availableList->setCurrentRow(0);
        // Without custom fields the only available row is the column just removed, and moving it
        // back lets OK accept and close the dialog.
        f.click("moveLeft");
        f.click("ok");
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!f.dialog.isVisible());
    }

    void staticsServeTheViews()
    {
        HeaderColumnList list = defaults();
        // The lookup returns the very pointer held in the list, and null when no column has that
        // content.
        QCOMPARE(HeaderManager::findColumnByContent(list, QStringLiteral("_builtin_owner")), list.at(2));
        QVERIFY(!HeaderManager::findColumnByContent(list, QStringLiteral("nothing")));
        HeaderColumnList read;
        // The static wrappers must round-trip all three columns; the comparison uses
        // HeaderColumn's equality operator.
        QVERIFY(HeaderManager::columnsFromXml(read, list, HeaderManager::columnsToXml(list)));
        QCOMPARE(read.size(), 3);
        QCOMPARE(*read.at(1), *list.at(1));
        QVERIFY(HeaderManager::storeColumns(list, QStringLiteral("managerStore")));
        clearHeaderColumns(read);
        clearHeaderColumns(list);
    }
};

QObject *createHeaderManagerTest(QObject *parent)
{
    auto *test = new HeaderManagerTest;
    test->setParent(parent);
    return test;
}

#include "tst_headermanager.moc"
