/*
 * Checks clientPreferencesDialog: loading a marshalled nodeSettingsRecord with setPreferences,
 * showing its fields, template groups and rule lists, and writing them back with getPreferences.
 * Most tests build a dialog from a platform number, repository and template lists and a record,
 * then compare the written record or the shown cells with expected values. init installs a
 * QuietContext for hostSocket and cleanup waits until no loopback socket remains, so each test
 * must release any connection it takes. The first test runs the full path against a simulated
 * farmhand: request, edit in the dialog, store. Modal editors are driven through onNextModal
 * watchers set up before the click that opens them.
 */
#include "NextModal.h"
#include "TestMain.h"
#include "TimeZoneGuard.h"

#include <SimFarmhandServer.h>

#include <ExtQtTreePropertyBrowser.h>
#include <ExtVariantManager.h>
#include <dialogs/clientPreferencesDialog.h>
#include <dialogs/nodeSettingsEditors.h>
#include <widgets/QSkinnedMessageBox.h>
#include <nodecontrol/NodeMessageCodes.h>
#include <nodecontrol/hostSocket.h>
#include <nodecontrol/hostSocketContext.h>
#include <nodecontrol/nodeSettingsRecord.h>
#include <widgets/PageIconLoader.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <time.h>

#include <functional>

#include <memory>

namespace NC = NodeMessageCode;
using Field = nodeSettingsRecord::Field;
using Variable = nodeSettingsRecord::TemplateVariable;

namespace {

// The console's side of a node connection, answering nothing it is not asked.
class QuietContext : public hostSocketContext
{
public:
    // Every address resolves to the same name, and no wait or cursor feedback is shown, so nothing
    // in the context can block a test.
    QString hostName(const QString &) const override { return QStringLiteral("render3"); }
    bool keepManagementSocket() const override { return false; }
    void socketCreated(hostSocket *) override {}
    void showWait(const QString &) override {}
    void closeWait() override {}
    void pushBusyCursor() override {}
    void restoreBusyCursor() override {}
    // Error texts are collected instead of shown; the end-to-end test checks that none arrived.
    void critical(const QString &text) override { criticals << text; }
    // Declines any password prompt, so a node asking for one fails instead of waiting for input.
    bool askPassword(const QString &, QString *) override { return false; }
    QStringList criticals;
};

// The dialog lists only ids 1 and 2; a record naming other ids must keep them untouched.
const QList<nodeSettingsRepository> Repositories = {{1, QStringLiteral("Projects")},
                                                    {2, QStringLiteral("Textures")}};
// "Render" runs on a node that keeps no flag for it, "Archive" does not.
const QList<nodeSettingsTemplate> Templates = {
    {1, QStringLiteral("Render"), true,
     {{QStringLiteral("executable"), 1, QStringLiteral("Executable"), {}, QStringLiteral("/usr/bin/render"),
       false, QStringLiteral("*"), {}},
      {QStringLiteral("threads"), 4, QStringLiteral("Threads"), {}, QStringLiteral("4"), false, {}, {}}}},
    {3, QStringLiteral("Archive"), false, {}}};

// Null when the field's control is not a line edit, so a wrong field type fails at the call site.
QLineEdit *lineEdit(clientPreferencesDialog &dialog, Field field)
{
    return qobject_cast<QLineEdit *>(dialog.control(field));
}

QCheckBox *checkBox(clientPreferencesDialog &dialog, Field field)
{
    return qobject_cast<QCheckBox *>(dialog.control(field));
}

// Finds a template group by its shown name and, when a name is given, one of its items by label
// (for example "Threads", not the key "threads"); returns null if either is missing.
QtVariantProperty *templateProperty(clientPreferencesDialog &dialog, const QString &group,
                                    const QString &name = QString())
{
    for (QtProperty *top : dialog.templatesBrowser()->properties()) {
        if (top->propertyName() != group)
            continue;
        if (name.isEmpty())
            return dialog.templatesManager()->variantProperty(top);
        for (QtProperty *item : top->subProperties())
            if (item->propertyName() == name)
                return dialog.templatesManager()->variantProperty(item);
    }
    return nullptr;
}

// Seconds since the epoch for an ISO text ending in Z, so the rule tests can state instants in
// UTC.
qint64 utcSeconds(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// Uses the system locale's short format, the same one the expected date cells must match in any
// locale.
QString shortDate(int year, int month, int day)
{
    return QLocale::system().toString(QDate(year, month, day), QLocale::ShortFormat);
}

// Every column's text of one row, in column order, for comparing whole rows at once.
QStringList rowTexts(const QTreeWidgetItem *row)
{
    QStringList texts;
    for (int column = 0; column < row->columnCount(); ++column)
        texts << row->text(column);
    return texts;
}

// Searches the tree's parent widget and returns the first push button with exactly this text, or
// null.
QPushButton *buttonUnder(QTreeWidget *tree, const QString &text)
{
    for (auto *button : tree->parentWidget()->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// Needed so QFETCH can carry these lists in data rows.
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(QList<Variable>)

class NodeSettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh context for each test, so criticals from one test never show up in another.
        m_context.reset(new QuietContext);
        hostSocket::setContext(m_context.get());
    }
    void cleanup()
    {
        QTRY_VERIFY(!hostSocket::getSocket(QStringLiteral("127.0.0.1"), 0, false));
        // The context is cleared here before the next init installs a new one.
        hostSocket::setContext(nullptr);
    }

    // Read from the node, edit in the dialog, store: the node gets exactly
    // the record with the edits and everything else as it sent it.
    void editedSettingsReachTheNode()
    {
        SimFarmhandOptions options;
        options.port = 0;
        options.hostName = QStringLiteral("render3");
        options.seed = 3;
        SimFarmhandServer server(options);
        QList<QPair<int, QByteArray>> frames;
        connect(&server, &SimFarmhandServer::messageReceived,
                [&frames](int, int code, const QByteArray &payload) { frames.append({code, payload}); });
        QString error;
        QVERIFY2(server.listen(&error), qPrintable(error));

        // QPointer goes null if the socket is deleted after its last release, rather than leaving
        // a dangling pointer.
        QPointer<hostSocket> socket =
            hostSocket::getSocket(QStringLiteral("127.0.0.1"), server.port(), true);
        QSignalSpy stored(socket.data(), &hostSocket::preferencesStored);
        QByteArray sent;
        nodeSettingsRecord expected;
        // As the console does: give the user back, run the dialog, take the
        // connection again to store what was edited.
        connect(socket.data(), &hostSocket::preferencesAvailable, this, [&](const QByteArray &record) {
            // Released before the dialog is built, so the socket is not held while the user edits,
            // as the console does.
            socket->release();
            sent = record;
            clientPreferencesDialog dialog(2, Repositories, Templates, {});
            QVERIFY(dialog.setPreferences(record));
            QCOMPARE(lineEdit(dialog, Field::numInstances)->text(),
                     server.node().settings().value(Field::numInstances));
            lineEdit(dialog, Field::nodePriority)->setText(QStringLiteral("77"));
            checkBox(dialog, Field::useShell)->setChecked(true);
            qobject_cast<QComboBox *>(dialog.control(Field::pythonOutput))->setCurrentIndex(2);
            // Checking row 1 makes the expected ids "1,2,3" below.
            dialog.pathsList()->item(1)->setCheckState(Qt::Checked);
            templateProperty(dialog, QStringLiteral("Render"), QStringLiteral("Threads"))->setValue(8);
            // Taken before the expectation is built, so the compare checks only what the dialog
            // wrote.
            const QByteArray edited = dialog.getPreferences();

            QVERIFY(expected.Unmarshall(record));
            expected.setValue(Field::nodePriority, QStringLiteral("77"));
            expected.setFlag(Field::useShell, true);
            expected.setIndex(Field::pythonOutput, 2);
            // Repository 3 is not listed here: it stays checked on the node.
            expected.setValue(Field::repositoryIds, QStringLiteral("1,2,3"));
            QList<Variable> variables = expected.templateVariables();
            // Inserted at index 2, after the variables already there for template 1; Archive had
            // none stored, so its ENABLED goes at the end with its default "0".
            variables.insert(2, {1, QStringLiteral("THREADS"), QStringLiteral("8")});
            variables.append({3, QStringLiteral("ENABLED"), QStringLiteral("0")});
            expected.setTemplateVariables(variables);
            // Compared as bytes, so any change in order or in untouched fields also fails.
            QCOMPARE(edited, expected.Marshall());

            // The connection is taken again only for the store; the preferencesStored handler
            // below releases it.
            socket->acquire();
            socket->storePreferences(edited);
        });
        connect(socket.data(), &hostSocket::preferencesStored, this, [&] { socket->release(); });
        socket->acquire();
        socket->requestPreferences();
        // One wait covers the whole path: request, dialog, store and confirmation.
        QVERIFY(stored.wait(TestWaits::ConditionMs));
        // Two frames: an empty Settings request, then the SettingsRecord with the edits.
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0), qMakePair(int(NC::Settings), QByteArray()));
        QCOMPARE(frames.at(1), qMakePair(int(NC::SettingsRecord), expected.Marshall()));
        // The simulated node applied the new priority, not just received it.
        QCOMPARE(server.node().settings().value(Field::nodePriority), QStringLiteral("77"));
        QVERIFY(m_context->criticals.isEmpty());
    }

    // What this console cannot show goes back as it came; a template or
    // item the node keeps nothing for goes back as the template declares it.
    void okKeepsWhatItCannotShow_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QList<Variable>>("variables");
        QTest::addColumn<QString>("expectedIds");
        QTest::addColumn<QList<Variable>>("expectedVariables");
        const Variable unknownEnabled{7, QStringLiteral("ENABLED"), QStringLiteral("1")};
        const Variable unknownPath{7, QStringLiteral("PATH"), QStringLiteral("/opt/x")};
        const Variable unknownItem{1, QStringLiteral("GONE"), QStringLiteral("kept")};
        const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
        const Variable executable{1, "EXECUTABLE", "/usr/bin/render"}, threads{1, "THREADS", "4"};
        // The expected lists are in template id order and, within one template, in name order
        // (ENABLED, EXECUTABLE, GONE, THREADS, then PATH after ENABLED for template 7), whatever
        // order was stored.
        QTest::newRow("only unknown")
            << QStringLiteral("9,12") << QList<Variable>{unknownPath, unknownEnabled}
            << QStringLiteral("9,12")
            << QList<Variable>{{1, "ENABLED", one}, executable, threads, {3, "ENABLED", zero},
                               unknownEnabled, unknownPath};
        // A stored ENABLED "0" and THREADS "6" win over the defaults, while the missing EXECUTABLE
        // is added with its default.
        QTest::newRow("known and unknown")
            << QStringLiteral("2,9")
            << QList<Variable>{{1, "ENABLED", zero}, {1, "THREADS", "6"}, unknownItem, unknownPath}
            << QStringLiteral("2,9")
            << QList<Variable>{{1, "ENABLED", zero}, executable, unknownItem, {1, "THREADS", "6"},
                               {3, "ENABLED", zero}, unknownPath};
        // An empty record gains only what the templates declare: Render on with both defaults,
        // Archive off.
        QTest::newRow("nothing") << QString() << QList<Variable>{} << QString()
                                 << QList<Variable>{{1, "ENABLED", one}, executable, threads,
                                                    {3, "ENABLED", zero}};
    }
    void okKeepsWhatItCannotShow()
    {
        QFETCH(QString, ids);
        QFETCH(QList<Variable>, variables);
        QFETCH(QString, expectedIds);
        QFETCH(QList<Variable>, expectedVariables);
        nodeSettingsRecord record;
        // Everything else in the record stays empty, so only these two fields are compared.
        record.setValue(Field::repositoryIds, ids);
        record.setTemplateVariables(variables);
        clientPreferencesDialog dialog(1, Repositories, Templates, {});
        QVERIFY(dialog.setPreferences(record.Marshall()));
        nodeSettingsRecord written;
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        QCOMPARE(written.value(Field::repositoryIds), expectedIds);
        QCOMPARE(written.templateVariables(), expectedVariables);
    }

    // The group's check box shows the template's flag: the stored one, else
    // the template's default; the user's tick is written back.
    void templateEnabledFlag_data()
    {
        QTest::addColumn<bool>("byDefault");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("writtenAfterToggle");
        // Null stored means no ENABLED variable; the shown flag is then the template's default.
        QTest::newRow("none, on by default") << true << QString() << true << "0";
        QTest::newRow("none, off by default") << false << QString() << false << "1";
        QTest::newRow("stored off") << true << "0" << false << "1";
        QTest::newRow("stored on") << false << "1" << true << "0";
        // Any number other than 0 reads as on ("2" shows checked), while a word such as "yes"
        // reads as off.
        QTest::newRow("stored 2") << false << "2" << true << "0";
        QTest::newRow("stored word") << true << "yes" << false << "1";
    }
    void templateEnabledFlag()
    {
        QFETCH(bool, byDefault);
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        QFETCH(QString, writtenAfterToggle);
        nodeSettingsRecord record;
        // Only a null string skips the variable; an empty one would still be stored.
        if (!stored.isNull())
            record.setTemplateVariables({{5, QStringLiteral("ENABLED"), stored}});
        clientPreferencesDialog dialog(2, {}, {{5, QStringLiteral("Shade"), byDefault, {}}}, {});
        QVERIFY(dialog.setPreferences(record.Marshall()));
        QtVariantProperty *group = templateProperty(dialog, QStringLiteral("Shade"));
        QVERIFY(group);
        QCOMPARE(dialog.templatesManager()->activator(group), QVariant(shown));
        QTreeWidgetItem *row =
            dialog.templatesBrowser()->treeItem(dialog.templatesBrowser()->topLevelItem(group));
        QCOMPARE(row->checkState(0), shown ? Qt::Checked : Qt::Unchecked);
        nodeSettingsRecord written;
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        // Even without a change, the shown flag is written out as "1" or "0", never as the stored
        // text ("2" or "yes").
        QCOMPARE(written.templateVariables(),
                 (QList<Variable>{{5, QStringLiteral("ENABLED"), shown ? "1" : "0"}}));
        // Ticking the row directly, as a user would, must flip what is written next.
        row->setCheckState(0, shown ? Qt::Unchecked : Qt::Checked);
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        QCOMPARE(written.templateVariables(),
                 (QList<Variable>{{5, QStringLiteral("ENABLED"), writtenAfterToggle}}));
    }

    // Each kind of setting: the stored text (null: none) shown in its own
    // editor, and the text written back untouched.
    void templateItemValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("editor");
        // File and folder items open the same picker editor.
        const QString file = QStringLiteral("ExtVariantEditorFileEdit");
        QTest::newRow("file") << 1 << "/d" << "/opt/x y" << QVariant("/opt/x y") << "/opt/x y" << file;
        QTest::newRow("file, none stored") << 1 << "/d" << QString() << QVariant("/d") << "/d" << file;
        QTest::newRow("folder") << 6 << "/d" << "/srv" << QVariant("/srv") << "/srv" << file;
        QTest::newRow("text") << 3 << "" << "%1 a" << QVariant("%1 a") << "%1 a" << "QLineEdit";
        QTest::newRow("integer") << 4 << "3" << "42" << QVariant(42) << "42" << "QSpinBox";
        // Text that is not a number shows 0 and writes "0", not the default "3".
        QTest::newRow("integer, not a number") << 4 << "3" << "x" << QVariant(0) << "0" << "QSpinBox";
        QTest::newRow("integer, none stored") << 4 << "12" << QString() << QVariant(12) << "12" << "QSpinBox";
        QTest::newRow("double") << 2 << "" << "2.5" << QVariant(2.5) << "2.5" << "QDoubleSpinBox";
        QTest::newRow("double keeps its digits") << 2 << "" << "1234567" << QVariant(1234567.0)
                                                 << "1234567" << "QDoubleSpinBox";
        QTest::newRow("double, small") << 2 << "" << "0.000125" << QVariant(0.000125) << "0.000125"
                                       << "QDoubleSpinBox";
        QTest::newRow("choice") << 5 << "low" << "high" << QVariant(1) << "high" << "QComboBox";
        // An unknown choice shows index 0 and writes that choice's value "low", not the default
        // "high".
        QTest::newRow("choice, unknown value") << 5 << "high" << "zzz" << QVariant(0) << "low" << "QComboBox";
        QTest::newRow("choice, none stored") << 5 << "high" << QString() << QVariant(1) << "high" << "QComboBox";
        QTest::newRow("multiple choice") << 7 << "low" << "high" << QVariant(1) << "high"
                                         << "ExtVariantEditorMultiChoice";
        QTest::newRow("check") << 8 << "0" << "1" << QVariant(true) << "1" << "QCheckBox";
        // A check item reads only "1" as on: "true" and "2" both show unchecked and write "0",
        // unlike the template's ENABLED flag, where "2" counts as on.
        QTest::newRow("check, word") << 8 << "0" << "true" << QVariant(false) << "0" << "QCheckBox";
        QTest::newRow("check, 2") << 8 << "1" << "2" << QVariant(false) << "0" << "QCheckBox";
        QTest::newRow("yes or no") << 9 << "1" << "0" << QVariant(false) << "0" << "ExtVariantEditorYesNo";
        QTest::newRow("yes or no, none stored") << 9 << "1" << QString() << QVariant(true) << "1"
                                                << "ExtVariantEditorYesNo";
    }
    void templateItemValues()
    {
        QFETCH(int, type);
        QFETCH(QString, defaultValue);
        QFETCH(QString, stored);
        QFETCH(QVariant, shown);
        QFETCH(QString, written);
        QFETCH(QString, editor);
        // The same item serves every kind; the filter and the Low/High choices matter only to the
        // kinds that use them.
        nodeSettingsTemplateItem item{QStringLiteral("value"), type, QStringLiteral("Value"), {},
                                      defaultValue, false, QStringLiteral("*.sh"),
                                      {{QStringLiteral("Low"), QStringLiteral("low")},
                                       {QStringLiteral("High"), QStringLiteral("high")}}};
        nodeSettingsRecord record;
        // The group is stored as on, so its item is shown and written.
        QList<Variable> variables{{5, QStringLiteral("ENABLED"), QStringLiteral("1")}};
        if (!stored.isNull())
            variables.append({5, QStringLiteral("VALUE"), stored});
        record.setTemplateVariables(variables);
        clientPreferencesDialog dialog(4, {}, {{5, QStringLiteral("Shade"), false, {item}}}, {});
        QVERIFY(dialog.setPreferences(record.Marshall()));
        QtVariantProperty *property = templateProperty(dialog, QStringLiteral("Shade"), QStringLiteral("Value"));
        QVERIFY(property);
        QCOMPARE(property->value(), shown);

        // The templates sheet must be on a shown page and its group expanded before an item's
        // editor can open.
        dialog.pageList()->setCurrentRow(3);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ExtQtTreePropertyBrowser *browser = dialog.templatesBrowser();
        browser->setExpanded(browser->topLevelItem(templateProperty(dialog, QStringLiteral("Shade"))), true);
        QTreeWidgetItem *row = browser->treeItem(browser->items(property).value(0));
        browser->treeWidget()->setCurrentItem(row, 1);
        browser->treeWidget()->editItem(row, 1);
        // The open editor is the viewport's direct child, and its class name tells which editor
        // the kind gets.
        QWidget *opened = browser->treeWidget()->viewport()->findChild<QWidget *>(
            QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(opened);
        QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), editor);

        nodeSettingsRecord back;
        QVERIFY(back.Unmarshall(dialog.getPreferences()));
        // Written after the editor was opened but not changed, so the stored text must come back
        // as the row's written value.
        variables = {{5, QStringLiteral("ENABLED"), QStringLiteral("1")}, {5, QStringLiteral("VALUE"), written}};
        QCOMPARE(back.templateVariables(), variables);
    }

    // One group per template name, in name order; the settings carry their
    // pickers' filters, folders, choices and check boxes.
    void sheetFollowsTheTemplates()
    {
        // The same name as template 2's "render" apart from case, so both fall into one group.
        nodeSettingsTemplate later{9, QStringLiteral("Render"), false, {}};
        later.items = {
            {QStringLiteral("scene"), 1, QStringLiteral("Scene"), QStringLiteral("The scene to open"),
             QString(), true, QStringLiteral("*.ma;*.mb"), {}},
            {QStringLiteral("out"), 6, QStringLiteral("Output"), {}, QString(), false, {}, {}},
            {QStringLiteral("odd"), 42, QStringLiteral("Odd"), {}, QString(), false, {}, {}},
            {QStringLiteral("mode"), 5, QStringLiteral("Mode"), {}, QStringLiteral("b"), false, {},
             {{QStringLiteral("A"), QStringLiteral("a")}, {QStringLiteral("B"), QStringLiteral("b")}}}};
        // Given out of name order, so the check below shows that groups are sorted by name.
        clientPreferencesDialog dialog(1, {},
                                       {{2, QStringLiteral("render"), true, {}},
                                        {4, QStringLiteral("Alpha"), true, {}}, later}, {});
        ExtQtTreePropertyBrowser *browser = dialog.templatesBrowser();
        QStringList groups;
        for (QtBrowserItem *top : browser->topLevelItems()) {
            groups << top->property()->propertyName();
            // Groups start closed and, in this dialog, all show as on.
            QVERIFY(!browser->isExpanded(top));
            QCOMPARE(dialog.templatesManager()->activator(top->property()), QVariant(true));
        }
        QCOMPARE(groups, (QStringList{"Alpha", "Render"}));
        QStringList names;
        for (QtProperty *item : templateProperty(dialog, QStringLiteral("Render"))->subProperties())
            names << item->propertyName();
        QCOMPARE(names, (QStringList{"Scene", "Output", "Mode"}));

        ExtVariantManager *manager = dialog.templatesManager();
        QtVariantProperty *scene = templateProperty(dialog, "Render", "Scene");
        // The ";"-separated filter becomes a named filter with spaces plus an all-files entry.
        QCOMPARE(manager->attributeValueByName(scene, "filePicker_filter").toString(),
                 QStringLiteral("Template filter (*.ma *.mb);; All Files (*.*)"));
        QCOMPARE(manager->attributeValueByName(scene, "filePicker_folder"), QVariant(false));
        // The folder cache key is built from template id 9 and the item key "scene".
        QCOMPARE(manager->attributeValueByName(scene, "filePicker_pathKey").toString(),
                 QStringLiteral("cmdBuilderFileSelectorsDirectoryCache/9/scene"));
        QCOMPARE(scene->toolTip(), QStringLiteral("The scene to open"));
        QCOMPARE(scene->statusTip(), QStringLiteral("The scene to open"));
        // An item whose sixth field is true gets an activator that starts off; Output, with false,
        // gets none, an invalid QVariant.
        QCOMPARE(manager->activator(scene), QVariant(false));
        QtVariantProperty *output = templateProperty(dialog, "Render", "Output");
        QCOMPARE(manager->attributeValueByName(output, "filePicker_folder"), QVariant(true));
        QVERIFY(!manager->activator(output).isValid());
        QtVariantProperty *mode = templateProperty(dialog, "Render", "Mode");
        QCOMPARE(mode->attributeValue("enumNames").toStringList(), (QStringList{"A", "B"}));
        // The default "b" is the second choice, so the combo index is 1.
        QCOMPARE(mode->value(), QVariant(1));
    }
    // A record read and written without edits, with nothing to add from
    // the farm's lists, is the record that came; the summary follows it.
    void untouchedRecordComesBackUnchanged()
    {
        SimFarmhandOptions options;
        options.seed = 5;
        options.hostName = QStringLiteral("render5");
        SimNode node;
        node.generate(options);
        // With no repositories or templates, nothing is added to the record, so it must come back
        // byte for byte.
        clientPreferencesDialog dialog(4, {}, {}, {});
        QVERIFY(dialog.setPreferences(node.settingsForConsole()));
        QCOMPARE(dialog.getPreferences(), node.settingsForConsole());
        // The rules summary text must equal the node's own summary of the same record.
        QCOMPARE(dialog.getRulesSummary().toUtf8(), node.settings().rulesSummary());
    }

    void pagesFollowTheirCheckBoxesAndPlatform()
    {
        // Platform 1 enables the Windows network drives page and platform 2 disables it, while the
        // paths list stays enabled.
        clientPreferencesDialog windows(1, {}, {}, {});
        clientPreferencesDialog penguin(2, {}, {}, {});
        QVERIFY(windows.findChild<QWidget *>("windowsNetworkDrives")->isEnabled());
        QVERIFY(!penguin.findChild<QWidget *>("windowsNetworkDrives")->isEnabled());
        QVERIFY(penguin.pathsList()->isEnabled());
        QCheckBox *older = checkBox(penguin, Field::clearActivityLogsOlderThan);
        // The days field is enabled only while the "older than" box is checked.
        QVERIFY(!lineEdit(penguin, Field::activityLogsDays)->isEnabled());
        older->click();
        QVERIFY(lineEdit(penguin, Field::activityLogsDays)->isEnabled());
        QVERIFY(lineEdit(penguin, Field::broadcastResolution)->isEnabled());
        // Close-only mode leaves Close as the only button in the box.
        penguin.setCloseOnly();
        QCOMPARE(penguin.buttonBox()->standardButtons(), QDialogButtonBox::Close);
        // Row 5 of the page list shows the Time_rules page.
        penguin.pageList()->setCurrentRow(5);
        QCOMPARE(penguin.findChild<QStackedWidget *>()->currentWidget()->objectName(),
                 QStringLiteral("Time_rules"));
    }

    // Every page shows its picture from the embedded "ClientPrefs/" group.
    void everyPageHasItsIcon()
    {
        clientPreferencesDialog dialog(1, {}, {}, {}, pageIconsOf(true, QStringLiteral("ClientPrefs/")));
        // Eight pages, each with an icon that renders at the full 48 by 48 size.
        QCOMPARE(dialog.pageList()->count(), 8);
        for (int row = 0; row < dialog.pageList()->count(); ++row)
            QCOMPARE(dialog.pageList()->item(row)->icon().pixmap(48, 48).size(), QSize(48, 48));
    }

    // Moving a rule down changes the written order; the summary follows.
    void movedRulesAreWrittenInRowOrder()
    {
        SimFarmhandOptions options;
        options.seed = 3;
        SimNode node;
        node.generate(options);
        clientPreferencesDialog dialog(2, {}, {}, {});
        QVERIFY(dialog.setPreferences(node.settingsForConsole()));
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("rulesTree"));
        // With nothing selected, only Add rule is enabled.
        for (auto *button : tree->parentWidget()->findChildren<QPushButton *>())
            QCOMPARE(button->isEnabled(), button->text() == QLatin1String("Add rule"));
        tree->setCurrentItem(tree->topLevelItem(0));
        QPushButton *down = nullptr;
        for (auto *button : tree->parentWidget()->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Move down"))
                down = button;
        QVERIFY(down && down->isEnabled());
        QVERIFY(!buttonUnder(tree, QStringLiteral("Move up"))->isEnabled());
        down->click();
        // Moving clears the selection, so the buttons fall back to Add rule only.
        QVERIFY(tree->selectedItems().isEmpty());
        for (auto *button : tree->parentWidget()->findChildren<QPushButton *>())
            QCOMPARE(button->isEnabled(), button->text() == QLatin1String("Add rule"));
        tree->setCurrentItem(tree->topLevelItem(1));
        QVERIFY(buttonUnder(tree, QStringLiteral("Move up"))->isEnabled());
        // Move down is off on row 1, so it is the last row; with two rules, moving the first one
        // down reverses the list, which is the expectation built below.
        QVERIFY(!down->isEnabled());
        nodeSettingsRecord written;
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        QVector<RClientLib::RTimeRule> rules = node.settings().timeRules(Field::availabilityRules);
        std::reverse(rules.begin(), rules.end());
        QCOMPARE(written.timeRules(Field::availabilityRules), rules);
        // The summary is taken from the dialog after the move and must match the written record's.
        QCOMPARE(dialog.getRulesSummary().toUtf8(), written.rulesSummary());
    }

    // The three rule lists show a rule's stored instants in local time, as
    // the rule editor reads and writes them: the same seconds read
    // differently in two zones, and a day range's weekday is its local day
    // of the month.
    void ruleListsShowLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("availability");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QStringList>("cells");
        // In June, Paris is UTC+2 and New York UTC-4: 22:30Z Monday is 00:30 Tuesday in Paris but
        // 18:30 Monday in New York; 16:00Z Friday is 18:00 or 12:00.
        const qint64 mondayEvening = utcSeconds("2026-06-01T22:30:00Z");
        const qint64 fridayNoon = utcSeconds("2026-06-05T16:00:00Z");
        QTest::newRow("day range, Paris")
            << QByteArray("Europe/Paris") << 0 << 1 << mondayEvening << fridayNoon
            << QStringList{"Day range", "Tuesday", "Friday", "00:30:00", "18:00:00", "Wake up"};
        QTest::newRow("day range, New York")
            << QByteArray("America/New_York") << 0 << 1 << mondayEvening << fridayNoon
            << QStringList{"Day range", "Monday", "Friday", "18:30:00", "12:00:00", "Wake up"};
        // Winter: one hour from UTC in Paris, five in New York.
        const qint64 winterStart = utcSeconds("2026-01-14T23:15:05Z");
        // 23:15:05Z on 14 January is 00:15:05 on the 15th in Paris (UTC+1) but 18:15:05 on the
        // 14th in New York (UTC-5); 17:00Z is 18:00 or 12:00.
        const qint64 winterEnd = utcSeconds("2026-01-20T17:00:00Z");
        QTest::newRow("time span, Paris")
            << QByteArray("Europe/Paris") << 1 << 0 << winterStart << winterEnd
            << QStringList{"Time span", shortDate(2026, 1, 15), shortDate(2026, 1, 20), "00:15:05",
                           "18:00:00", "Do not wake up"};
        QTest::newRow("time span, New York")
            << QByteArray("America/New_York") << 1 << 0 << winterStart << winterEnd
            << QStringList{"Time span", shortDate(2026, 1, 14), shortDate(2026, 1, 20), "18:15:05",
                           "12:00:00", "Do not wake up"};
        // A weekday past Sunday names no day; any type but 1 is a day range
        // and any availability but 1 does not wake up.
        const qint64 ninth = utcSeconds("2026-06-09T10:00:00Z");
        // The day of month names the weekday (1 Monday, 3 Wednesday); the 9th is past 7 and shows
        // as empty; 10:00Z is 12:00 in Paris and 06:00 in New York.
        const qint64 third = utcSeconds("2026-06-03T20:00:00Z");
        QTest::newRow("stored day 9, Paris")
            << QByteArray("Europe/Paris") << 7 << 3 << ninth << third
            << QStringList{"Day range", "", "Wednesday", "12:00:00", "22:00:00", "Do not wake up"};
        QTest::newRow("stored day 9, New York")
            << QByteArray("America/New_York") << 7 << 3 << ninth << third
            << QStringList{"Day range", "", "Wednesday", "06:00:00", "16:00:00", "Do not wake up"};
        // Only the low 32 bits of an instant count.
        QTest::newRow("past 32 bits, New York")
            << QByteArray("America/New_York") << 0 << 1 << (Q_INT64_C(1) << 32) + mondayEvening
            << (Q_INT64_C(3) << 32) + fridayNoon
            << QStringList{"Day range", "Monday", "Friday", "18:30:00", "12:00:00", "Wake up"};
    }
    void ruleListsShowLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, type);
        QFETCH(int, availability);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(QStringList, cells);
        // The zone stays set only for this test's scope.
        const TimeZoneGuard inZone(zone);
        RClientLib::RTimeRule rule;
        rule.setType(type);
        rule.setAvailability(availability);
        rule.setRuleTimeSpan(start, end);
        nodeSettingsRecord record;
        for (Field list : {Field::availabilityRules, Field::shutdownRules, Field::wakeupRules})
            record.setTimeRules(list, {RClientLib::RTimeRule(), rule});
        clientPreferencesDialog dialog(2, {}, {}, {});
        QVERIFY(dialog.setPreferences(record.Marshall()));
        for (const char *name : {"rulesTree", "scheduledShutdown", "scheduledWakeup"}) {
            auto *tree = dialog.findChild<QTreeWidget *>(QLatin1String(name));
            QVERIFY2(tree, name);
            QCOMPARE(tree->topLevelItemCount(), 2);
            QCOMPARE(rowTexts(tree->topLevelItem(1)), cells);
        }
        // What the editor shows of the listed rule is what the list says.
        if (type != 1 && !cells.at(1).isEmpty()) {
            auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("scheduledWakeup"));
            tree->setCurrentItem(tree->topLevelItem(1));
            QStringList shown;
            // Armed before the click, so it handles the editor the Edit button opens; reject
            // leaves the rule as it was.
            onNextModal<editTimeRule>([&](editTimeRule *editor) {
                for (QComboBox *combo : editor->findChildren<QComboBox *>())
                    shown << combo->currentText();
                for (QTimeEdit *hour : editor->findChildren<QTimeEdit *>())
                    shown << hour->time().toString(Qt::TextDate);
                editor->reject();
            });
            buttonUnder(tree, QStringLiteral("Edit"))->click();
            // The editor's combo and time texts must contain the same weekday and hours that the
            // list shows.
            QVERIFY(shown.contains(cells.at(1)));
            QVERIFY(shown.contains(cells.at(3)));
            QVERIFY(shown.contains(cells.at(4)));
        }
    }

    // The other lists: a value past the known ones reads as the default
    // text; the mask in lowercase hexadecimal without leading zeros.
    void overrideAndDriveCells_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("processPriority");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("disconnection");
        // Process priority: 1 Idle, 3 High, 4 Realtime, anything else Normal; connection: 1 job
        // startup, else service startup; disconnection: 1 job completion, 2 Never, else service
        // shutdown.
        QTest::newRow("0") << 0 << "Normal" << "On service startup" << "On service shutdown";
        QTest::newRow("1") << 1 << "Idle" << "On job startup" << "On job completation";
        QTest::newRow("2") << 2 << "Normal" << "On service startup" << "Never";
        QTest::newRow("3") << 3 << "High" << "On service startup" << "On service shutdown";
        QTest::newRow("4") << 4 << "Realtime" << "On service startup" << "On service shutdown";
        // 9 and -1 fall outside the known values and read as the default texts.
        QTest::newRow("9") << 9 << "Normal" << "On service startup" << "On service shutdown";
        QTest::newRow("-1") << -1 << "Normal" << "On service startup" << "On service shutdown";
    }
    void overrideAndDriveCells()
    {
        QFETCH(int, value);
        QFETCH(QString, processPriority);
        QFETCH(QString, connection);
        QFETCH(QString, disconnection);
        RClientLib::RPriorityOverride override;
        override.setInstanceId(3);
        override.setInstancePriority(40);
        override.setInstanceProcessPriority(value);
        // 0xA0F is shown as "0xa0f": lowercase, with no padding.
        override.setAffinityMask(0xA0F);
        RClientLib::RDriveMap map;
        map.setDrive("X:");
        map.setPath("\\\\server\\share");
        map.setConnectionPolicy(value);
        map.setDisconnectionPolicy(value);
        nodeSettingsRecord record;
        record.setPriorityOverrides({override});
        record.setDriveMaps({map});
        clientPreferencesDialog dialog(1, {}, {}, {});
        QVERIFY(dialog.setPreferences(record.Marshall()));
        auto *overrides = dialog.findChild<QTreeWidget *>(QStringLiteral("instancesPriorityOverrides"));
        QCOMPARE(rowTexts(overrides->topLevelItem(0)),
                 (QStringList{"3", "40", processPriority, "0xa0f"}));
        auto *drives = dialog.findChild<QTreeWidget *>(QStringLiteral("mappedDrivesList"));
        QCOMPARE(rowTexts(drives->topLevelItem(0)),
                 (QStringList{"X:", "\\\\server\\share", connection, disconnection}));
    }

    // An override for an instance that has one already is refused; one for
    // another instance is added.
    void addingAnOverrideRefusesATakenInstance_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        // Instance 2 is already overridden, so it is refused with this message and the list keeps
        // one row.
        QTest::newRow("taken") << "2" << "The specified instance ID already exists !" << 1;
        QTest::newRow("free") << "3" << QString() << 2;
    }
    void addingAnOverrideRefusesATakenInstance()
    {
        QFETCH(QString, instance);
        QFETCH(QString, message);
        QFETCH(int, rows);
        RClientLib::RPriorityOverride existing;
        existing.setInstanceId(2);
        existing.setInstancePriority(5);
        nodeSettingsRecord record;
        record.setPriorityOverrides({existing});
        clientPreferencesDialog dialog(1, {}, {}, {});
        QVERIFY(dialog.setPreferences(record.Marshall()));
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("instancesPriorityOverrides"));
        QString shown;
        onNextModal<editPriorityOverride>([&](editPriorityOverride *editor) {
            // The first line edit takes the instance id.
            editor->findChildren<QLineEdit *>().value(0)->setText(instance);
            // A watcher left waiting would answer a later test's box.
            if (!message.isEmpty()) {
                // Armed only when a message box is expected, so no watcher is left waiting for a
                // later box.
                onNextModal<QSkinnedMessageBox>([&](QSkinnedMessageBox *box) {
                    shown = box->text();
                    box->accept();
                });
            }
            editor->accept();
        });
        buttonUnder(tree, QStringLiteral("Add"))->click();
        QCOMPARE(shown, message);
        QCOMPARE(tree->topLevelItemCount(), rows);
        nodeSettingsRecord written;
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        QCOMPARE(written.priorityOverrides().size(), rows);
        // The existing override stays first and unchanged in both cases.
        QCOMPARE(written.priorityOverrides().first(), existing);
    }

private:
    // Owned by the test and replaced in each init; hostSocket holds only a pointer to it.
    std::unique_ptr<QuietContext> m_context;
};

int runNodeSettingsEditorsTests(int argc, char **argv);
int runNodeSettingsActionsTests(int argc, char **argv);

// Runs this class and the two runners declared above as one test program.
ROVANE_TEST_MAIN_MULTI(runTestClass<NodeSettingsDialogTest>, runNodeSettingsEditorsTests,
                       runNodeSettingsActionsTests)

#include "tst_nodesettingsdialog.moc"
