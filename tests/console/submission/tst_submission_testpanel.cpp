// The template test dialog over a submission panel: the panel follows the
// template under test, its fields make the job the command lines are built
// for, and its header sits above the scrolled form and sizes the labels.
#include <TestProfile.h>
#include "SubmissionTestCase.h"

#include <submission/SubmissionHeaders.h>
#include <submission/SubmissionTestPanel.h>
#include <submission/SubmissionView.h>

#include <QtVariantProperty.h>
#include <rclientlib/RJob.h>
#include <templates/templatesTestDialog.h>

#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QtTest>

namespace {

// After the platform lines: %1 the command line's format over the
// platform code and the field's attribute %2.
const char *const kTemplate = R"(
		self.addSubmissionItem(RTemplateAPI.RTemplateItemString("SCENE", "Scene", "The scene", "a.ma", 0, 0, 0))
		self.addMapping("SCENE", "%2")
	def onBuildCommandLine(self, platform, job, chunk, prefs, instance):
		return "%1" % (platform, job.attributeGetString("%2"))
)";

QString templateText(int uid, const QString &name, const QString &logic, const QStringList &platforms,
                     const QString &command, const QString &attribute)
{
    QString lines;
    for (const QString &platform : platforms)
        lines += QStringLiteral("\t\tself.%1.setEnabledByDefault(1)\n").arg(platform);
    return testTemplateSource(uid, name, logic,
                              lines + QString::fromLatin1(kTemplate).arg(command, attribute));
}

QList<QPair<QString, QString>> templateSources()
{
    return {
        {QStringLiteral("render.py"),
         templateText(21, QStringLiteral("Render"), QStringLiteral("kTemplateMultiframe"),
                      {QStringLiteral("platformWindows"), QStringLiteral("platformLinux")},
                      QStringLiteral("render %d %s"), QStringLiteral("job_file"))},
        {QStringLiteral("shell.py"),
         templateText(22, QStringLiteral("Shell"), QStringLiteral("kTemplateBroadcast"),
                      {QStringLiteral("platformOSX")}, QStringLiteral("sh %d %s"), QStringLiteral("SCENE"))},
    };
}

} // namespace

class SubmissionTestPanelTest : public SubmissionTestCase
{
    Q_OBJECT

public:
    SubmissionTestPanelTest() : SubmissionTestCase(templateSources()) {}

private Q_SLOTS:
    void init();
    void cleanup();
    void fieldsMakeTheTestedJob_data();
    void fieldsMakeTheTestedJob();
    void headerSizesTheLabels();
    void opensAtTheFormsSize();
    void formKeepsItsRoomWhenCommandLinesComeIn();

private:
    SubmissionTestPanel *m_panel = nullptr;
    templatesTestDialog *m_dialog = nullptr;
};

void SubmissionTestPanelTest::init()
{
    renewDoubles();
    m_panel = new SubmissionTestPanel(*m_session, *m_prompts, SubmissionDefaults());
    m_dialog = new templatesTestDialog(m_templates.manager, nullptr, m_panel);
}

void SubmissionTestPanelTest::cleanup()
{
    delete m_dialog;
}

void SubmissionTestPanelTest::fieldsMakeTheTestedJob_data()
{
    QTest::addColumn<int>("uid");
    QTest::addColumn<int>("logic");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("output");

    QTest::newRow("multiframe, Windows and Linux")
        << 21 << 1 << QStringLiteral("job_file")
        << QStringLiteral("Platform: Windows\nrender 1 shot.ma\n\n\nPlatform: Linux\nrender 2 shot.ma\n\n\n");
    QTest::newRow("broadcast, Mac") << 22 << 4 << QStringLiteral("SCENE")
                                    << QStringLiteral("Platform: Mac\nsh 4 shot.ma\n\n\n");
}

void SubmissionTestPanelTest::fieldsMakeTheTestedJob()
{
    QFETCH(int, uid);
    QFETCH(int, logic);
    QFETCH(QString, attribute);
    QFETCH(QString, output);

    // The other template first: the panel has to follow the one under test.
    m_dialog->showTemplate(uid == 21 ? 22 : 21);
    m_dialog->showTemplate(uid);
    SubmissionView *view = m_panel->view();
    QVERIFY(view);
    QCOMPARE(view->firstId(), -1);
    QCOMPARE(view->secondId(), -1);
    QtVariantProperty *scene = view->templateField(QStringLiteral("SCENE"));
    QVERIFY(scene);
    QCOMPARE(scene->value().toString(), QStringLiteral("a.ma"));
    scene->setValue(QStringLiteral("shot.ma"));

    RClientLib::RJob *built = new RClientLib::RJob;
    m_panel->buildJob(*built);
    QCOMPARE(built->getTemplateID(), uid);
    QCOMPARE(built->getPacketType(), logic);
    QByteArray value;
    QVERIFY(built->attributeGetString(attribute.toUtf8(), value));
    QCOMPARE(value, QByteArray("shot.ma"));
    built->Release();

    m_dialog->findChild<QPushButton *>(QStringLiteral("buildCommandLines"))->click();
    QCOMPARE(m_dialog->output(), output);
    // Trying a template neither checks nor sends anything.
    QCOMPARE(m_session->sent.size(), 0);
    QCOMPARE(m_prompts->shown, QStringList());
}

void SubmissionTestPanelTest::headerSizesTheLabels()
{
    m_dialog->showTemplate(21);
    m_dialog->show();
    auto *headers = qobject_cast<SubmissionHeaders *>(m_panel->headerBar());
    QVERIFY(headers);
    auto *scroll = m_dialog->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QVERIFY(!scroll->isAncestorOf(headers));
    QCOMPARE(headers->parentWidget(), scroll->parentWidget());
    QVERIFY(headers->geometry().bottom() < scroll->geometry().top());

    emit headers->leftResized(170);
    QCOMPARE(m_panel->view()->labelWidth(), 170);
}

// The dialog is built with an empty panel and first shown once a template
// fills it: it opens big enough for the form, as far as the usual bound of
// a scrolled area (36 by 24 text lines) allows.
void SubmissionTestPanelTest::opensAtTheFormsSize()
{
    m_dialog->showTemplate(21);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    auto *scroll = m_dialog->findChild<QScrollArea *>();
    QVERIFY(scroll);
    const int line = scroll->fontMetrics().height();
    const QSize form = m_panel->sizeHint();
    QVERIFY2(scroll->viewport()->width() >= qMin(form.width(), 36 * line) - 4
                 && scroll->viewport()->height() >= qMin(form.height(), 24 * line) - 4,
             qPrintable(QStringLiteral("dialog %1x%2, form %3x%4")
                            .arg(m_dialog->width())
                            .arg(m_dialog->height())
                            .arg(form.width())
                            .arg(form.height())));
}

// The command lines appear under the form: the window grows to hold them and
// the form keeps the rows it showed.
void SubmissionTestPanelTest::formKeepsItsRoomWhenCommandLinesComeIn()
{
    m_dialog->showTemplate(21);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    auto *scroll = m_dialog->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // Short enough that the screen has room for the window to grow.
    const int shortHeight = m_dialog->screen()->availableGeometry().height() / 2;
    m_dialog->resize(m_dialog->width(), shortHeight);
    QWidget *form = scroll->parentWidget();
    QTRY_VERIFY(m_dialog->height() == shortHeight && form->layout()->geometry().height() == form->height()
                && scroll->viewport()->height() > 0);
    const int before = scroll->viewport()->height();
    auto *output = m_dialog->findChild<QTextEdit *>(QStringLiteral("output"));
    QVERIFY(output);
    m_dialog->findChild<QPushButton *>(QStringLiteral("buildCommandLines"))->click();
    QTRY_VERIFY(output->isVisible() && output->height() >= output->minimumHeight());
    QTRY_COMPARE(scroll->viewport()->height(), before);
    // The output shows every platform's command line.
    QCOMPARE(output->height(), output->minimumHeight());
}

ROVANE_TEST_MAIN(SubmissionTestPanelTest)

#include "tst_submission_testpanel.moc"
