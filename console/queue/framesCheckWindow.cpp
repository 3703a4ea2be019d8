/*
 * Checks a job's output files on disk and queues bad or chosen ranges again as new jobs. start()
 * builds, for each expected file number, the path from the mask, tests it with outcome(), and
 * merges consecutive numbers with one outcome into framesCheckPacket runs that the window owns.
 * fillResults() lists the runs, and each row keeps the index of its run. queueWrong() and
 * queueSelection() confirm with the user, look the job up again, and pass the runs to
 * queuePackets(). queuePackets() first checks that every run's frames are finite and then submits
 * one copied job per run. Each modal step is followed by a check that the window still exists.
 */
#include "framesCheckWindow.h"

#include "FramesCheckPrefs.h"
#include "IconLoader.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "WidgetsEnvironment.h"
#include "framesCheckPacket.h"

#include <DispatcherMessageCodes.h>
#include <core/DispatcherSession.h>
#include <core/ModalSendGuard.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RFrameNumber.h>
#include <rframework/RFileSystem.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace FrameNumber = RClientLib::FrameNumber;

namespace {

// An absent attribute gives the fallback. A present one that is not a number gives toInt's 0, not
// the fallback, so callers clamp the counts themselves.
int intAttribute(const job *item, const char *name, int fallback)
{
    QString text;
    if (!item->attributeString(QLatin1String(name), text))
        return fallback;
    return text.toInt();
}

// A frame attribute's number and the decimals it was written with.
struct GivenFrame
{
    double value = 0;
    int decimals = 0;
};

// An absent attribute gives the fallback with no decimals; a present one is parsed as a double,
// together with the decimals its text was written with.
GivenFrame frameAttribute(const job *item, const char *name, double fallback)
{
    QString text;
    if (!item->attributeString(QLatin1String(name), text))
        return {fallback, 0};
    return {text.toDouble(), FrameNumber::decimalsOf(text)};
}

// The first and last frame of a run as the requeued job carries them. False
// when either is not a finite number: a start or by frame the dispatcher
// gave as "nan" or "inf", or one so large that the run passes the largest
// number.
bool runFrames(const job *item, const framesCheckPacket *packet, QString *first, QString *last)
{
    const GivenFrame startFrame = frameAttribute(item, "start_frame", 1);
    const GivenFrame byFrame = frameAttribute(item, "by_frame", 1);
    // Both counts are forced to at least 1, as start() does when it forms the file numbers, so the
    // step never divides by zero and each file number maps back to the same index k.
    const int number = qMax(1, intAttribute(item, "number_by", 1));
    const int step = qMax(1, intAttribute(item, "step_by", 1));
    // A run's frames are the start plus whole steps of the by-frame: they
    // hold no more decimals than those two were given with.
    const int decimals = qMax(startFrame.decimals, byFrame.decimals);
    bool finite = true;
    // Maps a file number back to its frame: (fileNumber - number) / step * by + start. For
    // example, with number_by 1, step_by 2, start 1 and by 1, file 7 gives (7 - 1) / 2 * 1 + 1 =
    // 4. The qint64 keeps the subtraction from overflowing int.
    const auto frameOf = [&](int fileNumber) {
        const double frame = double(qint64(fileNumber) - number) / double(step) * byFrame.value
                             + startFrame.value;
        // Once either end is not finite the flag stays false, but both texts are still written.
        finite = finite && std::isfinite(frame);
        return FrameNumber::text(FrameNumber::rounded(frame, decimals));
    };
    *first = frameOf(packet->first);
    *last = frameOf(packet->last);
    return finite;
}

} // namespace

// Builds the form into innerDialog by hand. Both queue buttons start disabled until a check fills
// the tree or rows are selected.
framesCheckWindow::framesCheckWindow(job *item, DispatcherSession *session,
                                     const jobsBaseModel *jobs, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_session(session), m_jobs(jobs), m_job(item)
{
    if (innerDialog->objectName().isEmpty())
        innerDialog->setObjectName(QStringLiteral("FramesCheckWindowClass"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *maskRow = new QHBoxLayout;
    maskRow->setSpacing(6);
    auto *label = new QLabel(tr("Frames path mask:"), innerDialog);
    label->setObjectName(QStringLiteral("label"));
    m_framesPrefix = new QLineEdit(innerDialog);
    m_framesPrefix->setObjectName(QStringLiteral("framesPrefix"));
    m_pickFrames = new QPushButton(QStringLiteral("..."), innerDialog);
    m_pickFrames->setObjectName(QStringLiteral("pickFrames"));
    maskRow->addWidget(label);
    maskRow->addWidget(m_framesPrefix);
    maskRow->addWidget(m_pickFrames);
    layout->addLayout(maskRow);

    m_tree = new QTreeWidget(innerDialog);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSortingEnabled(false);
    layout->addWidget(m_tree);

    auto *queueRow = new QHBoxLayout;
    m_queueSelection = new QPushButton(tr("Queue selection"), innerDialog);
    m_queueSelection->setObjectName(QStringLiteral("queueSelection"));
    m_queueWrong = new QPushButton(tr("Queue invalid ranges"), innerDialog);
    m_queueWrong->setObjectName(QStringLiteral("queueWrong"));
    queueRow->addWidget(m_queueSelection);
    queueRow->addWidget(m_queueWrong);
    layout->addLayout(queueRow);
    auto *checkRow = new QHBoxLayout;
    m_configBehaviours = new QPushButton(tr("Configure behaviours"), innerDialog);
    m_configBehaviours->setObjectName(QStringLiteral("configBehaviours"));
    m_startCheck = new QPushButton(tr("Start frames check"), innerDialog);
    m_startCheck->setObjectName(QStringLiteral("startCheck"));
    checkRow->addWidget(m_configBehaviours);
    checkRow->addWidget(m_startCheck);
    layout->addLayout(checkRow);
    innerDialog->resize(410, 268);

    // With a null job, the title and the mask field are left unset and m_jobId stays -1.
    if (item) {
        m_jobId = item->getJobId();
        setWindowTitle(tr("Frames check for job %1(%2)")
                           .arg(QString::fromUtf8(item->getName()))
                           .arg(item->getJobId()));
        QString mask;
        item->attributeString(QStringLiteral("expected_mask"), mask);
        m_framesPrefix->setText(mask);
    }
    m_tree->setHeaderLabels({tr("Frames range"), tr("Average size"), tr("Status")});

    connect(m_pickFrames, &QPushButton::clicked, this, &framesCheckWindow::pickFrames);
    connect(m_configBehaviours, &QPushButton::clicked, this, &framesCheckWindow::configure);
    connect(m_startCheck, &QPushButton::clicked, this, &framesCheckWindow::start);
    connect(m_queueWrong, &QPushButton::clicked, this, &framesCheckWindow::queueWrong);
    connect(m_queueSelection, &QPushButton::clicked, this, &framesCheckWindow::queueSelection);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            &framesCheckWindow::selectionChanged);
    m_queueSelection->setEnabled(false);
    m_queueWrong->setEnabled(false);
    const bool resources = WidgetsEnvironment::resourcesInUse();
    IconLoader::loadIcon(resources, m_goodIcon, QStringLiteral("Jobs/"),
                      QStringLiteral("jobs/completed"));
    IconLoader::loadIcon(resources, m_missingIcon, QStringLiteral("Jobs/"),
                      QStringLiteral("jobs/error"));
    IconLoader::loadIcon(resources, m_sizeIcon, QStringLiteral("Jobs/"),
                      QStringLiteral("jobs/warning"));

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("framesCheckWindow"));
    applySkin();
}

framesCheckWindow::~framesCheckWindow()
{
    clearPackets();
}

job *framesCheckWindow::currentJob() const
{
    // With a model, the job is found again by id on every call, so a job removed from the queue
    // gives null. Without a model, the QPointer becomes null once the job object is destroyed.
    if (m_jobs)
        return m_jobs->findJob(m_jobId);
    return m_job.data();
}

void framesCheckWindow::clearPackets()
{
    // The packets are children of this window. They are still deleted here so that each check
    // starts from an empty list and no stale pointers remain in it.
    qDeleteAll(m_packets);
    m_packets.clear();
}

void framesCheckWindow::pickFrames()
{
    const job *item = currentJob();
    if (!item)
        return;
    QString folder;
    bool enabled = false;
    // The output folder is used as the start folder only when it exists, is not empty and is
    // enabled. Otherwise the project attribute is used, or an empty folder if that is absent as
    // well.
    if (!item->attributeString(QStringLiteral("output_folder"), folder, &enabled)
        || folder.isEmpty() || !enabled) {
        folder.clear();
        item->attributeString(QStringLiteral("job_project"), folder);
    }
    // The file dialog and the message box have no parent: the job may
    // delete this window while they are open.
    QPointer<framesCheckWindow> self(this);
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("Pick a frame..."), folder,
                                                      tr("Image file (*.*)"));
    // self becomes null if the window was deleted during the modal file dialog, and nothing of it
    // may be touched after that.
    if (!self || path.isEmpty())
        return;
    // An empty mask means the file was not taken as part of a sequence, so the field keeps its
    // previous text.
    const QByteArray mask = RFramework::RFileSystem::GetSequenceMask(path.toUtf8());
    if (!mask.isEmpty()) {
        m_framesPrefix->setText(QString::fromUtf8(mask));
        return;
    }
    QSkinnedMessageBox::warning(nullptr, RovaneTexts::title(),
                                tr("The selected file doesn't appear to be part of a sequence!"),
                                QMessageBox::Ok);
}

void framesCheckWindow::configure()
{
    QPointer<framesCheckWindow> self(this);
    // The dialog is seeded with the current test, and its values are copied back only when it was
    // accepted and the window survived its modal loop.
    FramesCheckPrefs prefs(nullptr);
    prefs.setCheckSize(m_sizeTest.enabled);
    prefs.setExactSize(m_sizeTest.exact);
    prefs.setMaximumSize(m_sizeTest.maximum);
    prefs.setMinimumSize(m_sizeTest.minimum);
    prefs.setRangeMode(m_sizeTest.range);
    if (prefs.exec() != QDialog::Accepted || !self)
        return;
    m_sizeTest.enabled = prefs.isSizeChecked();
    m_sizeTest.exact = prefs.exactSize();
    m_sizeTest.maximum = prefs.maximumSize();
    m_sizeTest.minimum = prefs.minimumSize();
    m_sizeTest.range = prefs.isRangeMode();
}

// Absence always wins, and size only matters when the test is enabled. In range mode both bounds
// are inclusive: with minimum 100 and maximum 200, a size of 200 is Good and 201 is SizeError.
int framesCheckWindow::outcome(bool present, quint64 size, const SizeTest &test)
{
    if (!present)
        return framesCheckPacket::Missing;
    if (!test.enabled)
        return framesCheckPacket::Good;
    if (!test.range)
        return size == test.exact ? framesCheckPacket::Good : framesCheckPacket::SizeError;
    return (size < test.minimum || size > test.maximum) ? framesCheckPacket::SizeError
                                                        : framesCheckPacket::Good;
}

void framesCheckWindow::start()
{
    // Each path out of this function restores the cursor it sets here.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray mask = m_framesPrefix->text().toUtf8();
    const job *item = currentJob();
    if (mask.isEmpty() || !item) {
        QApplication::restoreOverrideCursor();
        return;
    }
    // Old runs are dropped only once a check can actually run, so an empty mask or a vanished job
    // leaves the previous results on screen.
    clearPackets();
    const int total = intAttribute(item, "total_frames", 0);
    int number = intAttribute(item, "number_by", 1);
    int step = intAttribute(item, "step_by", 1);
    if (number <= 0)
        number = 1;
    if (step <= 0)
        step = 1;

    // A zero or negative total checks nothing and leaves an empty tree.
    const int checked = qMin(total, int(MaximumFrames));
    for (int k = 0; k < checked; ++k) {
        // File numbers are formed as number + k * step, for example 1, 3, 5 for number 1 and step
        // 2. The 64-bit sum stops the loop before it would pass the largest int.
        const qint64 wide = qint64(number) + qint64(k) * step;
        if (wide > std::numeric_limits<int>::max())
            break;
        const int c = int(wide);
        const QString path = QString::fromUtf8(RFramework::RFileSystem::GetFileFromMask(mask, c));
        const QFileInfo info(path);
        const bool present = !path.isEmpty() && info.exists() && info.isFile();
        const quint64 size = present ? quint64(info.size()) : 0;
        const int status = outcome(present, size, m_sizeTest);
        // A file with the same outcome as the last run extends that run, and present files update
        // its truncated running average. For example, a run with count 2 and average 100 that
        // gains a file of 130 bytes gets (2 * 100 + 130) / 3 = 110. Missing runs keep an average
        // of 0.
        framesCheckPacket *run = m_packets.isEmpty() ? nullptr : m_packets.last();
        if (run && run->status == status) {
            run->last = c;
            if (present)
                run->averageSize = (quint64(run->count) * run->averageSize + size)
                                   / quint64(run->count + 1);
            run->count += 1;
        } else {
            run = new framesCheckPacket(this);
            run->status = status;
            run->first = run->last = c;
            run->count = 1;
            run->averageSize = present ? size : 0;
            m_packets.append(run);
        }
    }
    fillResults();
    QApplication::restoreOverrideCursor();
    // The warning comes after the cursor is restored, so the message box does not show the wait
    // cursor.
    if (total > checked) {
        QSkinnedMessageBox::warning(nullptr, RovaneTexts::title(),
                                    tr("The job declares %1 frames; only the first %2 were "
                                       "checked.")
                                        .arg(total)
                                        .arg(checked),
                                    QMessageBox::Ok);
    }
}

void framesCheckWindow::fillResults()
{
    // Rows are rebuilt in packet order, and sorting is off, so the row order matches m_packets.
    m_tree->clear();
    bool anyWrong = false;
    for (int i = 0; i < m_packets.size(); ++i) {
        const framesCheckPacket *run = m_packets.at(i);
        auto *row = new QTreeWidgetItem(m_tree);
        row->setText(0, QStringLiteral("%1 - %2").arg(run->first).arg(run->last));
        row->setText(1, QStringLiteral("%1").arg(run->averageSize));
        switch (run->status) {
        case framesCheckPacket::Good:
            row->setIcon(0, m_goodIcon);
            row->setText(2, tr("Good"));
            break;
        case framesCheckPacket::Missing:
            row->setIcon(0, m_missingIcon);
            row->setText(2, tr("Missing"));
            break;
        default:
            row->setIcon(0, m_sizeIcon);
            row->setText(2, tr("Size error"));
            break;
        }
        // Each row keeps its packet's index, through which the queue actions map rows back to
        // packets, checking the bounds first.
        row->setData(0, Qt::UserRole, i);
        if (run->status != framesCheckPacket::Good)
            anyWrong = true;
        m_queueWrong->setEnabled(anyWrong);
    }
    // This call also disables the button when there are no packets at all.
    m_queueWrong->setEnabled(anyWrong);
}

void framesCheckWindow::selectionChanged()
{
    m_queueSelection->setEnabled(!m_tree->selectedItems().isEmpty());
}

bool framesCheckWindow::confirmQueue(const QString &question)
{
    // The guard on the session stays in place for as long as the question is open.
    const ModalSendGuard guard(m_session);
    return QSkinnedMessageBox::question(nullptr, RovaneTexts::title(), question,
                                        QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

void framesCheckWindow::queueWrong()
{
    // The window may be deleted during the question, and the job is looked up only after it, since
    // the job may have left the queue meanwhile.
    QPointer<framesCheckWindow> self(this);
    const bool yes = confirmQueue(tr("Are you sure you want to queue the invalid ranges ?"));
    if (!self || !yes)
        return;
    const job *item = currentJob();
    if (!item)
        return;
    QList<const framesCheckPacket *> runs;
    // Every non-Good row is taken, in tree order.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const int at = m_tree->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        if (at >= 0 && at < m_packets.size()
            && m_packets.at(at)->status != framesCheckPacket::Good)
            runs.append(m_packets.at(at));
    }
    queuePackets(item, runs);
}

void framesCheckWindow::queueSelection()
{
    QPointer<framesCheckWindow> self(this);
    const bool yes = confirmQueue(tr("Are you sure you want to queue the selected ranges ?"));
    if (!self || !yes)
        return;
    const job *item = currentJob();
    if (!item)
        return;
    QList<const framesCheckPacket *> runs;
    // Runs are taken in the order the selection lists them.
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    for (const QTreeWidgetItem *row : rows) {
        const int at = row->data(0, Qt::UserRole).toInt();
        if (at >= 0 && at < m_packets.size())
            runs.append(m_packets.at(at));
    }
    queuePackets(item, runs);
}

void framesCheckWindow::queuePackets(const job *source, const QList<const framesCheckPacket *> &runs)
{
    // All or none: a run whose frames are not numbers is not sent, nor are
    // the runs beside it, which the user chose together.
    QString first, last;
    // Every run is validated before any is sent, so a later bad run cannot leave earlier ones
    // already submitted.
    for (const framesCheckPacket *run : runs) {
        if (runFrames(source, run, &first, &last))
            continue;
        QString start, by;
        source->attributeString(QStringLiteral("start_frame"), start);
        source->attributeString(QStringLiteral("by_frame"), by);
        // Each attribute is cut to 40 characters so a long value cannot swell the message.
        QSkinnedMessageBox::critical(
            this, RovaneTexts::title(),
            tr("Nothing was queued: the job's start frame \"%1\" and by frame \"%2\" do not give "
               "finite frame numbers.")
                .arg(start.left(40), by.left(40)),
            QMessageBox::Ok);
        return;
    }
    for (const framesCheckPacket *run : runs)
        queuePacket(source, run);
}

void framesCheckWindow::queuePacket(const job *source, const framesCheckPacket *packet)
{
    // A new job with id -1 takes the source's attributes and is owned by this window until
    // released below.
    auto *copy = new job(-1, this);
    copy->copyFrom(source, true, true);
    QString first, last;
    // The return value is ignored because queuePackets() already checked these frames on the
    // source, whose attributes the copy carries. For example, with a run of files 7 to 11,
    // number_by 1, step_by 2, start 1 and by 1, the copy gets start 4 and end 6.
    runFrames(copy, packet, &first, &last);
    copy->setAttributeString(QStringLiteral("start_frame"), first, true, false);
    copy->setAttributeString(QStringLiteral("end_frame"), last, true, false);
    // number_by becomes the run's first file number, so with step_by unchanged the new job writes
    // the same file numbers the run covered.
    copy->setAttributeString(QStringLiteral("number_by"), QStringLiteral("%1").arg(packet->first),
                             true, false);
    copy->setName(copy->getName() + QByteArrayLiteral("_Requeued"));
    // The source's requeue count plus one marks how many times this work has been queued again.
    copy->setRequeued(source->getRequeued() + 1);
    QByteArray payload;
    marshallJob(payload, copy);
    m_session->sendRequest(MessageCode::SubmitJob, payload);
    // The copy is released once its marshalled payload has been sent and is not used after that.
    copy->Release();
}
