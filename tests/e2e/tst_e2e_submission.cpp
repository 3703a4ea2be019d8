// The console's submission dock against the scripted dispatcher: a template
// chosen and filled in the panel reaches the dispatcher as exactly the job
// the panel built, and comes back into the queue; a queued job sent to the
// panel is edited in place.
#include "E2eFixture.h"
#include "TestProfile.h"

#include <Console.h>
#include <ExtVariantEditors.h>
#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <QueueContext.h>
#include <SimDispatcherServer.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <layouts/WorkspaceItem.h>
#include <rclientlib/RJob.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rtemplate/RManager.h>
#include <submission/SubmissionFixedFields.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewHolder.h>
#include <widgets/QSkinnedDockWidget.h>

#include <QMenu>
#include <QSortFilterProxyModel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace RClientLib;

namespace {

// Every test starts from a reset profile and a fresh E2eFixture that connects the console to a
// small simulated farm with four templates, and records each request the dispatcher server reports
// into `requests`. The tests drive the panel that panel() finds, click Submit or Edit, and wait
// until received() holds a frame of the expected message code. They unmarshal that frame into an
// RJob and compare it with the panel's or the loaded job, then wait for queuedJobNamed() to find
// the job in the console's jobs model. cleanup() destroys the fixture, so no connection, farm or
// recorded request carries over to the next test.
constexpr int Timeout = TestWaits::ConditionMs;

// A fixed seed makes the simulated farm the same on every run, so the tests can rely on its jobs,
// hosts and pools.
SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 5;
    settings.jobs = 20;
    settings.hosts = 4;
    settings.logs = 10;
    settings.pools = 2;
    settings.maxChunksPerJob = 4;
    return settings;
}

// This must match the panel's message box text character for character, line break included,
// because it is compared with fixture->boxes().
QString pathQuestion(const QString &path)
{
    return QStringLiteral("The path %1 is not referencing a network shared resource. Your render could fail!\n"
                          "Do you want to continue?")
        .arg(path);
}

// One request as the dispatcher received it: its message code and raw payload, stored in arrival
// order.
struct Received
{
    int code;
    QByteArray payload;
};

} // namespace

class tst_E2eSubmission : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dockHoldsThePanel();
    void submitEachTemplate_data();
    void submitEachTemplate();
    void editQueuedJob();
    void editSendsTheLoadedJobUnchanged();

private:
    SubmissionViewHolder *panel() const;
    // The requests of a code the dispatcher received since the last init.
    QList<QByteArray> received(int code) const;
    // Returns the first job in the console's jobs model with exactly this name, or null while the
    // queue does not show it yet.
    job *queuedJobNamed(const QByteArray &name) const;

    // Owned here; it is recreated in each init() and released in cleanup().
    std::unique_ptr<E2eFixture> fixture;
    // Appended to by the requestReceived connection made in init(), and cleared there before the
    // new fixture exists.
    QList<Received> requests;
};

void tst_E2eSubmission::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eSubmission::init()
{
    E2eFixture::resetProfile();
    // This is cleared before the new fixture starts, so requests from an earlier test never
    // satisfy a wait in this one.
    requests.clear();
    fixture.reset(new E2eFixture);
    // Four templates, the count the wait at the end of init() and the rows of submitEachTemplate
    // expect.
    fixture->setTemplateCount(4);
    // The callback connects the recorder, which keeps only the code and payload and drops the
    // signal's first argument, and then builds the workspace docks.
    const QString error = fixture->startAndConnect(smallFarm(), [this] {
        QObject::connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
                         [this](int, int code, const QByteArray &payload) { requests.append({code, payload}); });
        // The docks of the current workspace, as the program builds them at
        // start-up.
        fixture->console()->buildWorkspace();
    });
    // On failure, the fixture's error text is the test message.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(panel());
    // The templates came with the handshake; the panel offers all four.
    QVERIFY(E2eFixture::waitFor([this] { return panel()->view()->templateIds().size() == 4; }, Timeout));
}

void tst_E2eSubmission::cleanup()
{
    fixture.reset();
}

SubmissionViewHolder *tst_E2eSubmission::panel() const
{
    // Items without a dock are skipped, and the first dock whose content is a SubmissionViewHolder
    // wins. If there is none, the result is null, which init() rejects.
    for (WorkspaceItem *item : fixture->console()->submissionPanels())
        if (item->dock)
            if (auto *holder = qobject_cast<SubmissionViewHolder *>(item->dock->contentWidget()))
                return holder;
    return nullptr;
}

QList<QByteArray> tst_E2eSubmission::received(int code) const
{
    // This keeps arrival order, so first() is the earliest frame of that code since init().
    QList<QByteArray> payloads;
    for (const Received &request : requests)
        if (request.code == code)
            payloads.append(request.payload);
    return payloads;
}

job *tst_E2eSubmission::queuedJobNamed(const QByteArray &name) const
{
    jobsBaseModel *jobs = fixture->console()->jobsModel();
    // Each farm job id is looked up in the model, and ids the model does not hold yet are skipped.
    // A waitFor on this therefore polls until the console's queue catches up with the dispatcher.
    for (int id : fixture->farm().jobIds())
        if (job *queued = jobs->findJob(id))
            if (queued->getName() == name)
                return queued;
    return nullptr;
}

void tst_E2eSubmission::dockHoldsThePanel()
{
    // No placeholder is left in a submission dock, and Submit is live once
    // the console is online.
    for (WorkspaceItem *item : fixture->console()->submissionPanels())
        QVERIFY(qobject_cast<SubmissionViewHolder *>(item->dock->contentWidget()));
    QVERIFY(panel()->submitButton()->isEnabled());
    // No queued job is loaded yet, so only Submit is available.
    QVERIFY(!panel()->editButton()->isEnabled());

    // The pools chooser offers the farm's pools.
    panel()->show();
    const QList<ExtVariantEditorPoolsChooser *> choosers = panel()->findChildren<ExtVariantEditorPoolsChooser *>();
    // The form holds two pools choosers, and only the first is checked against the farm.
    QCOMPARE(choosers.size(), 2);
    ExtVariantEditorPoolsChooser *chooser = choosers.first();
    const QList<QMenu *> subMenus = {chooser->poolsMenu(), chooser->addPoolInstancesMenu(),
                                     chooser->subtractPoolInstancesMenu(), chooser->instancesMenu()};
    // Every other menu of the chooser gets aboutToShow, as if the user opened it, before the pools
    // menu's actions are read.
    for (QMenu *menu : chooser->findChildren<QMenu *>())
        if (!subMenus.contains(menu))
            emit menu->aboutToShow();
    QStringList offered;
    for (QAction *action : choosers.first()->poolsMenu()->actions())
        offered.append(action->text());
    QStringList pools;
    // This reads column 1 of the console's sorted pools model row by row and stops when as many
    // names as rows have been read; with two pools, rows 0 and 1 are read and the loop ends at
    // size 2.
    for (QAbstractItemModel *model = fixture->console()->sortedPools(); pools.size() < model->rowCount();)
        pools.append(model->index(pools.size(), 1).data().toString());
    // Without this check, an empty menu compared with an empty model would pass.
    QVERIFY(!pools.isEmpty());
    QCOMPARE(offered, pools);
    panel()->hide();
}

void tst_E2eSubmission::submitEachTemplate_data()
{
    // The columns are the template to choose, the packet type the sent job must carry, the
    // template item that holds the scene path, and the logic group the form must show.
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("logic");
    QTest::addColumn<QString>("fileItem");
    QTest::addColumn<QString>("logicGroup");
    QTest::newRow("single host") << 1 << 8 << QStringLiteral("SCRIPTFILE") << QStringLiteral("Single host options");
    QTest::newRow("multiframe") << 2 << 1 << QStringLiteral("FILENAME") << QStringLiteral("Multiframe options");
    QTest::newRow("image slicing") << 3 << 2 << QStringLiteral("FILENAME") << QStringLiteral("Image slicing options");
    QTest::newRow("broadcast") << 4 << 4 << QStringLiteral("SCRIPTFILE") << QStringLiteral("Broadcast options");
}

void tst_E2eSubmission::submitEachTemplate()
{
    QFETCH(int, templateId);
    QFETCH(int, logic);
    QFETCH(QString, fileItem);
    QFETCH(QString, logicGroup);
    SubmissionView *view = panel()->view();

    // Choose the template in the Engine field: its form is built.
    view->fieldByLabel(QStringLiteral("Engine"))->setValue(view->templateIds().indexOf(QString::number(templateId)));
    QCOMPARE(view->currentJob()->getTemplateID(), templateId);
    QCOMPARE(view->logicGroup()->propertyName(), logicGroup);
    QtVariantProperty *file = view->templateField(fileItem);
    QVERIFY(file);

    const QByteArray name = "panel job " + QByteArray::number(templateId);
    view->fieldByLabel(QStringLiteral("Job name"))->setValue(QString::fromUtf8(name));
    view->fieldByLabel(QStringLiteral("Job priority"))->setValue(77);
    view->propertyManager()->setActivator(file, true);
    // Spaces and a non-ASCII character in the path check that it survives the UTF-8 round trip
    // through the frame and the job attribute.
    file->setValue(QStringLiteral("/farm/scenes/shot \u00e9 %1.ma").arg(templateId));

    QTest::mouseClick(panel()->submitButton(), Qt::LeftButton);
    // The click returns before the request arrives, so the frame is awaited. The path question is
    // answered through the fixture's message boxes.
    QVERIFY(E2eFixture::waitFor([this] { return !received(MessageCode::SubmitJob).isEmpty(); }, Timeout));
    // The scene is on no network file system: the user was asked, and
    // answered Yes.
    QCOMPARE(fixture->boxes(), QStringList{pathQuestion(file->value().toString())});

    // The frame is exactly the panel's job, and holds what was filled in.
    QByteArray panelJob;
    // The panel's job is marshalled after the click; a byte-for-byte match proves the frame is
    // that job with nothing added or dropped.
    marshallJob(panelJob, view->currentJob());
    const QByteArray frame = received(MessageCode::SubmitJob).first();
    QCOMPARE(frame, panelJob);
    RJob sent;
    QVERIFY(sent.Unmarshall(frame));
    QCOMPARE(sent.getName(), name);
    QCOMPARE(sent.getTemplateID(), templateId);
    QCOMPARE(sent.getPacketType(), logic);
    QCOMPARE(sent.getPriority(), 77);
    // -1 means the job was sent with no parent.
    QCOMPARE(sent.getParentId(), -1);
    // The file item's value is stored under a job attribute whose name the template manager maps
    // from the item, so the path is read back from that attribute.
    const QString attribute =
        RTemplateEngine::RManager::getUniqueClass()->resolveMappingToJob(templateId, fileItem);
    QByteArray path;
    QVERIFY(sent.attributeGetString(attribute.toLatin1(), path));
    QCOMPARE(QString::fromUtf8(path), QStringLiteral("/farm/scenes/shot \u00e9 %1.ma").arg(templateId));

    // The dispatcher queued it and the console's queue shows it.
    QVERIFY(E2eFixture::waitFor([&] { return queuedJobNamed(name) != nullptr; }, Timeout));
    QCOMPARE(queuedJobNamed(name)->getTemplateID(), templateId);
    // An empty mismatch means the console's jobs agree with the farm's after the new job arrived.
    QCOMPARE(fixture->jobsMismatch(), QString());
}

void tst_E2eSubmission::editQueuedJob()
{
    SubmissionView *view = panel()->view();
    // Template "2" is chosen by its position in the Engine field, as in submitEachTemplate.
    view->fieldByLabel(QStringLiteral("Engine"))->setValue(view->templateIds().indexOf(QStringLiteral("2")));
    view->fieldByLabel(QStringLiteral("Job name"))->setValue(QStringLiteral("to edit"));
    view->templateField(QStringLiteral("FILENAME"))->setValue(QStringLiteral("/farm/a.ma"));
    QTest::mouseClick(panel()->submitButton(), Qt::LeftButton);
    QVERIFY(E2eFixture::waitFor([&] { return queuedJobNamed("to edit") != nullptr; }, Timeout));
    job *queued = queuedJobNamed("to edit");
    const int id = queued->getJobId();

    // "Send job to": the queue views' service hands the job to the panel.
    const QueueServices &services = *fixture->console()->queueContext().services;
    QVERIFY(services.loadIntoSubmission);
    services.loadIntoSubmission(panel(), queued);
    // The panel now remembers which queued job it edits, which is what turns Edit on.
    QCOMPARE(panel()->loadedJobId(), id);
    QVERIFY(panel()->editButton()->isEnabled());
    QCOMPARE(view->fieldByLabel(QStringLiteral("Job name"))->value().toString(), QStringLiteral("to edit"));

    view->fieldByLabel(QStringLiteral("Job name"))->setValue(QStringLiteral("edited"));
    QTest::mouseClick(panel()->editButton(), Qt::LeftButton);
    QVERIFY(E2eFixture::waitFor([this] { return !received(MessageCode::EditJob).isEmpty(); }, Timeout));
    RJob sent;
    QVERIFY(sent.Unmarshall(received(MessageCode::EditJob).first()));
    // The edit carries the queued job's id, so the dispatcher changes that job and does not add a
    // new one.
    QCOMPARE(sent.getJobId(), id);
    QCOMPARE(sent.getName(), QByteArray("edited"));
    QVERIFY(E2eFixture::waitFor([&] { return fixture->farm().job(id).getName() == "edited"; }, Timeout));
    QVERIFY(E2eFixture::waitFor([&] { return queuedJobNamed("edited") != nullptr; }, Timeout));
    // The path question is asked twice, once for Submit and once for Edit, because the scene path
    // never changed.
    QCOMPARE(fixture->boxes(), (QStringList{pathQuestion(QStringLiteral("/farm/a.ma")), pathQuestion(QStringLiteral("/farm/a.ma"))}));

    // The job leaves the queue: the panel starts over and Edit goes off.
    fixture->farm().removeJobs({id});
    QVERIFY(E2eFixture::waitFor([&] { return panel()->loadedJobId() == -1; }, Timeout));
    QVERIFY(!panel()->editButton()->isEnabled());
}

// Every field of the form has a value other than its default in the loaded
// job: Edit, without a touch, sends back the job it was given.
void tst_E2eSubmission::editSendsTheLoadedJobUnchanged()
{
    SubmissionView *view = panel()->view();
    view->fieldByLabel(QStringLiteral("Engine"))->setValue(view->templateIds().indexOf(QStringLiteral("2")));
    view->fieldByLabel(QStringLiteral("Job name"))->setValue(QStringLiteral("round trip"));
    view->templateField(QStringLiteral("FILENAME"))->setValue(QStringLiteral("/farm/b.ma"));
    QTest::mouseClick(panel()->submitButton(), Qt::LeftButton);
    QVERIFY(E2eFixture::waitFor([&] { return queuedJobNamed("round trip") != nullptr; }, Timeout));
    const job *queued = queuedJobNamed("round trip");

    // `loaded` is a separate copy with the queued job's id, so the values written below never
    // touch the job the model holds.
    job loaded(queued->getJobId());
    loaded.copyFromJob(*queued, true, true);
    // A value of its editor's kind for every field of the form's table,
    // ticked where it has a tick, unlike what the queued job holds.
    namespace Fields = SubmissionFixedFields;
    // serial numbers the written fields from 1, so that no two fields receive the same value.
    int serial = 0;
    for (const Fields::Field &field : Fields::fields()) {
        // Fields with no writer are skipped and get no serial.
        if (!field.write)
            continue; // the engine, chosen above
        ++serial;
        QVariant value;
        switch (field.editor) {
        case Fields::Editor::Text:
            value = QStringLiteral("text %1 \u00e9").arg(serial);
            break;
        case Fields::Editor::Pools:
            value = QStringLiteral("pool %1").arg(serial);
            break;
        case Fields::Editor::Integer:
            // A field with a range counts down from its maximum, so with a maximum of 100 the
            // first such field gets 99. A field without a range gets 100 plus its serial.
            value = field.maximum > field.minimum ? field.maximum - serial : 100 + serial;
            break;
        case Fields::Editor::Double:
            value = 2.5 + serial;
            break;
        // A fixed instant plus the serial in seconds, so each date field differs.
        case Fields::Editor::DateTime:
            value = QDateTime::fromSecsSinceEpoch(1798761600 + serial);
            break;
        case Fields::Editor::JobStatus:
        case Fields::Editor::DependenceMode:
        case Fields::Editor::ErrorCheck:
        case Fields::Editor::Notifications:
            // Each choice editor gets its last choice index.
            value = Fields::choices(field.editor).size() - 1;
            break;
        case Fields::Editor::Engine:
            break;
        }
        // The field is read before and after writing. The write must round-trip and must change
        // something; otherwise the comparison of the sent job could not show that the panel
        // carries the field.
        const Fields::FieldValue before = field.read(*queued);
        field.write(loaded, {value, field.hasTick});
        const Fields::FieldValue after = field.read(loaded);
        QVERIFY2(after.value == value && after.ticked == field.hasTick, field.label);
        QVERIFY2(after.value != before.value || after.ticked != before.ticked, field.label);
    }
    // The pre-job action attributes are set directly on the job, outside the form's field table.
    loaded.setAttributeString(QStringLiteral("pre_job_action"), QStringLiteral("/farm/pre.sh"), true, false);
    loaded.setAttributeString(QStringLiteral("pre_job_action_check_retcode"), QStringLiteral("1"), true, false);
    loaded.setAttributeString(QStringLiteral("pre_job_action_timeout"), QStringLiteral("30"), true, false);

    // The copy, not the queued job, is what the panel loads, so Edit must send the copy's values.
    fixture->console()->queueContext().services->loadIntoSubmission(panel(), &loaded);
    QCOMPARE(panel()->loadedJobId(), loaded.getJobId());
    QTest::mouseClick(panel()->editButton(), Qt::LeftButton);
    QVERIFY(E2eFixture::waitFor([this] { return !received(MessageCode::EditJob).isEmpty(); }, Timeout));
    RJob sent;
    QVERIFY(sent.Unmarshall(received(MessageCode::EditJob).first()));

    // What the dispatcher runs the job by is not the form's to send.
    const QSet<QByteArray> runtime = {"WorkingNodes", "Status", "Progress", "Requeued", "Paused", "Locked",
                                      "Archivied", "SubmissionTime", "Owner", "StartTime", "EndTime",
                                      "PauseOn", "ResumesOn", "UpdateTime"};
// For each RJob field named N outside `runtime`, this compares the getter of the sent job with
// that of the loaded job and names the field in the failure message.
#define ROVANE_COMPARE_FIELD(K, N, m, init)                                                        \
    if (!runtime.contains(#N))                                                                     \
        QVERIFY2(sent.get##N() == loaded.get##N(), #N " differs");
    // This expands the comparison once for every field in RCLIENTLIB_RJOB_FIELDS.
    RCLIENTLIB_RJOB_FIELDS(ROVANE_COMPARE_FIELD)
#undef ROVANE_COMPARE_FIELD
}

ROVANE_TEST_MAIN(tst_E2eSubmission)

#include "tst_e2e_submission.moc"
