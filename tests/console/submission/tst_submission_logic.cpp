// The logic option group of each template kind: what it shows, how it
// follows its switches, what it writes into the job and the checks that
// stop a send; the engine chooser; the local-path question.
#include <TestProfile.h>
#include "SubmissionTestCase.h"

#include <submission/NetworkPath.h>
#include <submission/SubmissionView.h>
#include <submission/selecttemplate.h>

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <jobs/job.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <templates/templatesModel.h>

#include <BuiltInSkinScope.h>
#include <ExtGroupBoxPropertyBrowser.h>
#include <QComboBox>
#include <QScrollArea>
#include <QScopeGuard>
#include <climits>
#include <optional>
#include <QtTest>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;

namespace {

// One template per logic; the multiframe one checks frames and assembles
// movies, the image slicing one lists only output formats.
const char *const kLogicTemplate = R"(
		self.multiframe.setEnableFrameCheck(1)
		self.multiframe.setEnableMovieAssembler(1)
		self.imageSlicing.addOutputFileFormat("Png", "png")
		self.imageSlicing.addOutputFileFormat("Tga", "tga")
		self.addSubmissionItem(RTemplateAPI.RTemplateItemFile("SCENE", "Scene file", "The scene", "", 0, 0, 1, "*.*"))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemInteger("START", "Start frame", "First", 1, 0, 0, 0))
		self.addSubmissionItem(RTemplateAPI.RTemplateItemInteger("END", "End frame", "Last", 10, 0, 0, 0))
		self.addMapping("START", "start_frame")
		self.addMapping("END", "end_frame")
	def onBuildCommandLine(self, platform, job, chunk, prefs, instance):
		return ""
)";

// Template ids, one for each kind of logic. templateSources names each template "Logic <id>".
enum { Multiframe = 21, Slicing = 22, Single = 23, Broadcast = 24 };

// Gives "<absent>" when the job has no such attribute, so a missing value can be told apart from
// an empty one.
QString attribute(const job &j, const char *name)
{
    QString value;
    return j.attributeString(QLatin1String(name), value) ? value : QStringLiteral("<absent>");
}

// The labels of the group's fields, in order. A null group, such as a logic group not shown, gives
// an empty list.
QStringList childLabels(QtProperty *group)
{
    QStringList labels;
    if (group)
        for (QtProperty *child : group->subProperties())
            labels.append(child->propertyName());
    return labels;
}

// Four script files, "Logic 21.py" to "Logic 24.py". They share the body kLogicTemplate and differ
// only in their id, name and kind.
QList<QPair<QString, QString>> templateSources()
{
    const QList<QPair<int, const char *>> kinds = {{Multiframe, "kTemplateMultiframe"},
                                                   {Slicing, "kTemplateImageSlicing"},
                                                   {Single, "kTemplateSingleHost"},
                                                   {Broadcast, "kTemplateBroadcast"}};
    QList<QPair<QString, QString>> sources;
    for (const auto &kind : kinds) {
        const QString name = QStringLiteral("Logic %1").arg(kind.first);
        sources.append({name + QStringLiteral(".py"),
                        testTemplateSource(kind.first, name, QLatin1String(kind.second),
                                           QString::fromLatin1(kLogicTemplate))});
    }
    return sources;
}

} // namespace

class SubmissionLogicTest : public SubmissionTestCase
{
    Q_OBJECT

public:
    SubmissionLogicTest() : SubmissionTestCase(templateSources()) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void groupOfEachLogic_data();
    void groupOfEachLogic();
    void logicLabelsShowWholeInEverySkin_data();
    void logicLabelsShowWholeInEverySkin();
    void frameCheckFollowsItsSwitch();
    void jobOfAnotherLogicLoads_data();
    void jobOfAnotherLogicLoads();
    void jobLoadsWhateverTheFormHeld_data();
    void jobLoadsWhateverTheFormHeld();
    void movieAssemblerWriting();
    void imageSlicingRatioAndFormats();
    void logicChecksStopTheSend_data();
    void logicChecksStopTheSend();
    void localPathAsks();
    void networkFileSystems_data();
    void networkFileSystems();
    void engineChooser();
    void slicingDefaultPassesItsCheck_data();
    void slicingDefaultPassesItsCheck();
    void numberPastAnIntegerLoads_data();
    void numberPastAnIntegerLoads();

private:
    void choose(int templateId);
    // Returns null when the field is not shown, which the frame-check test relies on after the
    // group closes.
    QtVariantProperty *logic(const char *label) const { return m_view->logicField(QLatin1String(label)); }
    // Builds the job from the fields as a submission does, without sending.
    const job &built();

    // Made in init and deleted in cleanup. slicingDefaultPassesItsCheck replaces it with a view of
    // its own defaults.
    SubmissionView *m_view = nullptr;
};

void SubmissionLogicTest::init()
{
    renewDoubles();
    SubmissionDefaults defaults;
    // A fresh view shows the multiframe template, which movieAssemblerWriting relies on without
    // choosing one.
    defaults.defaultEngine = Multiframe;
    m_view = new SubmissionView(-1, -1, m_templates.manager, m_templates.model, *m_session, *m_prompts, defaults);
}

void SubmissionLogicTest::cleanup()
{
    delete m_view;
}

void SubmissionLogicTest::choose(int templateId)
{
    // The Engine field holds an index into templateIds(), which lists ids as strings. A failing
    // QCOMPARE here returns from choose only, but the failure still counts for the test function.
    m_view->fieldByLabel(QStringLiteral("Engine"))->setValue(m_view->templateIds().indexOf(QString::number(templateId)));
    QCOMPARE(m_view->currentJob()->getTemplateID(), templateId);
}

const job &SubmissionLogicTest::built()
{
    // The reference is to the view's own job, so a later load or build changes what it shows.
    m_view->buildJobFromFields();
    return *m_view->currentJob();
}

void SubmissionLogicTest::groupOfEachLogic_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("fields");
    // Each row gives the group's title and its field labels in the order they are shown.
    QTest::newRow("multiframe") << int(Multiframe) << "Multiframe options"
                                << QStringList{"Packet size", "Maximum instances", "Check for missing frames",
                                               "Build movie from files sequence", "Frames path mask"};
    QTest::newRow("image slicing") << int(Slicing) << "Image slicing options"
                                   << QStringList{"Frame number", "Number of slices", "Image format", "Image width",
                                                  "Image height", "Aspect ratio", "Antialias overlap", "Remove slices",
                                                  "Skip assembler", "Maximum instances"};
    QTest::newRow("single host") << int(Single) << "Single host options" << QStringList{"Delegated host"};
    QTest::newRow("broadcast") << int(Broadcast) << "Broadcast options" << QStringList{"Packet type"};
}

void SubmissionLogicTest::groupOfEachLogic()
{
    QFETCH(int, templateId);
    QFETCH(QString, group);
    QFETCH(QStringList, fields);
    choose(templateId);
    // Directly under General, above the template's own group.
    QCOMPARE(m_view->properties().at(1)->propertyName(), group);
    QCOMPARE(childLabels(m_view->logicGroup()), fields);
    // On a fresh choice neither sub-group is present, even for the multiframe script that enables
    // frame check and movie assembly.
    QVERIFY(!m_view->frameCheckGroup());
    QVERIFY(!m_view->movieAssemblerGroup());
}

void SubmissionLogicTest::logicLabelsShowWholeInEverySkin_data()
{
    QTest::addColumn<QString>("skin");
    // The skin the panel was opened in, before the user chose the one tested.
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("templateId");
    // The rows "after Flat dark" open the panel in that skin first; that skin gets no such row of
    // its own.
    const QString narrowest = QStringLiteral("Flat dark");
    for (const QString &name : BuiltInSkinScope::names()) {
        for (int templateId : {int(Slicing), int(Multiframe)}) {
            QTest::addRow("%s, template %d", qPrintable(name), templateId) << name << QString() << templateId;
            if (name != narrowest)
                QTest::addRow("%s after %s, template %d", qPrintable(name), qPrintable(narrowest), templateId)
                    << name << narrowest << templateId;
        }
    }
}

// The logic group's labels are the panel's own short names ("Number of
// slices", "Maximum instances"): every skin's font shows them whole, also
// after a change from a skin of narrower letters.
void SubmissionLogicTest::logicLabelsShowWholeInEverySkin()
{
    QFETCH(QString, skin);
    QFETCH(QString, previous);
    QFETCH(int, templateId);
    // When set, it is built before the view is shown. The tested skin is applied only after the
    // choice, so it changes a panel that is already laid out.
    std::optional<BuiltInSkinScope> previousScope;
    if (!previous.isEmpty())
        previousScope.emplace(previous);
    QScrollArea area;
    area.setWidgetResizable(true);
    // The scroll area reparents the view; takeWidget gives it back before the area is destroyed,
    // so only cleanup deletes it.
    area.setWidget(m_view);
    // The view stays the test's to delete.
    const auto giveBack = qScopeGuard([&area] { area.takeWidget(); });
    area.resize(520, 700);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    choose(templateId);
    const BuiltInSkinScope scope(skin);
    const QStringList names = childLabels(m_view->logicGroup());
    QVERIFY(!names.isEmpty());
    QStringList cut;
    QStringList found;
    // Clears cut and found on each poll. It measures each visible ElideQLabel whose text is a
    // logic label and counts it as cut if its text is wider than its contents. It succeeds only
    // when none is cut and every label has been found.
    const auto allWhole = [&] {
            cut.clear();
            found.clear();
            for (QLabel *label : m_view->findChildren<ElideQLabel *>()) {
                if (!names.contains(label->text()) || !label->isVisible())
                    continue;
                found.append(label->text());
                if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                    cut.append(QStringLiteral("%1 (%2 > %3)")
                                   .arg(label->text())
                                   .arg(label->fontMetrics().horizontalAdvance(label->text()))
                                   .arg(label->contentsRect().width()));
            }
            return cut.isEmpty() && found.size() >= names.size();
    };
    // Polls so that the layout can settle after the skin changes.
    const bool whole = QTest::qWaitFor(allWhole, TestWaits::ConditionMs);
    QVERIFY2(whole && cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    QCOMPARE(found.size(), names.size());
}

void SubmissionLogicTest::frameCheckFollowsItsSwitch()
{
    // A multiframe job with frame checking set to "Chunk" and four frame-check attributes. Loading
    // it turns the check on and shows the group.
    job source(-1);
    source.setTemplateID(Multiframe);
    source.setPacketSize(6);
    source.setAttributeString(QStringLiteral("frame_check"), QStringLiteral("Chunk"), false, false);
    source.setAttributeString(QStringLiteral("recursion"), QStringLiteral("3"), true, false);
    source.setAttributeString(QStringLiteral("check_file"), QStringLiteral("Size limits"), true, false);
    source.setAttributeString(QStringLiteral("file_low"), QStringLiteral("100"), true, false);
    source.setAttributeString(QStringLiteral("file_high"), QStringLiteral("900"), true, false);
    m_view->loadJob(&source);

    QVERIFY(m_view->frameCheckGroup());
    // The frame-check group comes right after the logic group.
    QCOMPARE(m_view->properties().at(2), m_view->frameCheckGroup());
    QCOMPARE(logic("Packet size")->value().toInt(), 6);
    QCOMPARE(logic("Recursion depth")->value().toInt(), 3);
    // The stored "Size limits" shows as choice 2 of "File check".
    QCOMPARE(logic("File check")->value().toInt(), 2);
    QCOMPARE(logic("High limit")->value().toInt(), 900);
    QCOMPARE(attribute(built(), "frame_check"), QStringLiteral("Chunk"));
    QCOMPARE(attribute(*m_view->currentJob(), "file_low"), QStringLiteral("100"));

    // Turning the check off removes its group and fields. The built job then has an empty
    // frame_check and none of the four attributes.
    logic("Check for missing frames")->setValue(0);
    QVERIFY(!m_view->frameCheckGroup());
    QVERIFY(!logic("Recursion depth"));
    const job &written = built();
    QCOMPARE(attribute(written, "frame_check"), QString());
    for (const char *gone : {"recursion", "check_file", "file_low", "file_high"})
        QCOMPARE(attribute(written, gone), QStringLiteral("<absent>"));
    // Opening it again shows the job's values once more.
    logic("Check for missing frames")->setValue(1);
    QVERIFY(m_view->frameCheckGroup());
}

void SubmissionLogicTest::jobOfAnotherLogicLoads_data()
{
    QTest::addColumn<int>("shown");
    QTest::newRow("from single host") << int(Single);
    QTest::newRow("from broadcast") << int(Broadcast);
    QTest::newRow("from image slicing") << int(Slicing);
}

// A job picked in the queue while the panel shows another kind of template:
// its own options are built before its values are loaded into them.
void SubmissionLogicTest::jobOfAnotherLogicLoads()
{
    QFETCH(int, shown);
    choose(shown);
    // A multiframe job loaded while another kind is shown. Its packet size of 7 and maximum nodes
    // of 3 must reach multiframe fields that did not exist before the load.
    job source(-1);
    source.setTemplateID(Multiframe);
    source.setPacketSize(7);
    source.setMaximumNodes(3);
    m_view->loadJob(&source);
    QVERIFY(logic("Packet size"));
    QCOMPARE(logic("Packet size")->value().toInt(), 7);
    QCOMPARE(logic("Maximum instances")->value().toInt(), 3);
    QCOMPARE(built().getTemplateID(), int(Multiframe));
}

void SubmissionLogicTest::jobLoadsWhateverTheFormHeld_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QString>("field");
    QTest::newRow("multiframe form, slicing job") << int(Multiframe) << int(Slicing) << "Frame number";
    QTest::newRow("slicing form, multiframe job") << int(Slicing) << int(Multiframe) << "Packet size";
    QTest::newRow("single host form, broadcast job") << int(Single) << int(Broadcast) << "Packet type";
    QTest::newRow("broadcast form, single host job") << int(Broadcast) << int(Single) << "Delegated host";
}

// The panel's job already names the loaded job's template while the form
// still shows the options of another one: the form follows the job, and no
// value goes into a field the form lacks.
void SubmissionLogicTest::jobLoadsWhateverTheFormHeld()
{
    QFETCH(int, shown);
    QFETCH(int, templateId);
    QFETCH(QString, field);
    choose(shown);
    // The view's job now names the loaded template while the form still has the fields of the one
    // chosen.
    m_view->currentJob()->setTemplateID(templateId);
    job source(-1);
    source.setTemplateID(templateId);
    source.setPacketSize(5);
    m_view->loadJob(&source);
    // The loaded template's logic fields exist after the load.
    QVERIFY(m_view->logicField(field));
    QCOMPARE(built().getTemplateID(), templateId);
}

void SubmissionLogicTest::movieAssemblerWriting()
{
    // A fresh multiframe job writes movie_assembler as "0" and no output file.
    QCOMPARE(attribute(built(), "movie_assembler"), QStringLiteral("0"));
    QCOMPARE(attribute(*m_view->currentJob(), "movie_assembler_output"), QStringLiteral("<absent>"));

    logic("Build movie from files sequence")->setValue(true);
    QVERIFY(m_view->movieAssemblerGroup());
    // The defaults shown once the assembler is on: 60 frames a second and template "48".
    QCOMPARE(logic("Frame rate")->value().toDouble(), 60.0);
    QCOMPARE(logic("FFMpeg template ID")->value().toString(), QStringLiteral("48"));
    logic("Output filename")->setValue(QStringLiteral("/out/movie.mov"));
    logic("Frame rate")->setValue(23.976);
    // A template id that is not a number is written as "0".
    logic("FFMpeg template ID")->setValue(QStringLiteral("not a number"));
    QCOMPARE(attribute(built(), "movie_assembler_framerate"), QStringLiteral("23.976"));
    QCOMPARE(attribute(*m_view->currentJob(), "movie_assembler_template"), QStringLiteral("0"));
    // It starts as true, so the later read can only give false if the attribute was written as
    // false.
    bool paused = true;
    // No schedule-paused attribute is written until that field is set.
    QVERIFY(!m_view->currentJob()->attributeGetBool("movie_assembler_schedule_paused", paused));

    // A frame rate of 0 is written as "60".
    logic("Frame rate")->setValue(0.0);
    logic("Schedule paused")->setValue(2);
    QCOMPARE(attribute(built(), "movie_assembler_framerate"), QStringLiteral("60"));
    QVERIFY(m_view->currentJob()->attributeGetBool("movie_assembler_schedule_paused", paused));
    QCOMPARE(paused, false);
}

void SubmissionLogicTest::imageSlicingRatioAndFormats()
{
    choose(Slicing);
    logic("Image width")->setValue(1920);
    logic("Image height")->setValue(1080);
    // The ratio is computed in float, so it matches 1920f/1080f (about 1.7778), not the exact
    // double quotient.
    QCOMPARE(logic("Aspect ratio")->value().toDouble(), double(1920.0f / 1080.0f));
    // Index 1 is the second format the script lists, so "tga" is written.
    logic("Image format")->setValue(1);
    // For image slicing, the number of slices is written as the packet size.
    logic("Number of slices")->setValue(8);
    const job &written = built();
    QCOMPARE(written.getPacketSize(), 8);
    QCOMPARE(written.getPacketType(), int(RTemplate::ImageSlicing));
    QCOMPARE(attribute(written, "destination_file_format"), QStringLiteral("tga"));
    QCOMPARE(attribute(written, "source_file_format"), QStringLiteral("0"));
    QCOMPARE(attribute(written, "x_res"), QStringLiteral("1920"));

    // A stored format no longer listed shows the first one.
    job source(-1);
    // A copy of the built job whose format is replaced by "exr", which the script does not list.
    source.copyFromJob(written, true, true);
    source.setAttributeString(QStringLiteral("destination_file_format"), QStringLiteral("exr"), true, false);
    m_view->loadJob(&source);
    QCOMPARE(logic("Image format")->value().toInt(), 0);
}

void SubmissionLogicTest::logicChecksStopTheSend_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    // A label is either a logic field's label or a template item's key, as with START.
    QTest::newRow("start after end") << int(Multiframe) << "START" << QVariant(20)
                                     << "Please specify an ending frame greater than the starting one!";
    QTest::newRow("slices 1") << int(Slicing) << "Number of slices" << QVariant(1) << "Images slices must be 2 or greater!";
    QTest::newRow("height 16") << int(Slicing) << "Image height" << QVariant(16)
                               << "Vertical and horizontal resolutions must be greater than 32!";
    // A height of 32 passes while 16 is refused, so 32 is the lowest value accepted.
    QTest::newRow("height 32") << int(Slicing) << "Image height" << QVariant(32) << QString();
    QTest::newRow("overlap -1") << int(Slicing) << "Antialias overlap" << QVariant(-1)
                                << "Antialiasing overlap must be greater or equal to zero!";
    QTest::newRow("no host") << int(Single) << "Delegated host" << QVariant(QString())
                             << "Please specify a target host IP address or instance name!";
    // A broadcast job has no such check: any packet type sends.
    QTest::newRow("broadcast") << int(Broadcast) << "Packet type" << QVariant(1) << QString();
}

void SubmissionLogicTest::logicChecksStopTheSend()
{
    QFETCH(int, templateId);
    QFETCH(QString, label);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    choose(templateId);
    QtVariantProperty *field = m_view->logicField(label);
    // Template fields are found by their key when no logic field has that label.
    if (!field)
        field = m_view->templateField(label);
    QVERIFY(field);
    field->setValue(value);
    // Lets pending events from the value change run before the submit.
    QTest::qWait(0);
    m_view->submit();
    // An empty message means nothing is shown and one job is sent; otherwise exactly that message
    // is shown and nothing is sent.
    if (message.isEmpty()) {
        QCOMPARE(m_prompts->shown, QStringList());
        QCOMPARE(m_session->sent.size(), 1);
    } else {
        QCOMPARE(m_prompts->shown, QStringList{message});
        QVERIFY(m_session->sent.isEmpty());
    }
}

void SubmissionLogicTest::localPathAsks()
{
    // A path under the temporary folder, which the question quotes whole.
    const QString local = QDir::tempPath() + QStringLiteral("/scene.ma");
    m_view->templateField(QStringLiteral("SCENE"))->setValue(local);
    // Answering no stops the send; answering yes lets the next submit go out.
    m_prompts->yes = false;
    m_view->submit();
    QCOMPARE(m_prompts->questions,
             QStringList{QStringLiteral("The path %1 is not referencing a network shared resource. Your render could "
                                        "fail!\nDo you want to continue?")
                             .arg(local)});
    QVERIFY(m_session->sent.isEmpty());
    m_prompts->yes = true;
    m_view->submit();
    QCOMPARE(m_session->sent.size(), 1);
    // A path of another machine's share passes without a question.
    m_prompts->questions.clear();
    // A UNC share path.
    m_view->templateField(QStringLiteral("SCENE"))->setValue(QStringLiteral("\\\\server\\share\\scene.ma"));
    m_view->submit();
    QCOMPARE(m_prompts->questions, QStringList());
    QCOMPARE(m_session->sent.size(), 2);
}

void SubmissionLogicTest::networkFileSystems_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("network");
    QTest::newRow("nfs4") << QByteArray("nfs4") << true;
    QTest::newRow("cifs") << QByteArray("cifs") << true;
    QTest::newRow("smb3") << QByteArray("smb3") << true;
    QTest::newRow("sshfs") << QByteArray("fuse.sshfs") << true;
    QTest::newRow("ext4") << QByteArray("ext4") << false;
    QTest::newRow("tmpfs") << QByteArray("tmpfs") << false;
    QTest::newRow("overlay") << QByteArray("overlay") << false;
}

void SubmissionLogicTest::networkFileSystems()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, network);
    // Decided by the file system type name alone: nfs4, cifs, smb3 and fuse.sshfs count as
    // network, while ext4, tmpfs and overlay do not.
    QCOMPARE(NetworkPath::isNetworkFileSystemType(type), network);
    // A relative path is never taken to be on a network file system.
    QVERIFY(!NetworkPath::isOnNetworkFileSystem(QStringLiteral("relative/scene.ma")));
}

void SubmissionLogicTest::slicingDefaultPassesItsCheck_data()
{
    QTest::addColumn<int>("packetSize");
    QTest::addColumn<int>("defaultEngine");
    QTest::addColumn<int>("slices");
    QTest::newRow("new slicing job, one frame a chunk") << 1 << int(Slicing) << 4;
    QTest::newRow("switched from multiframe, one frame a chunk") << 1 << int(Multiframe) << 4;
    QTest::newRow("preferred size kept") << 6 << int(Multiframe) << 6;
}

// The number of slices a new image slicing form offers is one its own check
// accepts, also where the packet size preferred for the other logics is 1.
void SubmissionLogicTest::slicingDefaultPassesItsCheck()
{
    QFETCH(int, packetSize);
    QFETCH(int, defaultEngine);
    QFETCH(int, slices);
    SubmissionDefaults defaults;
    defaults.defaultEngine = defaultEngine;
    defaults.packetSize = packetSize;
    // Replaces the view from init with one made from these defaults; cleanup deletes the new one.
    delete m_view;
    m_view = new SubmissionView(-1, -1, m_templates.manager, m_templates.model, *m_session, *m_prompts, defaults);
    if (defaultEngine != Slicing)
        choose(Slicing);
    // With a preferred packet size of 1, slicing offers 4 slices; a size of 6 is kept as it is.
    QCOMPARE(logic("Number of slices")->value().toInt(), slices);
    QTest::qWait(0);
    m_view->submit();
    QCOMPARE(m_prompts->shown, QStringList());
    QCOMPARE(m_session->sent.size(), 1);
}

void SubmissionLogicTest::engineChooser()
{
    // Preselected by id, sorted by text, the id given back on OK.
    selecttemplate chooser(m_templates.manager, Single);
    // Each of the four templates is listed as "Logic N (N)", sorted by text, so 21 comes first.
    QComboBox *combo = chooser.templatesCombo();
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(0), QStringLiteral("Logic 21 (21)"));
    QCOMPARE(combo->currentText(), QStringLiteral("Logic 23 (23)"));
    QCOMPARE(chooser.selectedTemplateId(), int(Single));
    combo->setCurrentIndex(1);
    QCOMPARE(chooser.selectedTemplateId(), int(Slicing));

    selecttemplate unknown(m_templates.manager, -1);
    // An id no template has selects the first in the sorted list.
    QCOMPARE(unknown.selectedTemplateId(), int(Multiframe));
    // A manager with no templates; the chooser built on it is destroyed at the closing brace,
    // before the manager itself.
    RManager *empty = RManager::allocateClass();
    {
        selecttemplate none(empty, -1);
        QCOMPARE(none.templatesCombo()->count(), 0);
        QCOMPARE(none.selectedTemplateId(), -1);
    }
    RManager::destroyClass(empty);
}

void SubmissionLogicTest::numberPastAnIntegerLoads_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown");
    // Texts outside the int range load as the end of the range they pass. "nan" loads as 0, and
    // "-7.9" loads as -7, its fraction dropped toward zero.
    const QList<QPair<QString, int>> texts = {
        {QStringLiteral("nan"), 0},           {QStringLiteral("inf"), INT_MAX},
        {QStringLiteral("-inf"), INT_MIN},    {QStringLiteral("1e999"), INT_MAX},
        {QStringLiteral("3e9"), INT_MAX},     {QStringLiteral("-3e9"), INT_MIN},
        {QStringLiteral("2147483647.9"), INT_MAX}, {QStringLiteral("-7.9"), -7}};
    for (const int id : {int(Multiframe), int(Slicing)})
        for (const auto &text : texts)
            QTest::addRow("%s, %s", id == Multiframe ? "multiframe" : "slicing", qPrintable(text.first))
                << id << text.first << text.second;
}

// A frame number from the dispatcher that no integer holds ("nan", "inf",
// past the int range) loads as 0 or the end of the range it passes, and
// the rest of the job loads and is written back as it was.
void SubmissionLogicTest::numberPastAnIntegerLoads()
{
    QFETCH(int, templateId);
    QFETCH(QString, text);
    QFETCH(int, shown);
    choose(templateId);
    job source(-1);
    // The source starts from the form's own built job for this template, then has its name and
    // four attributes replaced.
    source.copyFromJob(built(), true, true);
    source.setName("kept");
    // The script maps START to start_frame and END to end_frame, so these fill the START and END
    // fields.
    source.setAttributeString(QStringLiteral("start_frame"), text, true, false);
    source.setAttributeString(QStringLiteral("end_frame"), QStringLiteral("12"), true, false);
    source.setAttributeString(QStringLiteral("x_res"), QStringLiteral("800"), true, false);
    source.setAttributeString(QStringLiteral("memo"), QStringLiteral("a note"), true, false);
    m_view->loadJob(&source);
    // Only the slicing form has "Frame number" and "Image width"; x_res fills the latter.
    if (templateId == Slicing) {
        QCOMPARE(logic("Frame number")->value().toInt(), shown);
        QCOMPARE(logic("Image width")->value().toInt(), 800);
    }
    QCOMPARE(m_view->templateField(QStringLiteral("START"))->value().toInt(), shown);
    QCOMPARE(m_view->templateField(QStringLiteral("END"))->value().toInt(), 12);
    const job &written = built();
    QCOMPARE(written.getName(), QByteArray("kept"));
    QCOMPARE(attribute(written, "end_frame"), QStringLiteral("12"));
    // memo matches no field, yet it is written back as loaded.
    QCOMPARE(attribute(written, "memo"), QStringLiteral("a note"));
}

ROVANE_TEST_MAIN(SubmissionLogicTest)
#include "tst_submission_logic.moc"
