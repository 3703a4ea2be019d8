// The submission panel through a recording session and recording boxes:
// the form a template builds, the exact job sent as 836/830, the checks
// that stop a send, and the template's field events.
#include <TestProfile.h>
#include "SubmissionTestCase.h"

#include <submission/SubmissionView.h>
#include <submission/SubmissionViewHolder.h>

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <jobs/job.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <templates/templatesModel.h>

#include <QtTest>


namespace {

// A multiframe template whose handler mirrors START into END and turns
// QUALITY's tick on, and raises for the value "boom".
const char *const kTemplate = R"(
		self.setEnableAdditionalFlagsField(1)
		self.addSubmissionItem(RTemplateAPI.RTemplateItemFile("SCENE", "Scene file", "The scene", "", 1, 1, 1, "*.ma;*.mb"))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemInteger("START", "Start frame", "First", 1, 0, 1, 0))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemInteger("END", "End frame", "Last", 10, 0, 0, 0))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemDouble("QUALITY", "Quality", "Quality", "0.5", 1, 0, 0))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemCombo("RES", "Resolution", "Size", "hd", 0, 0, 0, [("Small", "sd"), ("Large", "hd")]))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemString("NOTE", "Note", "A note", "", 0, 1, 0))
		self.addMapping("START", "start_frame")
		self.addMapping("END", "end_frame")
		self.addMapping("SCENE", "job_file")
	def onFieldChanged(self, name, value, fields):
		if value == "boom":
			raise RuntimeError("handler failed")
		if name == "START":
			fields.setField("END", str(int(value) + 5))
			fields.setField("QUALITY", "2.5", RTemplateAPI.kActivationOn)
			fields.setField("NOSUCH", "1")
	def onBuildCommandLine(self, platform, job, chunk, prefs, instance):
		return ""
)";

// Returns the sentinel "<absent>" when attributeString finds nothing, so a missing attribute and
// an empty one compare differently. state, if given, receives the flag that the tests read as the
// field's tick.
QString attribute(const job &j, const QString &name, bool *state = nullptr)
{
    QString value;
    if (!j.attributeString(name, value, state))
        return QStringLiteral("<absent>");
    return value;
}

// Builds two templates from the same body: id 7 named Render and id 9 named Another, each under
// the file name <name>.py. Sorted by name, Another comes first in the Engine list, so index 0
// there is id 9.
QList<QPair<QString, QString>> templateSources()
{
    QList<QPair<QString, QString>> sources;
    for (const auto &entry : {qMakePair(7, QStringLiteral("Render")), qMakePair(9, QStringLiteral("Another"))})
        sources.append({entry.second + QStringLiteral(".py"),
                        testTemplateSource(entry.first, entry.second, QStringLiteral("kTemplateMultiframe"),
                                           QString::fromLatin1(kTemplate))});
    return sources;
}

} // namespace

// Each function gets a new view over the shared templates and fresh doubles, so the session's sent
// list starts empty in every function.
class SubmissionTest : public SubmissionTestCase
{
    Q_OBJECT

public:
    // The sources are built before the base stores them; loading waits for initTestCase.
    SubmissionTest() : SubmissionTestCase(templateSources()) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void formOfTheTemplate();
    void firstTemplateAndDefaultsShown();
    void submitSendsTheBuiltJob();
    void checksStopTheSend_data();
    void checksStopTheSend();
    void editSendsTheQueuedJob();
    void startsOnOffersAMomentOfOurTime_data();
    void startsOnOffersAMomentOfOurTime();
    void fieldEventsChangeOtherFields();
    void handlerErrorIsShownAndPanelStaysUsable();

private:
    // Finds a field by its shown label, which serves fixed and template fields alike, as the check
    // rows use both.
    QtVariantProperty *field(const QString &label) const { return m_view->fieldByLabel(label); }
    job *sentJob(int index) const;

    // Built in init and deleted in cleanup.
    SubmissionView *m_view = nullptr;
};

void SubmissionTest::init()
{
    renewDoubles();
    SubmissionDefaults defaults;
    // Engine 7 selects Render, so every function starts on it unless it switches engines.
    defaults.defaultEngine = 7;
    // Built after renewDoubles, so it refers to this function's session and prompts and not to the
    // ones just destroyed.
    m_view = new SubmissionView(-1, -1, m_templates.manager, m_templates.model, *m_session, *m_prompts, defaults);
}

// This must run before the next init's renewDoubles destroys the doubles this view refers to.
void SubmissionTest::cleanup()
{
    delete m_view;
}

// Decodes the payload of the index-th recorded request into a new job that the caller releases. A
// payload that fails to unmarshal releases the job and yields null.
job *SubmissionTest::sentJob(int index) const
{
    auto *sent = new job(-1);
    if (!unmarshallJob(m_session->sent.at(index).payload, sent)) {
        sent->Release();
        return nullptr;
    }
    return sent;
}

void SubmissionTest::formOfTheTemplate()
{
    QStringList topLevel;
    for (QtProperty *group : m_view->properties())
        topLevel.append(group->propertyName());
    // The third group takes the template's name, which is Render for id 7.
    QCOMPARE(topLevel, (QStringList{"General", "Multiframe options", "Render", "Overrides", "Actions"}));
    QCOMPARE(m_view->currentJob()->getTemplateID(), 7);
    // Names are sorted, so Another (id 9) comes before Render (id 7).
    QCOMPARE(field(QStringLiteral("Engine"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
             (QStringList{"Another", "Render"}));

    QtVariantProperty *scene = m_view->templateField(QStringLiteral("SCENE"));
    QVERIFY(scene);
    // Item "*.ma;*.mb" becomes the filter "*.ma *.mb". The remembered directory is keyed by
    // template id and field name, 7/SCENE.
    QCOMPARE(scene->propertyType(), ExtVariantManager::filePathTypeId());
    QCOMPARE(m_view->propertyManager()->attributeValueByName(scene, QStringLiteral("filePicker_filter")).toString(),
             QStringLiteral("Template filter (*.ma *.mb);; All Files (*.*)"));
    QCOMPARE(m_view->propertyManager()->attributeValueByName(scene, QStringLiteral("filePicker_pathKey")).toString(),
             QStringLiteral("cmdBuilderFileSelectorsDirectoryCache/7/SCENE"));
    // SCENE has a tick that starts off, while START has no activator at all (invalid).
    QCOMPARE(m_view->propertyManager()->activator(scene), QVariant(false));
    // Job defaults reach the mapped fields; unmapped ones show their default.
    QCOMPARE(m_view->templateField(QStringLiteral("START"))->value().toInt(), 1);
    // END shows 1 despite its template default of 10, since it is mapped to end_frame.
    QCOMPARE(m_view->templateField(QStringLiteral("END"))->value().toInt(), 1);
    // RES defaults to "hd", the second choice, so the combo shows index 1.
    QCOMPARE(m_view->templateField(QStringLiteral("RES"))->value().toInt(), 1);
    QVERIFY(!m_view->propertyManager()->activator(m_view->templateField(QStringLiteral("START"))).isValid());
    // Present because the template calls setEnableAdditionalFlagsField(1).
    QVERIFY(m_view->fieldByLabel(QStringLiteral("Additional flags")));

    // Another engine rebuilds the template group under its own name.
    field(QStringLiteral("Engine"))->setValue(0);
    // Index 0 of the sorted list is Another, so the job now carries id 9.
    QCOMPARE(m_view->currentJob()->getTemplateID(), 9);
    QCOMPARE(m_view->properties().at(2)->propertyName(), QStringLiteral("Another"));
}

// Builds its own view to pass other defaults; it shares this function's doubles and is destroyed
// before cleanup.
void SubmissionTest::firstTemplateAndDefaultsShown()
{
    SubmissionDefaults defaults;
    defaults.defaultEngine = 9;  // the first name in the sorted list
    defaults.priority = 40;
    SubmissionView view(-1, -1, m_templates.manager, m_templates.model, *m_session, *m_prompts, defaults);
    // Five top-level groups as with Render, the third named after the chosen template.
    QCOMPARE(view.properties().size(), 5);
    QCOMPARE(view.properties().at(2)->propertyName(), QStringLiteral("Another"));
    QCOMPARE(view.fieldByLabel(QStringLiteral("Job priority"))->value().toInt(), 40);

    // The editor lets 0 through; its tip names the priorities a job may have.
    QtVariantProperty *priority = view.fieldByLabel(QStringLiteral("Job priority"));
    QCOMPARE(priority->attributeValue(QStringLiteral("minimum")).toInt(), 0);
    QCOMPARE(priority->attributeValue(QStringLiteral("maximum")).toInt(), 65535);
    QCOMPARE(priority->toolTip(), QStringLiteral("Priority to assign to the job. Jobs with greater values "
                                                 "will start first. Valid range goes from 1 to 65535"));
}

// Fills the form and lets START's handler run. It then checks that the single request decodes to
// the values shown and that its bytes equal the panel's own job.
void SubmissionTest::submitSendsTheBuiltJob()
{
    field(QStringLiteral("Job name"))->setValue(QStringLiteral("Shot 010 ünï"));
    m_view->templateField(QStringLiteral("START"))->setValue(12);
    // Runs the queued START event: END becomes 12 + 5 = 17 and QUALITY is ticked. QUALITY is set
    // only afterwards, so the handler's 2.5 does not overwrite 1234567.
    QTest::qWait(0);
    m_view->templateField(QStringLiteral("QUALITY"))->setValue(1234567.0);
    // Index 0 picks Small, which is sent as its value "sd".
    m_view->templateField(QStringLiteral("RES"))->setValue(0);
    m_view->templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("hello"));
    QtVariantProperty *preJob = m_view->fieldByLabel(QStringLiteral("Pre-job action"));
    m_view->propertyManager()->setActivator(preJob, true);
    preJob->setValue(QStringLiteral("/bin/prep"));
    // Lets the events queued by the later edits run before the send.
    QTest::qWait(0);
    // Drops whatever was recorded while filling the form, so index 0 is the submit.
    m_session->sent.clear();

    m_view->submit();
    QCOMPARE(m_prompts->checks, QStringList());
    QCOMPARE(m_prompts->engine, QStringList());
    QCOMPARE(m_session->sent.size(), 1);
    QCOMPARE(m_session->sent.first().code, 836);
    job *sent = sentJob(0);
    QVERIFY(sent);
    QCOMPARE(QString::fromUtf8(sent->getName()), QStringLiteral("Shot 010 ünï"));
    QCOMPARE(sent->getTemplateID(), 7);
    QCOMPARE(sent->getPacketType(), 1);
    QCOMPARE(sent->getParentId(), -1);
    QCOMPARE(attribute(*sent, "start_frame"), QStringLiteral("12"));
    // Set by the handler from START: 12 + 5.
    QCOMPARE(attribute(*sent, "end_frame"), QStringLiteral("17"));
    bool state = false;
    // QUALITY has no addMapping, yet its attribute name is still asked of resolveMappingToJob. The
    // value is written with six significant digits, so 1234567.0 becomes "1.23457e+06".
    QCOMPARE(attribute(*sent, m_templates.manager->resolveMappingToJob(7, "QUALITY"), &state), QStringLiteral("1.23457e+06"));
    QVERIFY(state);  // ticked by the handler's event
    QCOMPARE(attribute(*sent, m_templates.manager->resolveMappingToJob(7, "RES")), QStringLiteral("sd"));
    // SCENE was never filled: its attribute is present, empty and unticked.
    QCOMPARE(attribute(*sent, m_templates.manager->resolveMappingToJob(7, "SCENE"), &state), QString());
    QVERIFY(!state);
    // ADD_FLAGS is sent empty but ticked.
    QCOMPARE(attribute(*sent, "ADD_FLAGS", &state), QString());
    QVERIFY(state);
    QCOMPARE(attribute(*sent, "pre_job_action"), QStringLiteral("/bin/prep"));
    // Only the pre-job action itself is written; its retcode companion and the post-job action are
    // absent, not empty.
    QCOMPARE(attribute(*sent, "pre_job_action_check_retcode"), QStringLiteral("<absent>"));
    QCOMPARE(attribute(*sent, "post_job_action"), QStringLiteral("<absent>"));
    // The Job status left at its default goes out as "0".
    QCOMPARE(attribute(*sent, "overridestatus"), QStringLiteral("0"));
    sent->Release();

    // The byte form equals the job the panel holds.
    QByteArray expected;
    // The sent job carries parent -1, so the panel's job is set the same before marshalling, which
    // allows a byte-for-byte comparison.
    m_view->currentJob()->setParentId(-1);
    marshallJob(expected, m_view->currentJob());
    QCOMPARE(m_session->sent.first().payload, expected);
}

// Each row sets one field by label, and optionally its tick. message is the expected check text,
// or empty when the send must go through.
void SubmissionTest::checksStopTheSend_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("tick");
    QTest::addColumn<QString>("message");
    const QString none;
    QTest::newRow("empty name") << "Job name" << QVariant(QString()) << QVariant() << "Job's name cannot be empty!";
    QTest::newRow("mail ticked, empty") << "Mail address" << QVariant(QString()) << QVariant(true)
                                        << "Please insert an email address/distribution list name in the override mail field!";
    // An unticked override is not checked even when it is empty.
    QTest::newRow("mail unticked, empty") << "Mail address" << QVariant(QString()) << QVariant(false) << none;
    QTest::newRow("timeout ticked -1") << "Chunks timeout" << QVariant(-1) << QVariant(true)
                                       << "Chunks timeout must be 0 or greater!";
    // 0 is the lowest timeout accepted.
    QTest::newRow("timeout ticked 0") << "Chunks timeout" << QVariant(0) << QVariant(true) << none;
    QTest::newRow("timeout unticked -1") << "Chunks timeout" << QVariant(-1) << QVariant(false) << none;
    QTest::newRow("mandatory empty") << "Note" << QVariant(QString()) << QVariant()
                                     << "Submission incomplete, field \"Note\" is mandatory and is actually empty!";
    // An unticked mandatory file field is skipped; ticked and empty, it is reported like any
    // mandatory field.
    QTest::newRow("mandatory file unticked") << "Scene file" << QVariant(QString()) << QVariant(false) << none;
    QTest::newRow("mandatory file ticked, empty") << "Scene file" << QVariant(QString()) << QVariant(true)
                                                  << "Submission incomplete, field \"Scene file\" is mandatory and is actually empty!";
}

// Runs both submit and edit, so a failing check shows up twice and a passing row records two
// requests.
void SubmissionTest::checksStopTheSend()
{
    QFETCH(QString, label);
    QFETCH(QVariant, value);
    QFETCH(QVariant, tick);
    QFETCH(QString, message);
    // NOTE is mandatory, so it is filled unless it is the field under test; otherwise its own
    // check would fire in every row.
    if (label != QLatin1String("Note"))
        m_view->templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("filled"));
    QtVariantProperty *property = field(label);
    QVERIFY(property);
    property->setValue(value);
    // An invalid tick leaves the activator alone, for rows whose field has none.
    if (tick.isValid())
        m_view->propertyManager()->setActivator(property, tick);
    // Lets the field events queued by these edits run before submitting.
    QTest::qWait(0);
    m_view->submit();
    m_view->edit();
    if (message.isEmpty()) {
        QCOMPARE(m_prompts->checks, QStringList());
        QCOMPARE(m_session->sent.size(), 2);
    } else {
        QCOMPARE(m_prompts->checks, (QStringList{message, message}));
        QVERIFY(m_session->sent.isEmpty());
    }
}

// Loads a queued job for template 9, then checks that the form shows it and that edit sends it
// back as request 830.
void SubmissionTest::editSendsTheQueuedJob()
{
    job queued(4711);
    queued.setName("Queued");
    queued.setTemplateID(9);
    queued.setPacketType(1);
    // Sets the attributes under the names the form reads back: NOTE for the template field,
    // pre_job_action and overridestatus for fixed fields.
    queued.setAttributeString(QStringLiteral("NOTE"), QStringLiteral("from queue"), true, false);
    queued.setAttributeString(QStringLiteral("pre_job_action"), QStringLiteral("/bin/x"), true, false);
    queued.setAttributeString(QStringLiteral("overridestatus"), QStringLiteral("2"), true, false);
    // Loading switches the form to the job's template, id 9.
    m_view->loadJob(&queued);
    QCOMPARE(m_view->currentJob()->getTemplateID(), 9);
    QCOMPARE(field(QStringLiteral("Job status"))->value().toInt(), 2);
    QCOMPARE(m_view->templateField(QStringLiteral("NOTE"))->value().toString(), QStringLiteral("from queue"));
    QCOMPARE(m_view->propertyManager()->activator(field(QStringLiteral("Pre-job action"))), QVariant(true));
    // Field events are on again once loading is done.
    QVERIFY(m_view->fieldEventsEnabled());

    m_view->edit();
    QCOMPARE(m_session->sent.size(), 1);
    QCOMPARE(m_session->sent.first().code, 830);
    job *sent = sentJob(0);
    QVERIFY(sent);
    // The queue id 4711 comes from the payload, not from sentJob's starting -1.
    QCOMPARE(sent->getJobId(), 4711);
    QCOMPARE(attribute(*sent, "pre_job_action"), QStringLiteral("/bin/x"));
    sent->Release();
}

// A job without a start time loads "Starts on" unticked with the present
// moment to offer, not 1 Jan 1970; the job built from the form still has none.
void SubmissionTest::startsOnOffersAMomentOfOurTime_data()
{
    QTest::addColumn<qint64>("startsOn");
    QTest::newRow("none") << qint64(0);
    QTest::newRow("set") << qint64(1800000000);
}

// startsOn 0 means no start time; 1800000000 is a set moment in seconds since the epoch.
void SubmissionTest::startsOnOffersAMomentOfOurTime()
{
    QFETCH(qint64, startsOn);
    job queued(4712);
    queued.setName("Queued");
    queued.setTemplateID(9);
    queued.setStartsOn(startsOn);
    // Gives a second of slack: a moment offered during loadJob must fall at or after this.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    m_view->loadJob(&queued);
    QtVariantProperty *starts = field(QStringLiteral("Starts on"));
    // The tick is on only when the job had a start time.
    QCOMPARE(m_view->propertyManager()->activator(starts), QVariant(startsOn != 0));
    if (startsOn != 0)
        QCOMPARE(starts->value().toDateTime().toSecsSinceEpoch(), startsOn);
    else
        QVERIFY2(starts->value().toDateTime() >= before, qPrintable(starts->value().toDateTime().toString()));

    // For the unticked case this must give back 0, not the moment the editor shows.
    m_view->buildJobFromFields();
    QCOMPARE(qint64(m_view->currentJob()->getStartsOn()), startsOn);
}

// START's handler sets END and ticks QUALITY, but its changes wait for the event loop.
void SubmissionTest::fieldEventsChangeOtherFields()
{
    QtVariantProperty *end = m_view->templateField(QStringLiteral("END"));
    QtVariantProperty *quality = m_view->templateField(QStringLiteral("QUALITY"));
    m_view->templateField(QStringLiteral("START"))->setValue(20);
    // Applied after the handler has returned, not during it.
    QCOMPARE(end->value().toInt(), 1);
    // Events stay off from the change until the pending setField calls are applied, at the qWait
    // below.
    QVERIFY(!m_view->fieldEventsEnabled());
    QTest::qWait(0);
    // 20 + 5 = 25. QUALITY receives 2.5 and a tick from kActivationOn, while NOSUCH, which names
    // no field, does not stop the other two.
    QCOMPARE(end->value().toInt(), 25);
    QCOMPARE(quality->value().toDouble(), 2.5);
    QCOMPARE(m_view->propertyManager()->activator(quality), QVariant(true));
    QVERIFY(m_view->fieldEventsEnabled());

    // A fixed field runs no handler.
    field(QStringLiteral("Job name"))->setValue(QStringLiteral("x"));
    QVERIFY(m_view->fieldEventsEnabled());

    // An event queued before a rebuild finds its field by name or not at all.
    m_view->templateField(QStringLiteral("START"))->setValue(30);
    // The rebuild replaces the field objects, yet the queued change to END still lands by name: 30
    // + 5 = 35.
    m_view->rebuild();
    QTest::qWait(0);
    QVERIFY(m_view->fieldEventsEnabled());
    QCOMPARE(m_view->templateField(QStringLiteral("END"))->value().toInt(), 35);
}

// A raising handler is reported once through engineError, with the prefix "Template error: " and
// the Python message, and the value that caused it is kept.
void SubmissionTest::handlerErrorIsShownAndPanelStaysUsable()
{
    m_view->templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("boom"));
    QCOMPARE(m_prompts->engine.size(), 1);
    QVERIFY2(m_prompts->engine.first().startsWith(QStringLiteral("Template error: ")), qPrintable(m_prompts->engine.first()));
    QVERIFY(m_prompts->engine.first().contains(QStringLiteral("handler failed")));
    QCOMPARE(m_view->templateField(QStringLiteral("NOTE"))->value().toString(), QStringLiteral("boom"));
    QVERIFY(m_view->fieldEventsEnabled());
    // Because events stay on after an error, the next change still runs the handler: 3 + 5 = 8.
    m_view->templateField(QStringLiteral("START"))->setValue(3);
    QTest::qWait(0);
    QCOMPARE(m_view->templateField(QStringLiteral("END"))->value().toInt(), 8);
}

ROVANE_TEST_MAIN(SubmissionTest)
#include "tst_submission.moc"
