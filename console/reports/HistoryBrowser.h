#pragma once

#include "ChunksHistoryView.h"
#include "RConsoleStatisticsSample.h"
#include "ReportsContext.h"

#include <QSkinnedDialog.h>

#include <QDateTime>
#include <QList>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class historyChunk;

// The dispatcher's stored history: what it holds of statistics samples and
// chunk history, queries of a time range streamed page by page (with a
// progress bar and an abort) and shown in a statistics view or a chunk
// history report, clearing a range, and opening archives saved earlier.
//
// The console creates one, hidden, and hands it the history replies of the
// dispatcher through the entry points below; the browser asks for every
// next page itself, so at most one page request is ever outstanding. The
// views open on a later turn of the event loop, never inside the message
// handling that ended the query. A query still running when the session
// goes offline ends there.
class HistoryBrowser : public QSkinnedDialog
{
    Q_OBJECT

public:
    // Most samples and chunks one query holds: a dispatcher that keeps
    // sending ends the query there, with what came shown.
    static constexpr int MaxSamples = 500000;
    static constexpr int MaxChunks = 200000;

    // Uses the context's session, preferences and dispatcher status; a
    // chunk query holds at most chunkLimit chunks, a statistics query at
    // most sampleLimit samples.
    explicit HistoryBrowser(const ReportsContext &context, QWidget *parent = nullptr,
                            int chunkLimit = MaxChunks, int sampleLimit = MaxSamples);
    ~HistoryBrowser() override;

    // ---- Dispatcher replies ----
    // 1000: the history status; with six fields the browser shows its
    // ranges, comes up modal and idle. False (still hidden) otherwise.
    bool historyStatus(const QStringList &fields);
    // 1010 and 1011: the status again after a clear; back to idle.
    void historyStatusRefreshed(const QStringList &fields);
    // 1002: first id, last id, number of samples; asks for the first.
    void statsQueryAccepted(const QStringList &fields);
    // 1001: one sample's text form, whose first line is the sample's id
    // (its time); asks for the next.
    void statsPageReceived(const QStringList &fields);
    // 1003.
    void statsQueryDone();
    // 1005: two counters, number of history chunks; asks for the first.
    void chunksQueryAccepted(const QStringList &fields);
    // 1004: one history chunk's text; asks for the next.
    void chunkPageReceived(const QByteArray &payload);
    // 1006.
    void chunksQueryDone();
    // The dispatcher link is gone: a running query ends, nothing is kept.
    void connectionLost();

    // ---- What the replies do, step by step ----
    void setStatsRange(const QDateTime &first, const QDateTime &last, qint64 count);
    void setChunksRange(const QDateTime &first, const QDateTime &last, qint64 count);
    // The bar runs from 0 to total and shows the count; the pages a query
    // streams reach it at most every ProgressIntervalMs, not one by one.
    void startStreamProgress(int total);
    void stepStreamProgress();
    static constexpr int ProgressIntervalMs = 50;
    // Ids are sample times: 64 bits.
    void beginStatsStream(qint64 firstId, qint64 lastId);
    qint64 nextStatsId() const { return m_nextStatsId; }
    // Reads one page's sample; its offset counts from the query's first
    // sample. False for fields that hold no sample, and for a page whose id
    // is not past the last one (asked again, it would come for ever).
    bool addStatsSample(const QStringList &fields);
    // Whether the query may ask for another sample: false past the last
    // id there is and at the bound.
    bool statsStreamGoesOn() const;
    void beginChunksStream(int first, int second);
    int lastChunkId() const { return m_chunkCursor; }
    // False for a text that holds no chunk, and for a chunk whose id is not
    // past the last one.
    bool addHistoryChunk(const QByteArray &text);
    bool isAbortRequested() const { return m_abortRequested; }
    // Back to idle with both lists emptied and the abort flag cleared.
    void cancelQuery();
    bool isQuerying() const { return m_busy; }

    const StatsSampleList &samples() const { return m_samples; }
    const QList<historyChunk *> &chunks() const { return m_chunks; }
    // The chunks the dispatcher counted for the query when the list holds
    // only the first of them (the query ended at the bound, or at a page
    // that could not be read); 0 when the list is the whole answer.
    qint64 chunksLeftOutOf() const { return m_chunksOutOf; }
    // The same for the samples of a statistics query.
    qint64 samplesLeftOutOf() const { return m_samplesOutOf; }

public slots:
    void enableActions(bool enable);
    void showStatsGraph();
    void showChunksReport();

private slots:
    void slotStatsBrowse();
    void slotStatsClear();
    void slotChunksBrowse();
    void slotChunksClear();
    void statsRangeChanged();
    void chunksRangeChanged();
    void chunksFilterChanged();
    void importStatsArchive();
    void importChunksArchive();
    void slotAbortQuery();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    enum class Query { None, Stats, Chunks, Clear };

    void buildForm();
    QGroupBox *buildQueryBox(const QString &name, const QString &title, QComboBox **range,
                             QDateTimeEdit **from, QDateTimeEdit **to, QPushButton **browse,
                             QPushButton **clear, QPushButton **import, const QString &prefix);
    // The bounds of a request from a range combo and its two edits; false
    // (and the user told) for equal custom bounds.
    bool equalBoundsRefused(const QComboBox *range, const QDateTimeEdit *from,
                            const QDateTimeEdit *to);
    static void requestRange(const QComboBox *range, const QDateTimeEdit *from,
                             const QDateTimeEdit *to, qint64 *start, qint64 *end);
    void send(int code, const QByteArray &payload);
    void startQuery(Query query);
    // Whether a header answers the running query (fields: first id, last
    // id, count); starts the progress. A short header ends the query.
    bool acceptStream(Query query, const QStringList &fields);
    // Whether a page of the running query is wanted: an abort ends it here.
    bool takePage(Query query);
    // The bounds of a clear the user confirmed; false when refused.
    bool confirmClear(const QComboBox *range, const QDateTimeEdit *from, const QDateTimeEdit *to,
                      qint64 *start, qint64 *end);
    // The query ends: the view or report opens on the next turn.
    void finishStatsQuery();
    void finishChunksQuery();
    void finishQuery(void (HistoryBrowser::*show)());
    void refuseReply();
    void setBusyCursor(bool busy);
    void clearSamples();
    // Empties the chunk list; the chunks go on later turns (all of them at
    // once when the browser goes).
    void releaseChunks();
    void releaseSomeChunks();
    void setRanges(const QStringList &fields);

    ReportsContext m_context;
    StatsSampleList m_samples;
    QList<historyChunk *> m_chunks;
    // The id the next statistics page is asked for; the last page's id.
    qint64 m_nextStatsId = 0;
    qint64 m_statsCursor = 0;
    bool m_statsAtEnd = false;
    int m_sampleLimit = MaxSamples;
    // What the dispatcher's header counted; see samplesLeftOutOf().
    qint64 m_samplesCounted = 0;
    qint64 m_samplesOutOf = 0;
    int m_chunkCursor = 0;
    int m_chunkLimit = MaxChunks;
    // What the dispatcher's header counted; see chunksLeftOutOf().
    qint64 m_chunksCounted = 0;
    qint64 m_chunksOutOf = 0;
    // The report's resume of the chunks held, made as they come.
    ChunksHistoryTally m_chunkTally;
    // Chunks let go of: released a slice at a time on later turns.
    QList<historyChunk *> m_released;
    QTimer *m_releaseTimer = nullptr;
    // Pages of the running query, ahead of what the bar shows.
    int m_streamed = 0;
    QTimer *m_progressTimer = nullptr;
    bool m_abortRequested = false;
    bool m_busy = false;
    bool m_cursorSet = false;
    Query m_query = Query::None;

    QLabel *m_statFrom = nullptr;
    QLabel *m_statTo = nullptr;
    QLabel *m_statCount = nullptr;
    QLabel *m_chunkFrom = nullptr;
    QLabel *m_chunkTo = nullptr;
    QLabel *m_chunkCount = nullptr;
    QGroupBox *m_statisticsBox = nullptr;
    QGroupBox *m_jobsBox = nullptr;
    QComboBox *m_statsRange = nullptr;
    QComboBox *m_chunksRange = nullptr;
    QComboBox *m_filter = nullptr;
    QLineEdit *m_filterText = nullptr;
    QDateTimeEdit *m_statsFrom = nullptr;
    QDateTimeEdit *m_statsTo = nullptr;
    QDateTimeEdit *m_chunksFrom = nullptr;
    QDateTimeEdit *m_chunksTo = nullptr;
    QPushButton *m_statsBrowse = nullptr;
    QPushButton *m_statsClear = nullptr;
    QPushButton *m_importStats = nullptr;
    QPushButton *m_chunksBrowse = nullptr;
    QPushButton *m_chunksClear = nullptr;
    QPushButton *m_importJobs = nullptr;
    QPushButton *m_abort = nullptr;
    QProgressBar *m_progress = nullptr;
};
