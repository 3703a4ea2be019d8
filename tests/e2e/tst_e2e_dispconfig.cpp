// The dispatcher configuration editors of the real console against the
// scripted dispatcher: preferences with drive maps and mail templates,
// mailing lists and repositories, each downloaded, edited, uploaded and read
// back after a reconnection.
#include "E2eFixture.h"

#include "TestProfile.h"

#include <Console.h>
#include <link/DispatcherLink.h>
#include <link/AccountsTopic.h>
#include <SimDispatcherServer.h>
#include <dispconfig/ConfigureMails.h>
#include <dispconfig/ConfigurePaths.h>
#include <dispconfig/DispatcherPreferencesDialog.h>
#include <dispconfig/MailTemplates.h>
#include <dispconfig/templatesEditorDialog.h>
#include <rclientlib/RFieldCodec.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

// Acts on the console's modal dialogs in turn, each step once the dialog of
// its class is the active modal window. Every action runs from its own
// event, so an action that opens a nested dialog does not stop the script.
class ModalScript : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    ModalScript()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start();
    }
    ModalScript &then(const char *className, Action action)
    {
        m_steps.append({className, std::move(action)});
        return *this;
    }
    // Both conditions are needed. Right after the last step is taken, the queue is empty but
    // m_running is still 1 until the zero-delay timer fires.
    bool done() const { return m_steps.isEmpty() && m_running == 0; }

private:
    struct Step
    {
        // Matched with inherits(), so a dialog of a subclass also satisfies the step.
        const char *className;
        Action action;
    };
    void poll()
    {
        // Bails out when no step is left, no modal is up, the modal is not of the next step's
        // class, or it is the very window the last step acted on. That last check makes two steps
        // of the same class need another modal in between: the preferences dialog matches again
        // only after the templates editor or drive editor that covered it has closed.
        QWidget *modal = QApplication::activeModalWidget();
        if (m_steps.isEmpty() || !modal || !modal->inherits(m_steps.first().className) || modal == m_last)
            return;
        m_last = modal;
        const Step step = m_steps.takeFirst();
        // The dialog may close before the deferred action runs; the guarded pointer then turns
        // null and the step is dropped, though it still counts as run for done().
        QPointer<QWidget> target(modal);
        ++m_running;
        // Deferring the action lets poll return. The counter is lowered before the action runs, so
        // an action blocked in a nested dialog's loop is not counted as pending while later steps
        // are matched from inside that loop.
        QTimer::singleShot(0, this, [this, step, target] {
            --m_running;
            if (target)
                step.action(target);
        });
    }

    QTimer m_timer;
    QList<Step> m_steps;
    // Guarded, so a window deleted and replaced by a new one at the same address is not taken for
    // the last one.
    QPointer<QWidget> m_last;
    int m_running = 0;
};

// Every field of a record as its text form, by name.
QList<QPair<QString, QByteArray>> fieldTexts(const RDispatcherConfiguration &configuration)
{
    QList<QPair<QString, QByteArray>> texts;
    // Each field is written with the writer of its own kind, so values of any type compare as
    // their wire text; both records of one type visit their fields in the same order.
    configuration.fields().visit([&texts](auto kind, const char *name, const auto &value) {
        RFieldWriter writer;
        decltype(kind)::write(writer, value);
        texts.append({QString::fromLatin1(name), writer.take()});
    });
    return texts;
}

QStringList differences(const RDispatcherConfiguration &actual, const RDispatcherConfiguration &expected)
{
    const auto a = fieldTexts(actual);
    const auto e = fieldTexts(expected);
    QStringList found;
    // Pairs fields by index, which holds because both lists come from the same record type. An
    // empty result means equal; otherwise QCOMPARE prints each differing field as name: actual
    // instead of expected.
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).second != e.at(i).second)
            found << QStringLiteral("%1: %2 instead of %3")
                         .arg(a.at(i).first, QString::fromUtf8(a.at(i).second), QString::fromUtf8(e.at(i).second));
    return found;
}

template <class T>
T *control(QWidget *dialog, const char *name)
{
    // The static_cast holds only for steps matched on DispatcherPreferencesDialog; qobject_cast
    // yields null when the named control is not a T.
    return qobject_cast<T *>(static_cast<DispatcherPreferencesDialog *>(dialog)->control(QLatin1String(name)));
}

void clickLater(QAbstractButton *button)
{
    // The click runs after the step returns, so a button that opens a nested dialog or ends the
    // current one does not block or unwind inside the action. With the button as receiver, the
    // click is skipped if the button is gone.
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

} // namespace

class tst_E2eDispconfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        E2eFixture::prepareProcess();
    }

    void init()
    {
        // Each test gets a fresh profile and dispatcher, so edits stored by one test never show in
        // another.
        E2eFixture::resetProfile();
        fixture.reset(new E2eFixture);
        SimFarmSettings settings;
        settings.seed = 5;
        settings.jobs = 20;
        settings.hosts = 4;
        settings.logs = 10;
        settings.pools = 1;
        const QString error = fixture->startAndConnect(settings, [this] {
            // A dispatcher on Windows: its drive mappings can be edited.
            fixture->server()->administration().dispatcherPlatform = 1;
            // Requests are recorded from the callback given to startAndConnect. Heartbeats are
            // left out because they come on a timer and would break the exact code sequences
            // compared below.
            connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
                    [this](int, int code, const QByteArray &payload) {
                        if (code != MC::Heartbeat)
                            received.append({code, payload});
                    });
        });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Drops what the connection itself sent, so each test compares only the requests its own
        // steps cause.
        received.clear();
    }

    void cleanup()
    {
        fixture.reset();
        received.clear();
    }

    // Load (1041), one edit on every page, save (882): the dispatcher holds
    // exactly the edits; after a reconnection the dialog shows them.
    void preferencesRoundTrip()
    {
        // The scripted configuration as it stood is the base of the expectation, so any field the
        // dialog changed beyond the listed edits shows up as a difference.
        const RDispatcherConfiguration before = fixture->server()->administration().configuration;
        ModalScript script;
        script.then("DispatcherPreferencesDialog", [](QWidget *dialog) {
                  control<QLineEdit>(dialog, "generalMaximumThreads")->setText(QStringLiteral("24"));
                  control<QLineEdit>(dialog, "networkHBResolution")->setText(QStringLiteral("45"));
                  control<QLineEdit>(dialog, "queueDBPassword")->setText(QStringLiteral("new-db-secret"));
                  // Index 2 must come back as "sqlserver" in the record and as "Sql Server" in the
                  // combo after reconnecting.
                  control<QComboBox>(dialog, "queueDBDriver")->setCurrentIndex(2);
                  // Index 3 is expected to store severity level 4.
                  control<QComboBox>(dialog, "logSeverityLevel")->setCurrentIndex(3);
                  // A click toggles the box, and the expectation sets it true, so the scripted
                  // configuration must start with it unticked; the same holds for the two boxes
                  // below.
                  control<QCheckBox>(dialog, "enablePostJobAction")->click();
                  control<QLineEdit>(dialog, "postJobAction")->setText(QStringLiteral("/opt/post job.sh"));
                  control<QCheckBox>(dialog, "logsWarningsPauseClient")->click();
                  control<QCheckBox>(dialog, "procsFaultsRequeueChunk")->click();
                  control<QLineEdit>(dialog, "webMaximumThreads")->setText(QStringLiteral("32"));
                  control<QComboBox>(dialog, "winAutomapDisconnectionPolicy")->setCurrentIndex(2);
                  // Opened later, the templates editor becomes the modal that the next step waits
                  // for.
                  clickLater(control<QPushButton>(dialog, "editMailTemplates"));
              })
            .then("templatesEditorDialog", [](QWidget *widget) {
                auto *editor = static_cast<templatesEditorDialog *>(widget);
                // Template index 4 is the chunk error template: it is compared encoded in the
                // stored record and read back at the same index after reconnecting.
                editor->templatesList()->setCurrentIndex(4);
                editor->templateText()->setPlainText(QString::fromUtf8("Chunk %ATTR(chunk_id) échoué\n"));
                // Apply is pressed on the spot; Ok is queued, so the editor closes only after this
                // step returns.
                editor->buttonBox()->button(QDialogButtonBox::Apply)->click();
                clickLater(editor->buttonBox()->button(QDialogButtonBox::Ok));
            })
            .then("DispatcherPreferencesDialog", [](QWidget *dialog) {
                clickLater(control<QPushButton>(dialog, "mappedAddMap"));
            })
            .then("AddNetworkDrive", [](QWidget *editor) {
                editor->findChild<QLineEdit *>()->setText(QStringLiteral("\\\\nas\\textures"));
                // Relies on child order: the second combo sets the connection policy to 1. The
                // first is left as it stands, and the expectation takes drive "D:" from it.
                editor->findChildren<QComboBox *>().at(1)->setCurrentIndex(1);
                clickLater(editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
            })
            .then("DispatcherPreferencesDialog", [](QWidget *dialog) {
                clickLater(static_cast<DispatcherPreferencesDialog *>(dialog)->buttonBox()->button(QDialogButtonBox::Ok));
            });
        trigger("mngConfDispatcher");
        // The script has to be finished and the save frame received; either alone can come first.
        QVERIFY(E2eFixture::waitFor([&] { return script.done() && sentCodes().contains(882); }, Timeout));
        // The save is answered only once the console has dropped its wait dialog.
        QVERIFY(E2eFixture::waitFor([&] { return !waitDialogOpen(); }, Timeout));
        // Exactly one load and one save: no extra download while the nested editors opened and
        // closed.
        QCOMPARE(sentCodes(), QList<int>({881, 882}));

        RDispatcherConfiguration expected = before;
        expected.setGeneralMaximumThreads(24);
        expected.setNetworkHBResolution(45);
        expected.setQueueDBPassword("new-db-secret");
        expected.setQueueDBDriver("sqlserver");
        expected.setLogSeverityLevel(4);
        expected.setEnablePostJobAction(true);
        expected.setPostJobAction("/opt/post job.sh");
        expected.setLogsWarningsPauseClient(true);
        expected.setProcsFaultsRequeueChunk(true);
        expected.setWebMaximumThreads(32);
        expected.setWinAutomapDisconnectionPolicy(2);
        expected.setMailTemplateChunkError(MailTemplates::encode(QString::fromUtf8("Chunk %ATTR(chunk_id) échoué\n")));
        QVector<RDriveMap> maps = before.getDriveMaps();
        RDriveMap added;
        added.setDrive("D:");
        added.setPath("\\\\nas\\textures");
        added.setConnectionPolicy(1);
        maps.append(added);
        expected.setDriveMaps(maps);
        // The payload the dispatcher got, field by field.
        RDispatcherConfiguration sent;
        // The wire payload is checked on its own before the dispatcher's stored copy, so a change
        // lost in sending and one lost in storing fail apart.
        const auto store = std::find_if(received.cbegin(), received.cend(),
                                        [](const QPair<int, QByteArray> &frame) { return frame.first == 882; });
        QVERIFY(store != received.cend());
        QVERIFY(sent.Unmarshall(store->second));
        QCOMPARE(differences(sent, expected), QStringList());
        QCOMPARE(differences(fixture->server()->administration().configuration, expected), QStringList());

        // A new link reads the edit back; Cancel sends nothing.
        QVERIFY(fixture->reconnect());
        // Cleared after reconnecting so only the reopened dialog's requests are compared.
        received.clear();
        QStringList shown;
        ModalScript again;
        again.then("DispatcherPreferencesDialog", [&shown](QWidget *dialog) {
            auto *preferences = static_cast<DispatcherPreferencesDialog *>(dialog);
            shown << control<QLineEdit>(dialog, "generalMaximumThreads")->text()
                  << control<QComboBox>(dialog, "queueDBDriver")->currentText()
                  << QString::number(control<QTreeWidget>(dialog, "mappedDrivesList")->topLevelItemCount())
                  << preferences->mailTemplates().at(4);
            clickLater(preferences->buttonBox()->button(QDialogButtonBox::Cancel));
        });
        trigger("mngConfDispatcher");
        QVERIFY(E2eFixture::waitFor([&] { return again.done() && !waitDialogOpen(); }, Timeout));
        QCOMPARE(shown, QStringList({"24", "Sql Server", "3", QString::fromUtf8("Chunk %ATTR(chunk_id) échoué\n")}));
        // Only the load: Cancel uploads nothing.
        QCOMPARE(sentCodes(), QList<int>({881}));
        QCOMPARE(fixture->boxes(), QStringList());
    }

    // Download with one record the console cannot read (acknowledged, left
    // out, reported once), edit, upload in the exact frame order; a new link
    // downloads the edited lists.
    void mailingListsRoundTrip()
    {
        // One unreadable record is sent with the readable list; the console acknowledges it but
        // shows only the readable one, hence the count of 1 below.
        fixture->server()->administration().unreadableMailLists = {"not\na mailing list"};
        ModalScript script;
        script.then("ConfigureMails", [](QWidget *widget) {
            auto *editor = static_cast<ConfigureMails *>(widget);
            QCOMPARE(editor->mailsWidget()->count(), 1);
            editor->findChild<QPushButton *>(QStringLiteral("addNew"))->click();
            // Row 1 is the entry addNew just appended.
            editor->mailsWidget()->setCurrentRow(1);
            editor->mailName()->setText(QStringLiteral("compositors"));
            editor->mailContent()->setPlainText(QStringLiteral("a@studio.invalid;b@studio.invalid"));
            editor->applyButton()->click();
            clickLater(editor->buttonBox()->button(QDialogButtonBox::Ok));
        });
        trigger("mngConfMails");
        QVERIFY(E2eFixture::waitFor([&] { return script.done() && sentCodes().contains(MC::MailingListsEnd); },
                                    Timeout));
        // The whole sequence is compared, so any extra, missing or reordered frame of the download
        // or the upload fails.
        QCOMPARE(sentCodes(), QList<int>({891, 897, 897, 897, 1020, 1021, 1021, 1022}));
        QCOMPARE(fixture->boxes(),
                 QStringList({"1 of the mailing lists sent by the Dispatcher service could not be read and were "
                              "left out."}));
        const auto &lists = fixture->server()->administration().mailLists;
        QCOMPARE(lists.size(), 2);
        QCOMPARE(lists.at(1).getId(), 2);
        QCOMPARE(lists.at(1).getName(), QByteArray("compositors"));
        QCOMPARE(lists.at(1).getContent(), QByteArray("a@studio.invalid;b@studio.invalid"));
        // After the upload the console keeps no copy of the mailing lists; the next opening
        // downloads them again.
        QVERIFY(fixture->console()->link()->accounts().mailLists().isEmpty());

        // With the unreadable record gone, the read-back shows both lists and no box.
        fixture->server()->administration().unreadableMailLists.clear();
        QVERIFY(fixture->reconnect());
        received.clear();
        QStringList names;
        ModalScript again;
        again.then("ConfigureMails", [&names](QWidget *widget) {
            auto *editor = static_cast<ConfigureMails *>(widget);
            for (int row = 0; row < editor->mailsWidget()->count(); ++row)
                names << editor->mailsWidget()->item(row)->text();
            clickLater(editor->buttonBox()->button(QDialogButtonBox::Cancel));
        });
        trigger("mngConfMails");
        QVERIFY(E2eFixture::waitFor([&] { return again.done() && !waitDialogOpen(); }, Timeout));
        QCOMPARE(names, QStringList({"supervisors", "compositors"}));
        QCOMPARE(sentCodes(), QList<int>({891, 897, 897, 897}));
    }

    // The repository cache: downloaded once a link, uploaded in the exact
    // frame order with the ids first, kept for the next opening, read back
    // by a new link.
    void repositoriesRoundTrip()
    {
        fixture->server()->administration().unreadableRepositories = {"garbage"};
        ModalScript script;
        script.then("ConfigurePaths", [](QWidget *widget) {
            auto *editor = static_cast<ConfigurePaths *>(widget);
            // Two readable rows; the unreadable record is left out and reported once.
            QCOMPARE(editor->pathsWidget()->topLevelItemCount(), 2);
            editor->findChild<QPushButton *>(QStringLiteral("addNew"))->click();
            editor->pathsWidget()->setCurrentItem(editor->pathsWidget()->topLevelItem(2));
            editor->field(QStringLiteral("pathName"))->setText(QStringLiteral("textures"));
            editor->field(QStringLiteral("serverPath"))->setText(QStringLiteral("/srv/textures"));
            editor->field(QStringLiteral("winPath"))->setText(QStringLiteral("T:\\textures"));
            editor->field(QStringLiteral("linuxPath"))->setText(QStringLiteral("/mnt/textures"));
            editor->field(QStringLiteral("macPath"))->setText(QStringLiteral("/Volumes/textures"));
            // Scope index 2 is stored as scope 2 and shown in the second column as "Client" after
            // reconnecting.
            editor->pathScope()->setCurrentIndex(2);
            editor->itemEdited();
            editor->applyButton()->click();
            clickLater(editor->buttonBox()->button(QDialogButtonBox::Ok));
        });
        trigger("mngConfPaths");
        QVERIFY(E2eFixture::waitFor([&] { return script.done() && sentCodes().contains(MC::RepositoriesEnd); },
                                    Timeout));
        QCOMPARE(sentCodes(), QList<int>({818, 819, 819, 819, 819, 1049, 1050, 1050, 1050, 1051}));
        const auto begin = std::find_if(received.cbegin(), received.cend(),
                                        [](const QPair<int, QByteArray> &frame) { return frame.first == 1049; });
        QVERIFY(begin != received.cend());
        // The upload's begin frame carries the ids of all three repositories before any record.
        QCOMPARE(begin->second, QByteArray("1,2,3"));
        QCOMPARE(fixture->boxes(),
                 QStringList({"1 of the repositories sent by the Dispatcher service could not be read and were "
                              "left out."}));
        const auto &repositories = fixture->server()->administration().repositories;
        QCOMPARE(repositories.size(), 3);
        QCOMPARE(repositories.at(2).getName(), QByteArray("textures"));
        QCOMPARE(repositories.at(2).getScope(), 2);
        QCOMPARE(repositories.at(2).getWindowsSide(), QByteArray("T:\\textures"));
        // Unlike mailing lists, the uploaded repositories stay cached on this link.
        QVERIFY(fixture->console()->link()->accounts().repositoriesCached());
        QCOMPARE(fixture->console()->link()->accounts().repositories().size(), 3);

        // The cache serves the next opening: nothing downloaded; Cancel sends nothing.
        received.clear();
        ModalScript cached;
        cached.then("ConfigurePaths", [](QWidget *widget) {
            auto *editor = static_cast<ConfigurePaths *>(widget);
            QCOMPARE(editor->pathsWidget()->topLevelItemCount(), 3);
            clickLater(editor->buttonBox()->button(QDialogButtonBox::Cancel));
        });
        trigger("mngConfPaths");
        QVERIFY(E2eFixture::waitFor([&] { return cached.done(); }, Timeout));
        // Served from the cache: no frame at all, not even a download.
        QCOMPARE(sentCodes(), QList<int>());

        fixture->server()->administration().unreadableRepositories.clear();
        QVERIFY(fixture->reconnect());
        // A new link starts with the repository cache empty, so the next opening downloads again.
        QVERIFY(!fixture->console()->link()->accounts().repositoriesCached());
        received.clear();
        QStringList rows;
        ModalScript again;
        again.then("ConfigurePaths", [&rows](QWidget *widget) {
            auto *editor = static_cast<ConfigurePaths *>(widget);
            QTreeWidgetItem *row = editor->pathsWidget()->topLevelItem(2);
            rows << (row ? row->text(0) + QLatin1Char('|') + row->text(1) : QString());
            clickLater(editor->buttonBox()->button(QDialogButtonBox::Cancel));
        });
        trigger("mngConfPaths");
        QVERIFY(E2eFixture::waitFor([&] { return again.done() && !waitDialogOpen(); }, Timeout));
        QCOMPARE(rows, QStringList({"textures|Client"}));
        QCOMPARE(sentCodes(), QList<int>({818, 819, 819, 819, 819}));
    }

private:
    bool waitDialogOpen() const
    {
        // Searches every descendant by class name, so a hidden wait dialog that has not been
        // deleted still counts as open.
        for (QObject *child : fixture->console()->findChildren<QObject *>())
            if (child->inherits("WaitDialog"))
                return true;
        return false;
    }
    void trigger(const char *actionName)
    {
        auto *action = fixture->console()->findChild<QAction *>(QLatin1String(actionName));
        // A failing check here returns from this helper alone; the caller's wait then runs out its
        // timeout.
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        action->trigger();
    }
    // The codes of one family the console sent, in order (the connection's
    // own traffic may still trickle in).
    QList<int> sentCodes() const
    {
        // Codes of the preferences, mailing list and repository exchanges; any other traffic
        // recorded at the same time is filtered out.
        static const QList<int> families = {881, 882, 891, 897, 1020, 1021, 1022, 818, 819, 1049, 1050, 1051};
        QList<int> codes;
        for (const auto &frame : received)
            if (families.contains(frame.first))
                codes << frame.first;
        return codes;
    }

    std::unique_ptr<E2eFixture> fixture;
    // Every non-heartbeat request the dispatcher got, with its payload, in arrival order.
    QList<QPair<int, QByteArray>> received;
};

ROVANE_TEST_MAIN(tst_E2eDispconfig)
#include "tst_e2e_dispconfig.moc"
