#include "TestMain.h"

#include <SimFarmhandServer.h>

#include <dialogs/clientPreferencesDialog.h>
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
#include <QtTest>

#include <memory>

namespace NC = NodeMessageCode;
using Field = nodeSettingsRecord::Field;
using Variable = nodeSettingsRecord::TemplateVariable;

namespace {

// The console's side of a node connection, answering nothing it is not asked.
class QuietContext : public hostSocketContext
{
public:
    QString hostName(const QString &) const override { return QStringLiteral("render3"); }
    bool keepManagementSocket() const override { return false; }
    void socketCreated(hostSocket *) override {}
    void showWait(const QString &) override {}
    void closeWait() override {}
    void pushBusyCursor() override {}
    void restoreBusyCursor() override {}
    void critical(const QString &text) override { criticals << text; }
    bool askPassword(const QString &, QString *) override { return false; }
    QStringList criticals;
};

const QList<nodeSettingsRepository> Repositories = {{1, QStringLiteral("Projects")},
                                                    {2, QStringLiteral("Textures")}};
const QList<nodeSettingsTemplate> Templates = {
    {1, QStringLiteral("Render"), {QStringLiteral("executable"), QStringLiteral("threads")}}};

QLineEdit *lineEdit(clientPreferencesDialog &dialog, Field field)
{
    return qobject_cast<QLineEdit *>(dialog.control(field));
}

QCheckBox *checkBox(clientPreferencesDialog &dialog, Field field)
{
    return qobject_cast<QCheckBox *>(dialog.control(field));
}

QTreeWidgetItem *templateValue(clientPreferencesDialog &dialog, int row, const QString &name)
{
    QTreeWidgetItem *top = dialog.templatesTree()->topLevelItem(row);
    for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->text(0) == name)
            return top->child(i);
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(QList<Variable>)

class NodeSettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_context.reset(new QuietContext);
        hostSocket::setContext(m_context.get());
    }
    void cleanup()
    {
        QTRY_VERIFY(!hostSocket::getSocket(QStringLiteral("127.0.0.1"), 0, false));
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

        QPointer<hostSocket> socket =
            hostSocket::getSocket(QStringLiteral("127.0.0.1"), server.port(), true);
        QSignalSpy stored(socket.data(), &hostSocket::preferencesStored);
        QByteArray sent;
        nodeSettingsRecord expected;
        // As the console does: give the user back, run the dialog, take the
        // connection again to store what was edited.
        connect(socket.data(), &hostSocket::preferencesAvailable, this, [&](const QByteArray &record) {
            socket->release();
            sent = record;
            clientPreferencesDialog dialog(2, Repositories, Templates);
            QVERIFY(dialog.setPreferences(record));
            QCOMPARE(lineEdit(dialog, Field::numInstances)->text(),
                     server.node().settings().value(Field::numInstances));
            lineEdit(dialog, Field::nodePriority)->setText(QStringLiteral("77"));
            checkBox(dialog, Field::useShell)->setChecked(true);
            qobject_cast<QComboBox *>(dialog.control(Field::pythonOutput))->setCurrentIndex(2);
            dialog.pathsList()->item(1)->setCheckState(Qt::Checked);
            templateValue(dialog, 0, QStringLiteral("THREADS"))->setText(1, QStringLiteral("8"));
            const QByteArray edited = dialog.getPreferences();

            QVERIFY(expected.Unmarshall(record));
            expected.setValue(Field::nodePriority, QStringLiteral("77"));
            expected.setFlag(Field::useShell, true);
            expected.setIndex(Field::pythonOutput, 2);
            // Repository 3 is not listed here: it stays checked on the node.
            expected.setValue(Field::repositoryIds, QStringLiteral("1,2,3"));
            QList<Variable> variables = expected.templateVariables();
            variables.insert(2, {1, QStringLiteral("THREADS"), QStringLiteral("8")});
            expected.setTemplateVariables(variables);
            QCOMPARE(edited, expected.Marshall());

            socket->acquire();
            socket->storePreferences(edited);
        });
        connect(socket.data(), &hostSocket::preferencesStored, this, [&] { socket->release(); });
        socket->acquire();
        socket->requestPreferences();
        QVERIFY(stored.wait(5000));
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0), qMakePair(int(NC::Settings), QByteArray()));
        QCOMPARE(frames.at(1), qMakePair(int(NC::SettingsRecord), expected.Marshall()));
        QCOMPARE(server.node().settings().value(Field::nodePriority), QStringLiteral("77"));
        QVERIFY(m_context->criticals.isEmpty());
    }

    // What this console cannot show goes back as it came.
    void okKeepsWhatItCannotShow_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QList<Variable>>("variables");
        QTest::addColumn<QString>("expectedIds");
        QTest::addColumn<QList<Variable>>("expectedVariables");
        const Variable unknownEnabled{7, QStringLiteral("ENABLED"), QStringLiteral("1")};
        const Variable unknownPath{7, QStringLiteral("PATH"), QStringLiteral("/opt/x")};
        const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
        QTest::newRow("only unknown")
            << QStringLiteral("9,12") << QList<Variable>{unknownPath, unknownEnabled}
            << QStringLiteral("9,12")
            << QList<Variable>{{1, "ENABLED", zero}, {1, "EXECUTABLE", {}}, {1, "THREADS", {}},
                               unknownEnabled, unknownPath};
        QTest::newRow("known and unknown")
            << QStringLiteral("2,9") << QList<Variable>{{1, "ENABLED", one}, {1, "THREADS", "4"}, unknownPath}
            << QStringLiteral("2,9")
            << QList<Variable>{{1, "ENABLED", one}, {1, "EXECUTABLE", {}}, {1, "THREADS", "4"}, unknownPath};
        QTest::newRow("nothing") << QString() << QList<Variable>{} << QString()
                                 << QList<Variable>{{1, "ENABLED", zero}, {1, "EXECUTABLE", {}},
                                                    {1, "THREADS", {}}};
    }
    void okKeepsWhatItCannotShow()
    {
        QFETCH(QString, ids);
        QFETCH(QList<Variable>, variables);
        QFETCH(QString, expectedIds);
        QFETCH(QList<Variable>, expectedVariables);
        nodeSettingsRecord record;
        record.setValue(Field::repositoryIds, ids);
        record.setTemplateVariables(variables);
        clientPreferencesDialog dialog(1, Repositories, Templates);
        QVERIFY(dialog.setPreferences(record.Marshall()));
        nodeSettingsRecord written;
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        QCOMPARE(written.value(Field::repositoryIds), expectedIds);
        QCOMPARE(written.templateVariables(), expectedVariables);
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
        clientPreferencesDialog dialog(4, {}, {});
        QVERIFY(dialog.setPreferences(node.settingsForConsole()));
        QCOMPARE(dialog.getPreferences(), node.settingsForConsole());
        QCOMPARE(dialog.getRulesSummary().toUtf8(), node.settings().rulesSummary());
    }

    void pagesFollowTheirCheckBoxesAndPlatform()
    {
        clientPreferencesDialog windows(1, {}, {});
        clientPreferencesDialog penguin(2, {}, {});
        QVERIFY(windows.findChild<QWidget *>("windowsNetworkDrives")->isEnabled());
        QVERIFY(!penguin.findChild<QWidget *>("windowsNetworkDrives")->isEnabled());
        QVERIFY(penguin.pathsList()->isEnabled());
        QCheckBox *older = checkBox(penguin, Field::clearActivityLogsOlderThan);
        QVERIFY(!lineEdit(penguin, Field::activityLogsDays)->isEnabled());
        older->click();
        QVERIFY(lineEdit(penguin, Field::activityLogsDays)->isEnabled());
        QVERIFY(lineEdit(penguin, Field::broadcastResolution)->isEnabled());
        penguin.setCloseOnly();
        QCOMPARE(penguin.buttonBox()->standardButtons(), QDialogButtonBox::Close);
        penguin.pageList()->setCurrentRow(5);
        QCOMPARE(penguin.findChild<QStackedWidget *>()->currentWidget()->objectName(),
                 QStringLiteral("Time_rules"));
    }

    // Every page shows its picture from the embedded "ClientPrefs/" group.
    void everyPageHasItsIcon()
    {
        clientPreferencesDialog dialog(1, {}, {}, pageIconsOf(true, QStringLiteral("ClientPrefs/")));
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
        clientPreferencesDialog dialog(2, {}, {});
        QVERIFY(dialog.setPreferences(node.settingsForConsole()));
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("rulesTree"));
        for (auto *button : tree->parentWidget()->findChildren<QPushButton *>())
            QCOMPARE(button->isEnabled(), button->text() == QLatin1String("Add rule"));
        tree->setCurrentItem(tree->topLevelItem(0));
        QPushButton *down = nullptr;
        for (auto *button : tree->parentWidget()->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Move down"))
                down = button;
        QVERIFY(down && down->isEnabled());
        down->click();
        nodeSettingsRecord written;
        QVERIFY(written.Unmarshall(dialog.getPreferences()));
        QVector<RClientLib::RTimeRule> rules = node.settings().timeRules(Field::availabilityRules);
        std::reverse(rules.begin(), rules.end());
        QCOMPARE(written.timeRules(Field::availabilityRules), rules);
        QCOMPARE(dialog.getRulesSummary().toUtf8(), written.rulesSummary());
    }

private:
    std::unique_ptr<QuietContext> m_context;
};

int runNodeSettingsEditorsTests(int argc, char **argv);
int runNodeSettingsActionsTests(int argc, char **argv);

ROVANE_TEST_MAIN_MULTI(runTestClass<NodeSettingsDialogTest>, runNodeSettingsEditorsTests,
                       runNodeSettingsActionsTests)

#include "tst_nodesettingsdialog.moc"
