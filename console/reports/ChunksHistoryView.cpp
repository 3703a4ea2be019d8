/*
 * Holds the chunk report, made of three parts. A tally counts a chunk list's outcomes, times,
 * frames and distinct names into a summary. The dialog shows that summary in a grid of named
 * labels above a table backed by ChunksHistoryModel. Two exports write the same list the table
 * shows through ReportFiles, one as an archive and one as an HTML table. The constructor builds
 * the form, sets the model, then fills the labels from a given summary or from one tallied from
 * the list. fillResume() finds each label by its object name, so buildForm() must run first.
 */
#include "ChunksHistoryView.h"

#include "ChunksHistoryModel.h"

#include <core/EpochTime.h>

#include "ReportFiles.h"
#include "ReportIcons.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>
#include <jobs/HistoryChunkArchive.h>
#include <jobs/historyChunk.h>
#include <rclientlib/RFarmConstants.h>
#include <rframework/XmlTargetWriter.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QTextStream>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString timeText(qint64 seconds)
{
    return EpochTime::shortText(seconds);
}

} // namespace

// ---- summary --------------------------------------------------------------------

ChunksHistorySummary ChunksHistorySummary::of(const QList<historyChunk *> &chunks)
{
    // Each entry is dereferenced, so the list must hold no null pointers.
    ChunksHistoryTally tally;
    for (const historyChunk *chunk : chunks)
        tally.add(*chunk);
    return tally.summary();
}

void ChunksHistoryTally::add(const historyChunk &chunk)
{
    // Counters go straight into the kept summary; distinct names go into sets that summary()
    // counts.
    ChunksHistorySummary &s = m_summary;
    ++s.count;
    // Each set keeps one entry per distinct value, so 3 chunks of the same job add 1 to
    // uniqueJobs.
    m_jobs.insert(chunk.getJobName());
    m_paths.insert(chunk.getJobProject());
    m_projects.insert(chunk.getJobGroup());
    m_departments.insert(chunk.getJobDepartment());
    m_hosts.insert(chunk.getRenderingHost());
    // A chunk that never started has no say in when the set began.
    const qint64 start = chunk.getStartTime();
    // Zero marks both a chunk that never started and an unset earliest start: starts of 0, 500 and
    // 300 give 300.
    if (start != 0 && (s.earliestStart == 0 || start < s.earliestStart))
        s.earliestStart = start;
    // The latest end is a plain maximum; an end of 0 only stays if every chunk has 0.
    if (s.latestEnd == 0 || s.latestEnd < chunk.getEndTime())
        s.latestEnd = chunk.getEndTime();
    // Each span is clamped at zero, so a chunk whose end is before its start adds nothing.
    const qint64 time = ChunksHistorySummary::span(chunk);
    s.totalTime += time;
    // Packet sizes sum to the frame count that averagePerFrame() divides by.
    s.frames += chunk.getPacketSize();
    // Finished time counts only chunks that ended with an outcome (completed, with warnings, with
    // errors or timed out). Aborted and unknown statuses add to the total only, which is what
    // efficiency() compares against.
    switch (chunk.getStatus()) {
    case RClientLib::HistoryStatus::Completed:
        ++s.completed;
        s.finishedTime += time;
        break;
    case RClientLib::HistoryStatus::CompletedWarnings:
        ++s.warnings;
        s.finishedTime += time;
        break;
    case RClientLib::HistoryStatus::CompletedErrors:
    case RClientLib::HistoryStatus::TimedOut:
        ++s.errors;
        s.finishedTime += time;
        break;
    default:
        ++s.aborted;
        break;
    }
}

ChunksHistorySummary ChunksHistoryTally::summary() const
{
    // A copy, so the tally can keep adding after a summary was taken.
    ChunksHistorySummary s = m_summary;
    s.uniqueJobs = m_jobs.size();
    s.uniqueProjectPaths = m_paths.size();
    s.uniqueProjects = m_projects.size();
    s.uniqueDepartments = m_departments.size();
    s.uniqueHosts = m_hosts.size();
    return s;
}

qint64 ChunksHistorySummary::span(const historyChunk &chunk)
{
    return qMax<qint64>(0, chunk.getEndTime() - chunk.getStartTime());
}

QString ChunksHistorySummary::spanText(qint64 seconds)
{
    // Hours are not wrapped into days: 90061 seconds gives 25:01:01, and negative input shows
    // 00:00:00.
    const quint64 span = quint64(qMax<qint64>(0, seconds));
    const quint64 hours = span / 3600;
    const quint64 minutes = (span - hours * 3600) / 60;
    return QCoreApplication::translate("ChunksHistoryView", "%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(span % 60, 2, 10, QLatin1Char('0'));
}

// QT_TRANSLATE_NOOP only marks the text for translation and returns the source text; the table
// translates it, while the spreadsheet export writes it as is.
const char *ChunksHistorySummary::outcomeText(int status)
{
    switch (status) {
    case RClientLib::HistoryStatus::Completed:
        return QT_TRANSLATE_NOOP("ChunksHistoryView", "Completed successfully");
    case RClientLib::HistoryStatus::CompletedWarnings:
        return QT_TRANSLATE_NOOP("ChunksHistoryView", "Completed with warnings");
    case RClientLib::HistoryStatus::CompletedErrors:
        return QT_TRANSLATE_NOOP("ChunksHistoryView", "Completed with errors");
    case RClientLib::HistoryStatus::TimedOut:
        return QT_TRANSLATE_NOOP("ChunksHistoryView", "Timed out");
    default:
        return QT_TRANSLATE_NOOP("ChunksHistoryView", "Aborted");
    }
}

double ChunksHistorySummary::averagePerChunk() const
{
    // Zero for an empty set instead of a division by zero; 3600 s over 4 chunks gives 900.0.
    return count > 0 ? double(totalTime) / count : 0.0;
}

double ChunksHistorySummary::averagePerFrame() const
{
    // Divides by frames, not chunks: 3600 s over 40 frames gives 90.0.
    return frames > 0 ? double(totalTime) / double(frames) : 0.0;
}

double ChunksHistorySummary::efficiency() const
{
    // The share of time spent on chunks that finished, in percent: 2700 s finished of 3600 s gives
    // 75.0.
    return totalTime > 0 ? double(finishedTime) / double(totalTime) * 100.0 : 0.0;
}

// ---- dialog ---------------------------------------------------------------------

ChunksHistoryView::ChunksHistoryView(QList<historyChunk *> *chunks, QWidget *parent, qint64 outOf,
                                     const ChunksHistorySummary *summary)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_chunks(chunks)
{
    // The form comes first: setModel() needs m_tree and fillResume() needs the named labels.
    buildForm();
    ChunksHistoryModel::Icons icons;
    icons.completed = loadReportIcon(QStringLiteral("Jobs/"), QStringLiteral("jobs/completed"));
    icons.warnings = loadReportIcon(QStringLiteral("Jobs/"), QStringLiteral("jobs/completedw"));
    icons.errors = loadReportIcon(QStringLiteral("Jobs/"), QStringLiteral("jobs/completede"));
    icons.aborted = loadReportIcon(QStringLiteral("Jobs/"), QStringLiteral("jobs/started"));
    // The model shares the dialog's list pointer and is deleted with the dialog.
    m_rows = new ChunksHistoryModel(m_chunks, icons, this);
    m_tree->setModel(m_rows);
    // A caller's summary is used as given; otherwise the list is tallied here, and a null list
    // gives an all-zero resume.
    fillResume(summary ? *summary : ChunksHistorySummary::of(m_chunks ? *m_chunks : QList<historyChunk *>()),
               outOf);

    // The export button opens this menu; each entry runs one export.
    m_exportMenu = new QMenu(this);
    QAction *archive = m_exportMenu->addAction(tr("Rovane archive (.axl)"));
    QAction *xls = m_exportMenu->addAction(tr("Excel (.xls)"));
    connect(archive, &QAction::triggered, this, &ChunksHistoryView::actExportArchive);
    connect(xls, &QAction::triggered, this, &ChunksHistoryView::actExportXls);
    m_exportButton->setMenu(m_exportMenu);

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("chunksHistoryView"));
    applySkin();
}

ChunksHistoryView::~ChunksHistoryView() = default;

// From the top: an Export button at the right, the resume box with its hidden note and grid, then
// the table.
void ChunksHistoryView::buildForm()
{
    innerDialog->setObjectName(QStringLiteral("ChunksHistoryViewClass"));
    innerDialog->setWindowModality(Qt::ApplicationModal);
    innerDialog->setWindowTitle(tr("Chunks history"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_exportButton = new QPushButton(tr("Export"), innerDialog);
    m_exportButton->setObjectName(QStringLiteral("exportData"));
    row->addWidget(m_exportButton);
    layout->addLayout(row);

    auto *box = new QGroupBox(tr("Query resume"), innerDialog);
    box->setObjectName(QStringLiteral("queryResumeBox"));
    auto *boxLayout = new QVBoxLayout(box);
    // Hidden until fillResume() finds that the report covers only part of its query.
    m_boundNote = new QLabel(box);
    m_boundNote->setObjectName(QStringLiteral("boundNote"));
    m_boundNote->setWordWrap(true);
    m_boundNote->hide();
    boxLayout->addWidget(m_boundNote);
    auto *grid = new QGridLayout;
    boxLayout->addLayout(grid);
    // Value labels start with placeholder text and carry the object names that fillResume() and
    // resumeText() look them up by; renaming one here leaves its value unset.
    auto value = [box](const char *name) {
        auto *label = new QLabel(QStringLiteral("9999"), box);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    auto caption = [box](const QString &text) { return new QLabel(text, box); };
    auto *range = new QHBoxLayout;
    range->addWidget(value("chunksFrom"));
    range->addWidget(caption(tr("to")));
    range->addWidget(value("chunksTo"));
    range->addStretch();
    grid->addWidget(caption(tr("Chunks ranging from:")), 0, 0);
    grid->addLayout(range, 0, 1);
    grid->addWidget(caption(tr("Completed chunks:")), 0, 2);
    grid->addWidget(value("completedChunks"), 0, 3);
    grid->addWidget(caption(tr("Number of chunks:")), 1, 0);
    grid->addWidget(value("chunksNumber"), 1, 1);
    grid->addWidget(caption(tr("Completed chunks with warnings:")), 1, 2);
    grid->addWidget(value("warningChunks"), 1, 3);
    grid->addWidget(caption(tr("Completed chunks with errors:")), 2, 0);
    grid->addWidget(value("errorChunks"), 2, 1);
    grid->addWidget(caption(tr("Aborted chunks:")), 2, 2);
    grid->addWidget(value("abortedChunks"), 2, 3);
    grid->addWidget(caption(tr("Total processing time:")), 3, 0);
    grid->addWidget(value("totalProcessingTime"), 3, 1);
    grid->addWidget(caption(tr("Average processing time per chunk:")), 4, 0);
    grid->addWidget(value("averageProcessingTime"), 4, 1);
    grid->addWidget(caption(tr("Efficiency:")), 4, 2);
    grid->addWidget(value("efficiency"), 4, 3);
    grid->addWidget(caption(tr("Average processing time per frame:")), 5, 0);
    grid->addWidget(value("averageFrameProcessingTime"), 5, 1);
    grid->addWidget(caption(tr("Unique jobs:")), 5, 2);
    grid->addWidget(value("uniqueJobs"), 5, 3);
    grid->addWidget(caption(tr("Number of allocated instances:")), 6, 0);
    grid->addWidget(value("numberOfInstances"), 6, 1);
    grid->addWidget(caption(tr("Unique projects paths:")), 6, 2);
    grid->addWidget(value("uniqueProjects"), 6, 3);
    grid->addWidget(caption(tr("Unique projects:")), 7, 0);
    grid->addWidget(value("uniqueGroups"), 7, 1);
    grid->addWidget(caption(tr("Unique departments:")), 7, 2);
    grid->addWidget(value("uniqueDepartments"), 7, 3);
    layout->addWidget(box);

    // A flat list of rows as a tree shows them, without the layout of each
    // row that a tree view makes of all of them before it opens.
    m_tree = new QTableView(innerDialog);
    m_tree->setObjectName(QStringLiteral("chunksTree"));
    m_tree->setShowGrid(false);
    m_tree->setWordWrap(false);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setTabKeyNavigation(false);
    m_tree->verticalHeader()->hide();
    m_tree->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height of a tree's row: the text or the icon, and the item's margins.
    m_tree->verticalHeader()->setMinimumSectionSize(1);
    // Rows are fixed at the larger of the font height and 16, plus 5: a 13-pixel font gives
    // 21-pixel rows, and no row is measured.
    m_tree->verticalHeader()->setDefaultSectionSize(qMax(m_tree->fontMetrics().height(), 16) + 5);
    m_tree->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tree->horizontalHeader()->setHighlightSections(false);
    // The last column takes the width left over.
    m_tree->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_tree);
    innerDialog->resize(538, 372);
}

void ChunksHistoryView::fillResume(const ChunksHistorySummary &s, qint64 outOf)
{
    // A name with no label is skipped silently. Label names and summary fields do not line up one
    // to one: the label "uniqueProjects" gets uniqueProjectPaths and "uniqueGroups" gets
    // uniqueProjects, matching the captions beside them.
    auto set = [this](const char *name, const QString &value) {
        if (auto *label = innerDialog->findChild<QLabel *>(QLatin1String(name)))
            label->setText(value);
    };
    set("chunksFrom", timeText(s.earliestStart));
    set("chunksTo", timeText(s.latestEnd));
    // A report of part of the query says so; its figures are of that part.
    if (outOf > s.count) {
        set("chunksNumber", tr("%1 of %2").arg(s.count).arg(outOf));
        // For example, 200 chunks of a 5000-chunk query show "200 of 5000" and this note.
        m_boundNote->setText(tr("This report holds the first %1 of the %2 chunks of the query; "
                                "the resume below covers these %1 chunks only.")
                                 .arg(s.count)
                                 .arg(outOf));
        m_boundNote->show();
    } else {
        set("chunksNumber", QString::number(s.count));
    }
    set("completedChunks", QString::number(s.completed));
    set("warningChunks", QString::number(s.warnings));
    set("errorChunks", QString::number(s.errors));
    set("abortedChunks", QString::number(s.aborted));
    // Days are unbounded and the rest zero-padded: 90061 s gives "1 Days 01 Hours 01 Minutes 01
    // Seconds".
    const qint64 t = s.totalTime;
    set("totalProcessingTime", tr("%1 Days %2 Hours %3 Minutes %4 Seconds")
                                   .arg(t / 86400)
                                   .arg((t % 86400) / 3600, 2, 10, QLatin1Char('0'))
                                   .arg((t % 3600) / 60, 2, 10, QLatin1Char('0'))
                                   .arg(t % 60, 2, 10, QLatin1Char('0')));
    set("averageProcessingTime",
        tr("%1 Seconds").arg(QString::number(s.averagePerChunk(), 'f', 1)));
    set("averageFrameProcessingTime",
        tr("%1 Seconds").arg(QString::number(s.averagePerFrame(), 'f', 1)));
    set("efficiency", QStringLiteral("%1%").arg(QString::number(s.efficiency(), 'f', 1)));
    set("numberOfInstances", QString::number(s.uniqueHosts));
    set("uniqueJobs", QString::number(s.uniqueJobs));
    set("uniqueProjects", QString::number(s.uniqueProjectPaths));
    set("uniqueGroups", QString::number(s.uniqueProjects));
    set("uniqueDepartments", QString::number(s.uniqueDepartments));
}

// Reads back a resume value by label object name; an unknown name gives an empty string.
QString ChunksHistoryView::resumeText(const QString &name) const
{
    const auto *label = innerDialog->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// ---- exports --------------------------------------------------------------------

void ChunksHistoryView::actExportArchive()
{
    // The lambda writes the whole list as an archive into the device it is given and returns
    // whether that worked.
    ReportFiles::exportTextFileOrWarn(
        this, QStringLiteral("ExportArchive"), tr("Rovane Archives (*.axl)"), QStringLiteral(".axl"),
        [this](QIODevice &device) {
            XmlTargetWriter writer(m_chunks);
            return writeHistoryChunksArchive(writer, &device);
        });
}

void ChunksHistoryView::actExportXls()
{
    // Writes an HTML table under a .xls name: one header row, then one row per chunk in list
    // order.
    ReportFiles::exportTextFileOrWarn(
        this, QStringLiteral("ExportExcel"), tr("Rovane Archives (*.xls)"), QStringLiteral(".xls"),
        [this](QIODevice &device) {
            QTextStream out(&device);
            auto cell = [&out](const QString &value) {
                out << "<TD>" << ReportFiles::htmlCell(value) << "</TD>";
            };
            out << "<HTML><BODY>"
                << "<TABLE><TR>";
            // Header texts are fixed English and must stay in the model's column order, as the
            // rows below come from cellText() column by column.
            out << "<TD>Id</TD><TD>Chunk id</TD><TD>Job id</TD><TD>Job name</TD><TD>Job "
                   "project</TD>"
                   "<TD>Job department</TD><TD>Job file</TD><TD>Project path</TD><TD>Status</TD>"
                   "<TD>Host</TD><TD>Results</TD>";
            out << "<TD>Packet size</TD><TD>Start frame</TD><TD>End frame</TD><TD>By frame</TD>"
                   "<TD>Starting number</TD><TD>Step by</TD>";
            out << "<TD>Start time</TD><TD>End time</TD><TD>Time span</TD> <TD>Assembler</TD></TR>";
            // Each row has ColumnCount cells, matching the 21 headers.
            for (const historyChunk *chunk : qAsConst(*m_chunks)) {
                out << "<TR>";
                // The status untranslated; the rest as the table shows it.
                for (int column = 0; column < ChunksHistoryModel::ColumnCount; ++column)
                    cell(column == 8 ? QLatin1String(ChunksHistorySummary::outcomeText(chunk->getStatus()))
                                     : ChunksHistoryModel::cellText(*chunk, column));
                out << "</TR>";
            }
            out << "</TABLE></BODY></HTML>";
            out.flush();
            // Success is judged by the stream's status after the flush.
            return out.status() == QTextStream::Ok;
        });
}
