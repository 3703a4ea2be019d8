/*
 * Queries the dispatcher's statistics and chunk history over a chosen time range, takes the reply
 * one page at a time, then opens a graph of the samples or a report of the chunks. A browse slot
 * sends the query and calls startQuery, which records the running query in m_query and disables
 * the form. The dispatcher's header goes to statsQueryAccepted or chunksQueryAccepted, which sizes
 * the progress bar and asks for the first page. Each page is parsed and stored, and the next one
 * is asked for until the stream ends, fails or reaches its limit; finishQuery then queues the
 * view. m_query gates every reply, m_abortRequested is checked at the next page, and released
 * chunks are freed in timed slices.
 */
#include "HistoryBrowser.h"

#include "ReportFiles.h"
#include "StatisticsSeries.h"
#include "StatisticsView.h"
#include "StatsArchive.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>
#include <core/DispatcherSession.h>
#include <core/ModalSendGuard.h>
#include <core/EpochTime.h>
#include <jobs/HistoryChunkArchive.h>
#include <jobs/historyChunk.h>
#include <rclientlib/RFarmConstants.h>
#include <rframework/XmlTargetReader.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace Code = MessageCode;

namespace {

// Seconds of the preset ranges; index 0 is the custom range of the edits.
constexpr qint64 kRangeSeconds[] = {0, 43200, 86400, 259200, 604800, 2678400};

// Indexed like the filter combo's items. Each key ends in a line break, so the key and the typed
// value go out as two request lines; index 0 is unfiltered and has no key.
const char *const kFilterKeys[] = {"",        "project\n",  "jobname\n",      "jobfile\n",
                                   "jobid\n", "jobgroup\n", "jobdepartment\n"};

// Turns a wire field of seconds since 1970 into a time the date edits can show.
QDateTime fromWire(const QString &field)
{
    // Times arrive as seconds since 1970, in 64 bits; beyond the year 9999
    // no date can show them.
    constexpr qint64 LastShownSecond = 253402300799;
    // A field that is not a number reads as 0, and a negative one is clamped to 0, so both show as
    // the epoch.
    return QDateTime::fromSecsSinceEpoch(qBound(qint64(0), field.toLongLong(), LastShownSecond));
}

QString dateTimeText(const QDateTime &when)
{
    return EpochTime::shortText(when);
}

// Shows the span and count of one history, and limits both edits of its query box to that span.
void showHistoryRange(QLabel *firstLabel, QLabel *lastLabel, QLabel *countLabel, QDateTimeEdit *from,
                      QDateTimeEdit *to, const QDateTime &first, const QDateTime &last, qint64 count)
{
    firstLabel->setText(dateTimeText(first));
    lastLabel->setText(dateTimeText(last));
    countLabel->setText(QString::number(count));
    // The range is set before each value, so setDateTime is not clamped to the range left from an
    // earlier status.
    from->setDateTimeRange(first, last);
    from->setDateTime(first);
    to->setDateTimeRange(first, last);
    to->setDateTime(last);
}

// The edits of a range serve only its custom choice.
void enableCustomBounds(const QComboBox *range, QDateTimeEdit *from, QDateTimeEdit *to)
{
    // Index 0 is the "Date range" item, in step with kRangeSeconds[0].
    const bool custom = range->currentIndex() == 0;
    from->setEnabled(custom);
    to->setEnabled(custom);
}

// Reads an archive the user picks into records; false (the user told) when
// none was picked or it cannot be read.
template <typename Records, typename Read>
bool importHistoryArchive(QWidget *parent, Records *records, Read read)
{
    // An empty name means the user closed the file dialog, so nothing is read and no message is
    // shown.
    const QString name = ReportFiles::askOpenFileName(parent, QStringLiteral("ImportArchive"),
                                                      HistoryBrowser::tr("Rovane Archives (*.axl)"));
    if (name.isEmpty())
        return false;
    // The wait cursor is restored before either warning, so no message box opens under a busy
    // cursor.
    WaitCursor cursor;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        cursor.restore();
        QSkinnedMessageBox::warning(parent, RovaneTexts::title(),
                                    HistoryBrowser::tr("Cannot read file %1:\n%2.").arg(name, file.errorString()));
        return false;
    }
    // The reader fills records, and the read callable chooses which archive format is parsed.
    XmlTargetReader reader(records);
    const bool ok = read(reader, &file);
    file.close();
    cursor.restore();
    // On false the caller keeps whatever records then holds and decides what to do with it.
    if (!ok)
        QSkinnedMessageBox::warning(
            parent, RovaneTexts::title(),
            HistoryBrowser::tr("Cannot read file %1:\n%2.").arg(name, reader.errorString()));
    return ok;
}

} // namespace

// Both limits are raised to at least 1, so the progress bound and the size checks of the streams
// are never zero or negative.
HistoryBrowser::HistoryBrowser(const ReportsContext &context, QWidget *parent, int chunkLimit,
                               int sampleLimit)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_context(context),
      m_sampleLimit(qMax(1, sampleLimit)), m_chunkLimit(qMax(1, chunkLimit))
{
    // The form comes first: every timer lambda and connect below uses widgets that buildForm
    // creates.
    buildForm();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    m_progressTimer->setInterval(ProgressIntervalMs);
    // A single-shot timer merges many page steps into one repaint of the bar per interval.
    connect(m_progressTimer, &QTimer::timeout, this, [this] { m_progress->setValue(m_streamed); });
    m_releaseTimer = new QTimer(this);
    m_releaseTimer->setSingleShot(true);
    // With interval 0 the release runs once the event loop is idle, and each timeout frees one
    // slice.
    m_releaseTimer->setInterval(0);
    connect(m_releaseTimer, &QTimer::timeout, this, &HistoryBrowser::releaseSomeChunks);
    // The order must match kRangeSeconds: index 1 is 12 hours (43200 s), and index 5 is 1 month
    // (2678400 s).
    const QStringList ranges = {tr("Date range"), tr("12 Hours"), tr("24 Hours"),
                                tr("3 Days"),     tr("1 Week"),   tr("1 Month")};
    m_statsRange->addItems(ranges);
    m_chunksRange->addItems(ranges);
    // The order must match kFilterKeys, index for index.
    m_filter->addItems({tr("Unfiltered"), tr("Job project path"), tr("Job name"), tr("Job file"),
                        tr("Job ID"), tr("Job project"), tr("Job department")});
    for (QDateTimeEdit *edit : {m_statsFrom, m_statsTo, m_chunksFrom, m_chunksTo})
        edit->setCalendarPopup(true);

    connect(m_statsBrowse, &QPushButton::clicked, this, &HistoryBrowser::slotStatsBrowse);
    connect(m_statsClear, &QPushButton::clicked, this, &HistoryBrowser::slotStatsClear);
    connect(m_chunksBrowse, &QPushButton::clicked, this, &HistoryBrowser::slotChunksBrowse);
    connect(m_chunksClear, &QPushButton::clicked, this, &HistoryBrowser::slotChunksClear);
    connect(m_importStats, &QPushButton::clicked, this, &HistoryBrowser::importStatsArchive);
    connect(m_importJobs, &QPushButton::clicked, this, &HistoryBrowser::importChunksArchive);
    connect(m_abort, &QPushButton::clicked, this, &HistoryBrowser::slotAbortQuery);
    connect(m_statsRange, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HistoryBrowser::statsRangeChanged);
    connect(m_chunksRange, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HistoryBrowser::chunksRangeChanged);
    connect(m_filter, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HistoryBrowser::chunksFilterChanged);

    // Starts idle and sets the clear buttons from the session's rights.
    enableActions(true);
    // addItems selected index 0 before the signal was connected, so the edits are synced by hand
    // here and below.
    statsRangeChanged();
    // A lost connection cancels a running query, since no more pages will arrive for it.
    if (m_context.session)
        connect(m_context.session, &DispatcherSession::onlineChanged, this, [this](bool online) {
            if (!online)
                connectionLost();
        });
    chunksRangeChanged();
    chunksFilterChanged();

    setResizable(false);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("historyBrowser"));
    applySkin();
}

// setBusyCursor(false) gives back a wait cursor left by a running query. The last loop frees the
// chunks that the release timer had not reached yet.
HistoryBrowser::~HistoryBrowser()
{
    setBusyCursor(false);
    clearSamples();
    releaseChunks();
    for (historyChunk *chunk : qAsConst(m_released))
        chunk->Release();
}

void HistoryBrowser::buildForm()
{
    innerDialog->setObjectName(QStringLiteral("HistoryBrowserClass"));
    innerDialog->setWindowModality(Qt::ApplicationModal);
    innerDialog->setWindowTitle(tr("History browser"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    auto *details = new QGroupBox(tr("History details"), innerDialog);
    details->setObjectName(QStringLiteral("historyBox"));
    auto *grid = new QGridLayout(details);
    // Each value label shows a placeholder "x" until the first status fills it.
    auto value = [details](const char *name) {
        auto *label = new QLabel(QStringLiteral("x"), details);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    m_statFrom = value("statHistoryFrom");
    m_statTo = value("statHistoryTo");
    m_statCount = value("statHistoryTotSamples");
    m_chunkFrom = value("chunksHistoryFrom");
    m_chunkTo = value("chunksHistoryTo");
    m_chunkCount = value("chunksHistoryTotSamples");
    grid->addWidget(new QLabel(tr("Statistics history available from:"), details), 0, 0);
    grid->addWidget(m_statFrom, 0, 1);
    grid->addWidget(new QLabel(tr("to"), details), 0, 2);
    grid->addWidget(m_statTo, 0, 3);
    grid->addWidget(new QLabel(tr("Total number of samples:"), details), 1, 0);
    grid->addWidget(m_statCount, 1, 1);
    grid->addWidget(new QLabel(tr("Jobs history available from:"), details), 2, 0);
    grid->addWidget(m_chunkFrom, 2, 1);
    grid->addWidget(new QLabel(tr("to"), details), 2, 2);
    grid->addWidget(m_chunkTo, 2, 3);
    grid->addWidget(new QLabel(tr("Total number of historized chunks:"), details), 3, 0);
    grid->addWidget(m_chunkCount, 3, 1);
    layout->addWidget(details);

    // buildQueryBox hands back its widgets through the pointer arguments and leaves the import
    // button unnamed, so it is named here.
    m_statisticsBox = buildQueryBox(QStringLiteral("statisticsBox"), tr("Statistics History"),
                                    &m_statsRange, &m_statsFrom, &m_statsTo, &m_statsBrowse,
                                    &m_statsClear, &m_importStats, QStringLiteral("stats"));
    m_importStats->setObjectName(QStringLiteral("importStats"));
    layout->addWidget(m_statisticsBox);

    m_jobsBox = buildQueryBox(QStringLiteral("jobsBox"), tr("Jobs History"), &m_chunksRange,
                              &m_chunksFrom, &m_chunksTo, &m_chunksBrowse, &m_chunksClear,
                              &m_importJobs, QStringLiteral("chunks"));
    m_importJobs->setObjectName(QStringLiteral("importJobs"));
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(tr("Filter by:"), m_jobsBox));
    m_filter = new QComboBox(m_jobsBox);
    m_filter->setObjectName(QStringLiteral("filter"));
    filterRow->addWidget(m_filter);
    m_filterText = new QLineEdit(m_jobsBox);
    m_filterText->setObjectName(QStringLiteral("filterText"));
    filterRow->addWidget(m_filterText);
    // Index 2 puts the filter row after the range row (0) and the bounds row (1), and before the
    // buttons. The cast relies on buildQueryBox giving the box a QVBoxLayout.
    static_cast<QVBoxLayout *>(m_jobsBox->layout())->insertLayout(2, filterRow);
    layout->addWidget(m_jobsBox);

    m_abort = new QPushButton(tr("Abort query"), innerDialog);
    m_abort->setObjectName(QStringLiteral("abortQuery"));
    layout->addWidget(m_abort);
    m_progress = new QProgressBar(innerDialog);
    m_progress->setObjectName(QStringLiteral("streamProgress"));
    m_progress->setTextVisible(false);
    // The "%v of %m" text shows only while a stream runs, because startStreamProgress turns the
    // text on.
    m_progress->setFormat(tr("%v of %m"));
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    innerDialog->resize(406, 491);
}

// Builds one query box as three rows, range, bounds and buttons, and stores each created widget
// through its out-pointer so the caller's members are set.
QGroupBox *HistoryBrowser::buildQueryBox(const QString &name, const QString &title,
                                         QComboBox **range, QDateTimeEdit **from,
                                         QDateTimeEdit **to, QPushButton **browse,
                                         QPushButton **clear, QPushButton **import,
                                         const QString &prefix)
{
    auto *box = new QGroupBox(title, innerDialog);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(new QLabel(tr("Range:"), box));
    *range = new QComboBox(box);
    (*range)->setObjectName(prefix + QStringLiteral("RangeSelector"));
    rangeRow->addWidget(*range, 1);
    layout->addLayout(rangeRow);

    auto *boundsRow = new QHBoxLayout;
    boundsRow->addWidget(new QLabel(tr("From:"), box));
    *from = new QDateTimeEdit(box);
    (*from)->setObjectName(prefix + QStringLiteral("From"));
    boundsRow->addWidget(*from, 1);
    boundsRow->addWidget(new QLabel(tr("to:"), box));
    *to = new QDateTimeEdit(box);
    (*to)->setObjectName(prefix + QStringLiteral("To"));
    boundsRow->addWidget(*to, 1);
    layout->addLayout(boundsRow);

    auto *buttons = new QHBoxLayout;
    *browse = new QPushButton(tr("Browse range"), box);
    (*browse)->setObjectName(prefix + QStringLiteral("Browse"));
    *clear = new QPushButton(tr("Clear range"), box);
    (*clear)->setObjectName(prefix + QStringLiteral("Clear"));
    *import = new QPushButton(tr("Open Archive"), box);
    buttons->addWidget(*browse);
    buttons->addWidget(*clear);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(*import);
    layout->addLayout(buttons);
    return box;
}

// ---- state ----------------------------------------------------------------------

void HistoryBrowser::setBusyCursor(bool busy)
{
    // One wait cursor of our own at most, so every end of a query takes
    // back exactly what its start set.
    if (busy == m_cursorSet)
        return;
    // Recorded before the cursor changes, so a repeated call with the same value does nothing.
    m_cursorSet = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// m_busy is the inverse of enable. Going idle resets the progress and sets m_query to None, so any
// late page of the old query is ignored.
void HistoryBrowser::enableActions(bool enable)
{
    m_busy = !enable;
    m_statisticsBox->setEnabled(enable);
    m_jobsBox->setEnabled(enable);
    m_abort->setEnabled(!enable);
    m_progress->setEnabled(!enable);
    if (enable) {
        m_progressTimer->stop();
        m_streamed = 0;
        m_progress->setValue(0);
        m_progress->setTextVisible(false);
        m_query = Query::None;
    }
    setBusyCursor(!enable);
    // The clear buttons follow the ManageHistory right only, but while busy they sit inside
    // disabled boxes and cannot be pressed.
    const bool mayClear =
        m_context.session && m_context.session->hasRight(RClientLib::Rights::ManageHistory);
    m_statsClear->setEnabled(mayClear);
    m_chunksClear->setEnabled(mayClear);
}

// Called after the request is sent, so the form is locked as soon as the query is under way.
void HistoryBrowser::startQuery(Query query)
{
    m_query = query;
    enableActions(false);
}

// Frees whatever the query had gathered and clears the abort flag, so the next query starts fresh.
void HistoryBrowser::cancelQuery()
{
    enableActions(true);
    clearSamples();
    releaseChunks();
    m_abortRequested = false;
}

void HistoryBrowser::connectionLost()
{
    if (m_busy)
        cancelQuery();
}

void HistoryBrowser::hideEvent(QHideEvent *event)
{
    // Closed while a query runs: the next page ends it, and the cursor is
    // not left busy over a window the user no longer sees.
    if (m_busy) {
        m_abortRequested = true;
        setBusyCursor(false);
    }
    QSkinnedDialog::hideEvent(event);
}

// The browser owns the samples and deletes them, then resets both counts used for the "out of"
// note.
void HistoryBrowser::clearSamples()
{
    qDeleteAll(m_samples);
    m_samples.clear();
    m_samplesCounted = 0;
    m_samplesOutOf = 0;
}

// Chunks are reference counted and freed with Release. They are moved to m_released and freed in
// slices by the release timer, so a large query does not stall the UI; the tally is cleared with
// them.
void HistoryBrowser::releaseChunks()
{
    m_released += m_chunks;
    m_chunks.clear();
    m_chunksCounted = 0;
    m_chunksOutOf = 0;
    m_chunkTally.clear();
    if (!m_released.isEmpty())
        m_releaseTimer->start();
}

void HistoryBrowser::releaseSomeChunks()
{
    // The 200,000 chunks of a query at the bound took a third of a second
    // to release at once.
    constexpr int SliceMs = 10;
    constexpr int Batch = 500;
    QElapsedTimer spent;
    spent.start();
    // Time is checked only after every batch of 500: at the 200,000 bound that is 400 batches over
    // several timer runs.
    while (!m_released.isEmpty() && spent.elapsed() < SliceMs)
        for (int i = 0; i < Batch && !m_released.isEmpty(); ++i)
            m_released.takeLast()->Release();
    if (!m_released.isEmpty())
        m_releaseTimer->start();
}

// Without a session the request is not sent.
void HistoryBrowser::send(int code, const QByteArray &payload)
{
    if (m_context.session)
        m_context.session->sendRequest(code, payload);
}

// ---- status ---------------------------------------------------------------------

void HistoryBrowser::setRanges(const QStringList &fields)
{
    // Field order is statistics first, last and count, then chunks first, last and count; callers
    // check that there are at least 6 fields.
    setStatsRange(fromWire(fields.at(0)), fromWire(fields.at(1)), fields.at(2).toLongLong());
    setChunksRange(fromWire(fields.at(3)), fromWire(fields.at(4)), fields.at(5).toLongLong());
}

// A short status returns false and leaves the dialog hidden; a full one fills both ranges and
// shows the browser idle.
bool HistoryBrowser::historyStatus(const QStringList &fields)
{
    if (fields.size() < 6)
        return false;
    setRanges(fields);
    setWindowModality(Qt::ApplicationModal);
    show();
    enableActions(true);
    return true;
}

void HistoryBrowser::historyStatusRefreshed(const QStringList &fields)
{
    // A short refresh keeps the ranges shown but still ends the busy state.
    if (fields.size() >= 6)
        setRanges(fields);
    enableActions(true);
}

void HistoryBrowser::setStatsRange(const QDateTime &first, const QDateTime &last, qint64 count)
{
    showHistoryRange(m_statFrom, m_statTo, m_statCount, m_statsFrom, m_statsTo, first, last, count);
}

void HistoryBrowser::setChunksRange(const QDateTime &first, const QDateTime &last, qint64 count)
{
    showHistoryRange(m_chunkFrom, m_chunkTo, m_chunkCount, m_chunksFrom, m_chunksTo, first, last, count);
}

// ---- streaming ------------------------------------------------------------------

void HistoryBrowser::startStreamProgress(int total)
{
    // The pending paint is stopped so an old m_streamed is not drawn on the new bar; a negative
    // total becomes 0.
    m_progressTimer->stop();
    m_streamed = 0;
    m_progress->setValue(0);
    m_progress->setMaximum(qMax(0, total));
    m_progress->setMinimum(0);
    m_progress->setTextVisible(true);
}

void HistoryBrowser::stepStreamProgress()
{
    // Painting the bar for each of thousands of pages would cost more than
    // the pages themselves.
    ++m_streamed;
    if (!m_progressTimer->isActive())
        m_progressTimer->start();
}

// Only the first id matters: the stream asks for ids from it upward.
void HistoryBrowser::beginStatsStream(qint64 firstId, qint64)
{
    m_nextStatsId = firstId;
    m_statsAtEnd = false;
}

void HistoryBrowser::beginChunksStream(int, int)
{
    // Cursor 0, and the first chunk is then taken whatever its id (see addHistoryChunk).
    m_chunkCursor = 0;
}

bool HistoryBrowser::addStatsSample(const QStringList &fields)
{
    if (fields.isEmpty())
        return false;
    // The page is the sample's text form as a whole; its first line is the
    // id the sample is known by, so it is both the cursor and part of the
    // sample. A final line break adds nothing (a sample never ends in an
    // empty line).
    const qint64 id = fields.first().toLongLong();
    // An id below the one asked for is a repeat or an older page; refusing it ends the stream in
    // statsPageReceived.
    if (id < m_nextStatsId)
        return false;
    m_statsCursor = id;
    int end = fields.size();
    // For example "42", "a", "b", "" gives three lines, and the final empty field is dropped.
    if (end > 1 && fields.last().isEmpty())
        --end;
    QList<QByteArray> lines;
    lines.reserve(end);
    for (int i = 0; i < end; ++i)
        lines << fields.at(i).toUtf8();
    auto *sample = new RConsoleStatisticsSample;
    if (!sample->Unmarshall(lines)) {
        delete sample;
        return false;
    }
    // Each sample's offset is counted from the first sample kept, or from itself when it is the
    // first.
    const qint64 origin =
        m_samples.isEmpty() ? sample->getSampleTime() : m_samples.first()->getSampleTime();
    // Taken apart as unsigned: times far apart wrap as they always did,
    // without overflowing.
    sample->setStatsOffset(quint64(sample->getSampleTime()) - quint64(origin));
    m_samples.append(sample);
    // At the largest id no next id exists, and id + 1 would overflow, so the stream ends there.
    m_statsAtEnd = id == std::numeric_limits<qint64>::max();
    if (!m_statsAtEnd)
        m_nextStatsId = id + 1;
    return true;
}

bool HistoryBrowser::statsStreamGoesOn() const
{
    // Ends at the dispatcher's last id or once m_sampleLimit samples are held.
    return !m_statsAtEnd && m_samples.size() < m_sampleLimit;
}

bool HistoryBrowser::addHistoryChunk(const QByteArray &text)
{
    // A chunk that is refused or fails to parse is released here, so only stored chunks stay
    // alive.
    auto *chunk = new historyChunk(0, nullptr);
    // A final line break adds nothing: a chunk's text never ends in an
    // empty line.
    if (!chunk->Unmarshall(text.endsWith('\n') ? text.chopped(1) : text)) {
        chunk->Release();
        return false;
    }
    // Each page is asked for after the last id: one that is not past it
    // would be asked for again and again.
    if (!m_chunks.isEmpty() && chunk->getId() <= m_chunkCursor) {
        chunk->Release();
        return false;
    }
    m_chunkCursor = chunk->getId();
    m_chunks.append(chunk);
    // The tally grows with each chunk, so the report does not have to go over them all again.
    m_chunkTally.add(*chunk);
    return true;
}

void HistoryBrowser::refuseReply()
{
    // A header that does not say what follows would leave the browser
    // waiting for pages that never come.
    cancelQuery();
    // Queued so the message box, with its own event loop, opens only after the current reply has
    // been handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QSkinnedMessageBox::critical(
                this, RovaneTexts::title(),
                tr("The Dispatcher service sent an invalid reply. The query has been ended."));
        },
        Qt::QueuedConnection);
}

// Header fields: 0 and 1 start the stream, 2 is the dispatcher's count. Replies for a query other
// than the running one are ignored.
bool HistoryBrowser::acceptStream(Query query, const QStringList &fields)
{
    if (m_query != query)
        return false;
    if (fields.size() < 3) {
        refuseReply();
        return false;
    }
    // The bar runs to what the query will hold: the bound when the
    // dispatcher counts more.
    const int bound = query == Query::Stats ? m_sampleLimit : m_chunkLimit;
    // For example, a count of 300000 with a chunk limit of 200000 gives a bar maximum of 200000.
    startStreamProgress(int(qBound<qint64>(0, fields.at(2).toLongLong(), bound)));
    return true;
}

// An abort takes effect here: the page is dropped, the query is cancelled, and no next page is
// asked for.
bool HistoryBrowser::takePage(Query query)
{
    if (m_query != query)
        return false;
    if (m_abortRequested) {
        cancelQuery();
        return false;
    }
    stepStreamProgress();
    return true;
}

void HistoryBrowser::finishQuery(void (HistoryBrowser::*show)())
{
    // m_query is cleared first, so a later page or "done" for this query is ignored. The view is
    // queued rather than opened inside the reply handler.
    m_query = Query::None;
    QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void HistoryBrowser::statsQueryAccepted(const QStringList &fields)
{
    if (!acceptStream(Query::Stats, fields))
        return;
    beginStatsStream(fields.at(0).toLongLong(), fields.at(1).toLongLong());
    // A negative count is kept as 0, so the "out of" check below never triggers on it.
    m_samplesCounted = qMax<qint64>(0, fields.at(2).toLongLong());
    send(Code::StatsHistoryNextPage, QStringLiteral("%1\n").arg(nextStatsId()).toUtf8());
}

void HistoryBrowser::statsPageReceived(const QStringList &fields)
{
    if (!takePage(Query::Stats))
        return;
    // A page that fails to parse or repeats an id also ends the stream, with what was gathered so
    // far.
    if (addStatsSample(fields) && statsStreamGoesOn()) {
        send(Code::StatsHistoryNextPage, QStringLiteral("%1\n").arg(nextStatsId()).toUtf8());
        return;
    }
    // Ended here, not by the dispatcher: the view tells what it left out.
    if (m_samplesCounted > m_samples.size())
        m_samplesOutOf = m_samplesCounted;
    finishStatsQuery();
}

// The dispatcher's end of stream finishes only a statistics query still running.
void HistoryBrowser::statsQueryDone()
{
    if (m_query == Query::Stats)
        finishStatsQuery();
}

void HistoryBrowser::finishStatsQuery()
{
    finishQuery(&HistoryBrowser::showStatsGraph);
}

void HistoryBrowser::chunksQueryAccepted(const QStringList &fields)
{
    if (!acceptStream(Query::Chunks, fields))
        return;
    beginChunksStream(fields.at(0).toInt(), fields.at(1).toInt());
    m_chunksCounted = qMax<qint64>(0, fields.at(2).toLongLong());
    send(Code::ChunkHistoryNextPage, QStringLiteral("%1\n").arg(lastChunkId()).toUtf8());
}

void HistoryBrowser::chunkPageReceived(const QByteArray &payload)
{
    if (!takePage(Query::Chunks))
        return;
    // A refused chunk or reaching m_chunkLimit ends the stream here.
    if (addHistoryChunk(payload) && m_chunks.size() < m_chunkLimit) {
        send(Code::ChunkHistoryNextPage, QStringLiteral("%1\n").arg(lastChunkId()).toUtf8());
        return;
    }
    // Ended here, not by the dispatcher: the report tells what it left out.
    if (m_chunksCounted > m_chunks.size())
        m_chunksOutOf = m_chunksCounted;
    finishChunksQuery();
}

void HistoryBrowser::chunksQueryDone()
{
    if (m_query == Query::Chunks)
        finishChunksQuery();
}

void HistoryBrowser::finishChunksQuery()
{
    finishQuery(&HistoryBrowser::showChunksReport);
}

// ---- views ----------------------------------------------------------------------

void HistoryBrowser::showStatsGraph()
{
    // The form is re-enabled before any message, so the user can refine the query right away.
    enableActions(true);
    // A graph needs at least three samples; fewer leaves the samples held, and no view opens.
    if (m_samples.size() < 3) {
        QSkinnedMessageBox::critical(
            this, RovaneTexts::title(),
            tr("Not enough samples to display a valid graph! Please refine your query!"));
        return;
    }
    // Series and view live on the stack for the modal exec only; the samples stay with the browser
    // afterwards.
    StatisticsSeries series(&m_samples);
    StatisticsView view(&series, &series, nullptr, &m_samples, m_context, this, m_samplesOutOf);
    view.setSummariesVisible(false);
    view.exec();
}

void HistoryBrowser::showChunksReport()
{
    enableActions(true);
    if (m_chunks.isEmpty()) {
        QSkinnedMessageBox::critical(
            this, RovaneTexts::title(),
            tr("Not enough samples to display a valid report! Please refine your query!"));
        return;
    }
    // The running tally gives the report its resume without another pass, and m_chunksOutOf is 0
    // when the list is complete.
    const ChunksHistorySummary summary = m_chunkTally.summary();
    ChunksHistoryView report(&m_chunks, this, m_chunksOutOf, &summary);
    report.exec();
}

// ---- requests -------------------------------------------------------------------

bool HistoryBrowser::equalBoundsRefused(const QComboBox *range, const QDateTimeEdit *from,
                                        const QDateTimeEdit *to)
{
    if (range->currentIndex() != 0 || from->dateTime() != to->dateTime())
        return false;
    QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                 tr("The starting and ending times must not be equal!"));
    return true;
}

void HistoryBrowser::requestRange(const QComboBox *range, const QDateTimeEdit *from,
                                  const QDateTimeEdit *to, qint64 *start, qint64 *end)
{
    const int index = range->currentIndex();
    // Index 0, or any index outside the table, takes the bounds from the edits.
    if (index <= 0 || index >= int(sizeof(kRangeSeconds) / sizeof(kRangeSeconds[0]))) {
        *start = from->dateTime().toSecsSinceEpoch();
        *end = to->dateTime().toSecsSinceEpoch();
        return;
    }
    // For example, index 3 at now = 1000000 gives start 740800 (three days earlier) and end
    // 1000000.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    *start = now - kRangeSeconds[index];
    *end = now;
}

void HistoryBrowser::slotStatsBrowse()
{
    // Clears an abort left by hiding the dialog, which would otherwise end the new query at its
    // first page.
    m_abortRequested = false;
    if (equalBoundsRefused(m_statsRange, m_statsFrom, m_statsTo))
        return;
    qint64 start = 0, end = 0;
    requestRange(m_statsRange, m_statsFrom, m_statsTo, &start, &end);
    // Old samples are freed before the request, so the new stream starts with an empty list.
    clearSamples();
    send(Code::StatsHistoryQuery, tr("%1\n%2\n").arg(start).arg(end).toUtf8());
    startQuery(Query::Stats);
}

void HistoryBrowser::slotChunksBrowse()
{
    m_abortRequested = false;
    if (equalBoundsRefused(m_chunksRange, m_chunksFrom, m_chunksTo))
        return;
    qint64 start = 0, end = 0;
    requestRange(m_chunksRange, m_chunksFrom, m_chunksTo, &start, &end);
    const int index = m_filter->currentIndex();
    // Unfiltered sends a single empty line, so the request keeps the same number of lines.
    QString filter = QStringLiteral("\n");
    if (index > 0 && index < int(sizeof(kFilterKeys) / sizeof(kFilterKeys[0]))) {
        // A line break in the value would shift the request's fields.
        QString value = m_filterText->text();
        // For example, "a\nb" is sent as "a b".
        value.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        // For example, index 2 with "shot" sends "jobname\nshot".
        filter = QLatin1String(kFilterKeys[index]) + value;
    }
    releaseChunks();
    send(Code::ChunkHistoryQuery, tr("%1\n%2\n%3\n").arg(start).arg(end).arg(filter).toUtf8());
    startQuery(Query::Chunks);
}

bool HistoryBrowser::confirmClear(const QComboBox *range, const QDateTimeEdit *from,
                                  const QDateTimeEdit *to, qint64 *start, qint64 *end)
{
    if (equalBoundsRefused(range, from, to))
        return false;
    const ModalSendGuard guard(m_context.session);
    // The question is asked before anything is read or sent; a No leaves the form as it was.
    const int answer = QSkinnedMessageBox::question(
        this, RovaneTexts::title(), tr("Are you sure you want to clear the selected range ?"),
        QMessageBox::Yes | QMessageBox::No);
    // A clear that cannot go out leaves nothing waiting for its answer.
    if (answer != QMessageBox::Yes || !m_context.session || !m_context.session->isOnline())
        return false;
    // The range is taken after the answer, so a preset is measured from the moment of confirming.
    requestRange(range, from, to, start, end);
    return true;
}

void HistoryBrowser::slotStatsClear()
{
    qint64 start = 0, end = 0;
    if (!confirmClear(m_statsRange, m_statsFrom, m_statsTo, &start, &end))
        return;
    clearSamples();
    send(Code::ClearStatsHistory, tr("%1\n%2\n").arg(start).arg(end).toUtf8());
    // No page handler takes Query::Clear; the browser stays busy until a call re-enables it, such
    // as historyStatusRefreshed or a lost connection.
    startQuery(Query::Clear);
}

void HistoryBrowser::slotChunksClear()
{
    qint64 start = 0, end = 0;
    if (!confirmClear(m_chunksRange, m_chunksFrom, m_chunksTo, &start, &end))
        return;
    releaseChunks();
    send(Code::ClearChunkHistory, tr("%1\n%2\n").arg(start).arg(end).toUtf8());
    startQuery(Query::Clear);
}

// The answer only sets the flag; the query ends when its next page reaches takePage.
void HistoryBrowser::slotAbortQuery()
{
    const int answer = QSkinnedMessageBox::question(
        this, RovaneTexts::title(), tr("Are you sure you want to abort the current query ?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_abortRequested = true;
}

void HistoryBrowser::statsRangeChanged()
{
    enableCustomBounds(m_statsRange, m_statsFrom, m_statsTo);
}

void HistoryBrowser::chunksRangeChanged()
{
    enableCustomBounds(m_chunksRange, m_chunksFrom, m_chunksTo);
}

void HistoryBrowser::chunksFilterChanged()
{
    // The text is used only with a filter key, so the field is off while unfiltered.
    m_filterText->setEnabled(m_filter->currentIndex() != 0);
}

// ---- archives -------------------------------------------------------------------

void HistoryBrowser::importStatsArchive()
{
    // Old samples are freed first, so the list holds only what the archive gives.
    clearSamples();
    const auto read = [](XmlTargetReader &reader, QIODevice *device) { return readStatsArchive(reader, device); };
    if (importHistoryArchive(this, &m_samples, read))
        showStatsGraph();
}

void HistoryBrowser::importChunksArchive()
{
    releaseChunks();
    const auto readArchive = [](XmlTargetReader &reader, QIODevice *device) {
        return readHistoryChunksArchive(reader, device);
    };
    // The result is kept, not returned at once: the tally below must cover whatever the list holds
    // either way.
    const bool read = importHistoryArchive(this, &m_chunks, readArchive);
    // Chunks read from an archive did not pass through addHistoryChunk, so they are tallied here.
    for (const historyChunk *chunk : qAsConst(m_chunks))
        m_chunkTally.add(*chunk);
    // The report opens only when the whole archive was read.
    if (read)
        showChunksReport();
}
