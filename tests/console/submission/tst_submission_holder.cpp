// The submission dock's holder: following a queue view's selection, the
// Edit button in step with the queued job, its workspace status map, job
// files, the header that sizes the label column and the Engine list at the
// panel's widths.
#include "SubmissionTestCase.h"
#include "TestProfile.h"

#include <BuiltInSkinScope.h>

#include <submission/SubmissionHeaders.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewBar.h>
#include <submission/SubmissionViewHolder.h>

#include <QtVariantProperty.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <templates/templatesModel.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QPaintEngine>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// Script body shared by templates 41 and 42. It adds one submission item keyed NOTE, which the
// tests reach through templateField("NOTE"), and its command-line builder returns an empty string.
const char *const kHolderTemplate = R"(
		self.addSubmissionItem(RTemplateAPI.RTemplateItemString("NOTE", "Note", "A note", "", 0, 0, 0))
	def onBuildCommandLine(self, platform, job, chunk, prefs, instance):
		return ""
)";

// Longer than the Engine field is wide in a panel at its narrowest.
const char *const kLongName = "Broadcast shell script 4";

// Keeps the texts a widget paints, as the screen would get them.
class PaintedTexts : public QPaintDevice
{
public:
    // The widget pointer is only stored and then read on every metric query, so the widget must
    // outlive this device.
    explicit PaintedTexts(const QWidget *widget) : m_widget(widget) {}

    // Every painter on this device draws through the one mutable engine, so the texts of
    // successive paints pile up in a single list.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    // Sizes and dots per inch are read from the widget at the moment of each query, so a resize
    // between renders is seen. Any metric not listed below reports 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With the ratio fixed at 1, the scaled ratio is just the scale factor itself, 1 ×
            // devicePixelRatioFScale().
            return int(devicePixelRatioFScale());
        // Dots per inch as the widget's screen has them, so that the fonts
        // come out as there.
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_widget->logicalDpiY();
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        }
        return 0;
    }

private:
    // Accepts every begin and end and drops everything drawn, except text items, whose text it
    // keeps in order.
    class Engine : public QPaintEngine
    {
    public:
        // Declaring every feature keeps QPainter from emulating any of them, so text reaches
        // drawTextItem as text items rather than as drawn paths.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // One entry per text item: a combo box that paints its label once yields exactly one
        // entry.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }

        QStringList texts;
    };

    const QWidget *m_widget;
    mutable Engine m_engine;
};

// Returns a new job on the heap with template 41 (the Holder engine). Folders get job type 1 and
// jobs get type 0. The caller owns the result: the tests either hand it to m_jobs or call
// Release() on it. A parent of -1 puts it at the root.
job *queuedJob(int id, int parent, const QByteArray &name, bool folder = false, bool locked = false)
{
    auto *item = new job(id);
    item->setParentId(parent);
    item->setName(name);
    item->setTemplateID(41);
    item->setJobType(folder ? 1 : 0);
    item->setLocked(locked);
    return item;
}

} // namespace

// Sets up two templates of the broadcast kind with the same body: 41, "Holder engine", and 42,
// whose name is kLongName and so is too long for the Engine field at the narrowest width.
class SubmissionHolderTest : public SubmissionTestCase
{
    Q_OBJECT

public:
    SubmissionHolderTest()
        : SubmissionTestCase({{QStringLiteral("holder.py"),
                               testTemplateSource(41, QStringLiteral("Holder engine"),
                                                  QStringLiteral("kTemplateBroadcast"),
                                                  QString::fromLatin1(kHolderTemplate))},
                              {QStringLiteral("broadcast_4.py"),
                               testTemplateSource(42, QString::fromLatin1(kLongName),
                                                  QStringLiteral("kTemplateBroadcast"),
                                                  QString::fromLatin1(kHolderTemplate))}})
    {
    }

private Q_SLOTS:
    void init();
    void cleanup();
    void followsItsQueueView();
    void statusMapAndChooser();
    void jobFileRoundTrip();
    void liveChangeOfTheLoadedJob_data();
    void liveChangeOfTheLoadedJob();
    void savedJobFileGetsItsExtension_data();
    void savedJobFileGetsItsExtension();
    void headerSetsLabelWidth();
    void engineListShowsWholeNames_data();
    void engineListShowsWholeNames();

private:
    // The text of the form's "Job name" field, which shows which job the form holds: "Untitled"
    // when the panel has started over.
    QString name() const { return m_holder->view()->fieldByLabel(QStringLiteral("Job name"))->value().toString(); }

    // Both are created in init and deleted in cleanup, so each test function and each data row
    // starts with a new model and a new holder.
    jobsBaseModel *m_jobs = nullptr;
    SubmissionViewHolder *m_holder = nullptr;
    // The upper bar reads this list through the lambda set in init. Tests change it and then call
    // reloadCombo to act as if queue views opened or closed.
    QList<QPair<int, QString>> m_views;
};

void SubmissionHolderTest::init()
{
    renewDoubles();
    m_jobs = new jobsBaseModel;
    SubmissionDefaults defaults;
    // A fresh form shows template 41, so the NOTE field exists before any job is loaded.
    defaults.defaultEngine = 41;
    // The 12 turns up again as the last part of the settings key that jobFileRoundTrip checks
    // after a load.
    m_holder = new SubmissionViewHolder(12, 0, m_templates.manager, m_templates.model, m_jobs, *m_session, *m_prompts, defaults);
    m_views = {{5, QStringLiteral("Queue A")}, {6, QStringLiteral("Queue B")}};
    // The lambda captures this and reads m_views on each reload, so later changes to the list show
    // only after reloadCombo.
    m_holder->upperBar()->setQueueViews([this] { return m_views; });
    // Fills the view chooser with Queue A (5) and Queue B (6).
    m_holder->upperBar()->reloadCombo();
}

void SubmissionHolderTest::cleanup()
{
    delete m_holder;
    delete m_jobs;
}

void SubmissionHolderTest::followsItsQueueView()
{
    QPushButton *edit = m_holder->editButton();
    // No job is loaded yet, so there is nothing to edit.
    QVERIFY(!edit->isEnabled());
    // "select" set to "1" turns following on, and "view" set to "6" picks Queue B. From here on,
    // only selections reported for view 6 load anything.
    m_holder->restoreStatusMap({{QStringLiteral("select"), QStringLiteral("1")}, {QStringLiteral("view"), QStringLiteral("6")}});

    // A folder 40 at the root, with job 7 and locked job 8 inside it. None of them goes into
    // m_jobs, so all three are released at the end.
    job *folder = queuedJob(40, -1, "folder", true);
    job *shot = queuedJob(7, 40, "shot 7");
    job *locked = queuedJob(8, 40, "locked", false, true);
    // Another view's selection changes nothing.
    m_holder->jobSelectionChanged(5, {shot});
    QCOMPARE(m_holder->loadedJobId(), -1);
    // A folder only becomes the target.
    m_holder->jobSelectionChanged(6, {folder});
    QCOMPARE(m_holder->targetFolderId(), 40);
    QCOMPARE(name(), QStringLiteral("Untitled"));
    QVERIFY(!edit->isEnabled());
    // A job and a folder selected together: the job is loaded, and the folder stays where new jobs
    // go.
    m_holder->jobSelectionChanged(6, {shot, folder});
    QCOMPARE(m_holder->loadedJobId(), 7);
    QCOMPARE(m_holder->targetFolderId(), 40);
    QCOMPARE(name(), QStringLiteral("shot 7"));
    QVERIFY(edit->isEnabled());
    // A locked job is shown but not editable; nothing selected: the root.
    m_holder->jobSelectionChanged(6, {locked});
    QCOMPARE(name(), QStringLiteral("locked"));
    QVERIFY(!edit->isEnabled());
    // Unlocked in the queue: Edit comes on, the untouched form follows.
    QVERIFY(m_jobs->addJob(queuedJob(8, -1, "unlocked in the queue")));
    m_holder->jobUpdated(8);
    QVERIFY(edit->isEnabled());
    QCOMPARE(name(), QStringLiteral("unlocked in the queue"));
    m_holder->jobSelectionChanged(6, {});
    QCOMPARE(m_holder->targetFolderId(), -1);

    // Unchecking the box stops the following.
    m_holder->upperBar()->followBox()->setChecked(false);
    m_holder->jobSelectionChanged(6, {shot});
    // Still job 8, because with the box unchecked the selection of job 7 is ignored.
    QCOMPARE(m_holder->loadedJobId(), 8);
    m_holder->upperBar()->followBox()->setChecked(true);
    // With following on again, job 7 is loaded, ready for the removal checks.
    m_holder->jobSelectionChanged(6, {shot});

    // Removing the folder only sends new jobs to the root; removing the
    // loaded job starts the panel over.
    m_holder->jobRemoved(40);
    QCOMPARE(m_holder->targetFolderId(), -1);
    QCOMPARE(m_holder->loadedJobId(), 7);
    m_holder->jobRemoved(7);
    QCOMPARE(m_holder->loadedJobId(), -1);
    QCOMPARE(name(), QStringLiteral("Untitled"));
    QVERIFY(!edit->isEnabled());
    // Job 8 made for addJob is not among these three.
    for (job *item : {folder, shot, locked})
        item->Release();
}

void SubmissionHolderTest::statusMapAndChooser()
{
    // "select" "0" leaves following off, and "view" "6" picks Queue B. saveStatusMap writes back
    // exactly these two keys and values.
    QMap<QString, QString> map{{QStringLiteral("select"), QStringLiteral("0")}, {QStringLiteral("view"), QStringLiteral("6")}};
    m_holder->restoreStatusMap(map);
    QVERIFY(!m_holder->upperBar()->following());
    QCOMPARE(m_holder->upperBar()->currentViewId(), 6);
    QMap<QString, QString> saved;
    m_holder->saveStatusMap(&saved);
    QCOMPARE(saved, map);

    // The followed view closes: the first remaining one is chosen and the
    // ids are forgotten; with none left the box is off and disabled.
    m_holder->upperBar()->followBox()->setChecked(true);
    // Job 9 sits in folder 3, which no view shows. It is loaded because the box was just checked
    // and view 6 is current.
    job *shot = queuedJob(9, 3, "shot 9");
    m_holder->jobSelectionChanged(6, {shot});
    QCOMPARE(m_holder->loadedJobId(), 9);
    // Queue B goes away. After reloading, the holder is on Queue A, and the job and target it took
    // from view 6 are dropped.
    m_views = {{5, QStringLiteral("Queue A")}};
    m_holder->upperBar()->reloadCombo();
    QCOMPARE(m_holder->upperBar()->currentViewId(), 5);
    QCOMPARE(m_holder->loadedJobId(), -1);
    QCOMPARE(m_holder->targetFolderId(), -1);
    // With no views left, the follow box and the chooser are both disabled.
    m_views.clear();
    m_holder->upperBar()->reloadCombo();
    QVERIFY(!m_holder->upperBar()->following());
    QVERIFY(!m_holder->upperBar()->followBox()->isEnabled());
    QVERIFY(!m_holder->upperBar()->viewChooser()->isEnabled());
    shot->Release();
}

void SubmissionHolderTest::jobFileRoundTrip()
{
    // The folder and everything written into it are removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.jxl"));
    QString offered;
    // Stands in for the file dialog on both save and load. It records the folder offered and
    // always answers with path, ignoring its first two arguments.
    m_holder->setFileChooser([&](bool, QWidget *, const QString &folder) {
        offered = folder;
        return path;
    });
    // A name with a non-ASCII letter checks that the text comes back unchanged through the file.
    m_holder->view()->fieldByLabel(QStringLiteral("Job name"))->setValue(QStringLiteral("Saved shot ü"));
    m_holder->view()->templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("kept"));
    QTest::mouseClick(m_holder->bottomBar()->saveButton(), Qt::LeftButton);
    QVERIFY(QFile::exists(path));

    m_holder->view()->fieldByLabel(QStringLiteral("Job name"))->setValue(QStringLiteral("changed"));
    m_holder->view()->templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("changed"));
    // Loading replaces both changed values with the saved ones.
    QTest::mouseClick(m_holder->bottomBar()->loadButton(), Qt::LeftButton);
    QCOMPARE(name(), QStringLiteral("Saved shot ü"));
    QCOMPARE(m_holder->view()->templateField(QStringLiteral("NOTE"))->value().toString(), QStringLiteral("kept"));
    // The folder is remembered per panel.
    QCOMPARE(offered, dir.path());
    // Read through a QSettings with no arguments, that is, under the organisation and application
    // names set in main.
    QCOMPARE(QSettings().value(QStringLiteral("fileSelectorsCaches/Submission/Load/0/12")).toString(), dir.path());

    // Replaces the file with XML whose elements are opened but never closed, so reading it fails.
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<Rovane version=\"8.0\"><Job>");
    broken.close();
    // loadJob asks the same chooser, which still answers with path.
    m_holder->loadJob();
    QCOMPARE(m_prompts->shown.size(), 1);
    // A file that cannot be read is a warning, not a failed check.
    QCOMPARE(m_prompts->files, m_prompts->shown);
    QVERIFY(m_prompts->shown.first().startsWith(QStringLiteral("Cannot read file %1:\n").arg(path)));
    // One full stop, though the reader's text ends with its own.
    QVERIFY2(m_prompts->shown.first().endsWith(QLatin1Char('.')) && !m_prompts->shown.first().endsWith(QLatin1String("..")),
             qPrintable(m_prompts->shown.first()));
    // A failed load leaves the form as it was.
    QCOMPARE(name(), QStringLiteral("Saved shot ü"));

    // A file that cannot be written: a warning naming it, and nothing else.
    const QString unwritable = dir.filePath(QStringLiteral("missing/shot.jxl"));
    m_holder->setFileChooser([&](bool, QWidget *, const QString &) { return unwritable; });
    m_holder->saveJob();
    // Two file warnings now, the read and then the write, and the same two are all that was shown.
    QCOMPARE(m_prompts->files.size(), 2);
    QCOMPARE(m_prompts->files, m_prompts->shown);
    QVERIFY2(m_prompts->files.last().startsWith(QStringLiteral("Cannot write file %1:\n").arg(unwritable)),
             qPrintable(m_prompts->files.last()));
}

void SubmissionHolderTest::liveChangeOfTheLoadedJob_data()
{
    // userEdits: NOTE is typed in before the change arrives. overwrite: the answer if Edit asks.
    // shownPriority: the priority field after the change. sentPriority: the priority in the job
    // sent, where 0 means nothing is sent.
    QTest::addColumn<bool>("userEdits");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("shownPriority");
    QTest::addColumn<int>("sentPriority");
    QTest::newRow("form untouched: it follows") << false << true << 90 << 90;
    QTest::newRow("form edited: asked, overwrite") << true << true << 35 << 35;
    // Answering no keeps the queue's value, so Edit sends nothing.
    QTest::newRow("form edited: asked, kept") << true << false << 35 << 0;
}

// The loaded job changes at the dispatcher (its priority set from the
// queue): an untouched panel shows the new values and Edit sends them; an
// edited one keeps the user's values and Edit asks before it overwrites the
// change. Progress alone reloads nothing.
void SubmissionHolderTest::liveChangeOfTheLoadedJob()
{
    QFETCH(bool, userEdits);
    QFETCH(bool, overwrite);
    QFETCH(int, shownPriority);
    QFETCH(int, sentPriority);
    // The same property is read again after the reloads, so a reload must change its value and not
    // replace it.
    QtVariantProperty *priority = m_holder->view()->fieldByLabel(QStringLiteral("Job priority"));
    job *queued = queuedJob(7, -1, "shot 7");
    queued->setPriority(35);
    QVERIFY(m_jobs->addJob(queued));
    // This loads job 7 from view 5, the first of m_views, with no status map restored.
    m_holder->jobSelectionChanged(5, {queued});
    QCOMPARE(priority->value().toInt(), 35);
    if (userEdits)
        m_holder->view()->templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("typed"));

    // Only the progress differs from the loaded job, so no reload follows, even for an untouched
    // form.
    job *running = queuedJob(7, -1, "shot 7");
    running->setPriority(35);
    running->setProgress(50);
    QVERIFY(m_jobs->updateJob(running));
    m_holder->jobUpdated(7);
    // The priority is raised to 90. An untouched form shows 90; an edited form keeps 35.
    job *raised = queuedJob(7, -1, "shot 7");
    raised->setPriority(90);
    QVERIFY(m_jobs->updateJob(raised));
    m_holder->jobUpdated(7);
    QCOMPARE(priority->value().toInt(), shownPriority);
    QCOMPARE(m_holder->view()->templateField(QStringLiteral("NOTE"))->value().toString(),
             userEdits ? QStringLiteral("typed") : QString());

    // Used only when Edit asks, that is, in the edited rows.
    m_prompts->yes = overwrite;
    QTest::mouseClick(m_holder->editButton(), Qt::LeftButton);
    QCOMPARE(m_prompts->questions.size(), userEdits ? 1 : 0);
    QCOMPARE(m_session->sent.size(), sentPriority ? 1 : 0);
    if (sentPriority) {
        RClientLib::RJob sent;
        // The message body is decoded as a job to check which job went out and with what priority.
        QVERIFY(sent.Unmarshall(m_session->sent.first().payload));
        QCOMPARE(sent.getJobId(), 7);
        QCOMPARE(sent.getPriority(), sentPriority);
    }
}

void SubmissionHolderTest::savedJobFileGetsItsExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // Only a name with no extension gets ".jxl" added; any extension already given is kept.
    QTest::newRow("bare name") << QStringLiteral("job1") << QStringLiteral("job1.jxl");
    QTest::newRow("job file") << QStringLiteral("job1.jxl") << QStringLiteral("job1.jxl");
    QTest::newRow("other extension") << QStringLiteral("job1.xml") << QStringLiteral("job1.xml");
}

void SubmissionHolderTest::savedJobFileGetsItsExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    m_holder->setFileChooser([&](bool, QWidget *, const QString &) { return dir.filePath(chosen); });
    QTest::mouseClick(m_holder->bottomBar()->saveButton(), Qt::LeftButton);
    // Exactly one file is written, under the expected name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

void SubmissionHolderTest::headerSetsLabelWidth()
{
    // The header gets real geometry only once the holder is shown at a size.
    m_holder->resize(600, 400);
    m_holder->show();
    SubmissionHeaders *headers = m_holder->headers();
    QSignalSpy resized(headers, &SubmissionHeaders::leftResized);
    // The move comes before the press so that the press lands on the column divider at x 102.
    QTest::mouseMove(headers, QPoint(102, 5));
    QTest::mousePress(headers, Qt::LeftButton, Qt::NoModifier, QPoint(102, 5));
    // Dragging left to x 99 leaves the width at 100, so the drag stops there.
    QMouseEvent beyond(QEvent::MouseMove, QPoint(99, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(headers, &beyond);
    QCOMPARE(headers->leftWidth(), 100);
    QMouseEvent inside(QEvent::MouseMove, QPoint(250, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(headers, &inside);
    QTest::mouseRelease(headers, Qt::LeftButton, Qt::NoModifier, QPoint(250, 5));
    // A single leftResized comes for the whole drag and release, carrying the width the view then
    // uses for its labels.
    QCOMPARE(resized.size(), 1);
    QCOMPARE(resized.first().first().toInt(), 210);
    QCOMPARE(m_holder->view()->labelWidth(), 210);
}

void SubmissionHolderTest::engineListShowsWholeNames_data()
{
    QTest::addColumn<QString>("skin");
    // The panel's width: 0 for its narrowest, as on an 800x600 screen where
    // the views beside it give way; 400 for its quarter of a 1600 px window.
    QTest::addColumn<int>("width");
    // Two rows for each built-in skin: the narrowest width and 400 px.
    for (const QString &skin : BuiltInSkinScope::names()) {
        QTest::addRow("%s, narrowest", qPrintable(skin)) << skin << 0;
        QTest::addRow("%s, 400 px", qPrintable(skin)) << skin << 400;
    }
}

// However narrow the Engine field, its opened list gives each template name
// the room of its whole text on the screen; the field shows the chosen name
// whole or shortened with an ellipsis, its tool tip telling it whole.
void SubmissionHolderTest::engineListShowsWholeNames()
{
    QFETCH(QString, skin);
    QFETCH(int, width);
    const BuiltInSkinScope scope(skin);
    // A width of 0 gives way to the minimum size hint, so 0 stands for the narrowest the holder
    // allows; 400 also grows to the minimum if that is larger.
    m_holder->resize(qMax(width, m_holder->minimumSizeHint().width()), 560);
    m_holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_holder));
    QComboBox *engine = nullptr;
    // The Engine combo is the one whose items include kLongName; should there be several, the last
    // found is used.
    for (QComboBox *combo : m_holder->view()->findChildren<QComboBox *>())
        if (combo->findText(QString::fromLatin1(kLongName)) >= 0)
            engine = combo;
    QVERIFY(engine);
    engine->showPopup();
    QAbstractItemView *list = engine->view();
    QTRY_VERIFY(list->isVisible());
    const QFontMetrics metrics(list->font());
    // The room around an item's text: the focus frame margin plus one, on each side.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // The part of the screen left to windows; an item past it cannot be seen.
    const QRect screen = list->screen()->availableGeometry();
    QStringList cut;
    for (int row = 0; row < engine->count(); ++row) {
        const QModelIndex index = list->model()->index(row, engine->modelColumn());
        // An item may reach past the list's sides, where nothing shows.
        const QRect place = list->visualRect(index).intersected(list->viewport()->rect());
        // For example, text 180 px wide with margins of 8 needs 188 px; a visible width of 150
        // would count as cut.
        const int needed = metrics.horizontalAdvance(engine->itemText(row)) + margins;
        // The clipped rectangle in screen coordinates, to compare with the available area.
        const QRect shown(list->viewport()->mapToGlobal(place.topLeft()), place.size());
        if (place.width() < needed || !screen.contains(shown))
            cut << QStringLiteral("%1 in %2 px at %3,%4 (%5 needed, the field %6 px)")
                       .arg(engine->itemText(row)).arg(place.width()).arg(shown.x()).arg(shown.y())
                       .arg(needed).arg(engine->width());
    }
    // The popup is closed before the check, so a failing row does not leave it open for the next
    // one.
    engine->hidePopup();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));

    const QString name = QString::fromLatin1(kLongName);
    engine->setCurrentIndex(engine->findText(name));
    // QTRY_COMPARE keeps polling, because the tool tip may only follow the index change after the
    // event loop has run.
    QTRY_COMPARE(engine->toolTip(), name);
    PaintedTexts painted(engine);
    // Records only the texts painted by the closed combo box, where one text is expected: the
    // chosen name as shown.
    engine->render(&painted);
    QStyleOptionComboBox option;
    option.initFrom(engine);
    // The width the style gives the combo's text, without the frame and the arrow.
    const int room =
        engine->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, engine).width();
    const QString shown = painted.texts().value(0);
    const QString told = QStringLiteral("the field %1 px wide shows \"%2\" in %3 px, its text room %4 px")
                             .arg(engine->width()).arg(shown).arg(engine->fontMetrics().horizontalAdvance(shown))
                             .arg(room);
    QVERIFY2(painted.texts().size() == 1, qPrintable(painted.texts().join(QLatin1String(", "))));
    // Logged on every row, so the measurements can be read even when the checks pass.
    qInfo("%s", qPrintable(told));
    // Accepts the whole name, or a prefix of it followed by "…" (U+2026).
    QVERIFY2(shown == name || (shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1))), qPrintable(told));
    QVERIFY2(engine->fontMetrics().horizontalAdvance(shown) <= room, qPrintable(told));
}

int main(int argc, char **argv)
{
    // Settings and every per-user folder in a profile of this run's own.
    TestProfile profile;
    // Declared after the profile, so the application is destroyed before the profile is.
    QApplication app(argc, argv);
    // These two names decide where a QSettings built without arguments reads and writes.
    QCoreApplication::setOrganizationName(QStringLiteral("RovaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_submission_holder"));
    SubmissionHolderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_submission_holder.moc"
