#pragma once

#include <QSkinnedDialog.h>

#include <QByteArray>
#include <QList>
#include <QSet>

class ChunksHistoryModel;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class historyChunk;

// What the report's "Query resume" box says of a list of history chunks.
struct ChunksHistorySummary
{
    int count = 0;
    int completed = 0;
    int warnings = 0;
    int errors = 0; // timed-out chunks included
    int aborted = 0;
    qint64 earliestStart = 0; // 0 when no chunk has a start time
    qint64 latestEnd = 0;
    qint64 totalTime = 0;    // seconds over all chunks
    qint64 finishedTime = 0; // over the chunks that were not aborted
    qint64 frames = 0;       // packet sizes summed
    int uniqueJobs = 0;
    int uniqueProjectPaths = 0;
    int uniqueProjects = 0;
    int uniqueDepartments = 0;
    int uniqueHosts = 0;

    static ChunksHistorySummary of(const QList<historyChunk *> &chunks);
    // A chunk's processing time: end less start, never below 0.
    static qint64 span(const historyChunk &chunk);
    // "hh:mm:ss" with the hours unbounded (100000 s is 27:46:40).
    static QString spanText(qint64 seconds);
    // The untranslated outcome text ("Completed successfully", "Timed out"...).
    static const char *outcomeText(int status);
    // Averages and the efficiency, 0 where there is nothing to divide by.
    double averagePerChunk() const;
    double averagePerFrame() const;
    double efficiency() const;
};

// A summary made as the chunks come, one at a time: a query's report then
// opens without going over all of them again.
class ChunksHistoryTally
{
public:
    void add(const historyChunk &chunk);
    void clear() { *this = ChunksHistoryTally(); }
    // The counts of distinct texts filled in.
    ChunksHistorySummary summary() const;

private:
    ChunksHistorySummary m_summary;
    QSet<QByteArray> m_jobs, m_paths, m_projects, m_departments, m_hosts;
};

// The chunk history of one query or archive: one row per history chunk, the
// query resume, and exports to a chunk archive or a spreadsheet. It reads
// the browser's list, which outlives it, and changes nothing in it.
class ChunksHistoryView : public QSkinnedDialog
{
    Q_OBJECT

public:
    // outOf: the chunks of the query when the list holds only the first of
    // them (the report says so, and that its resume covers those); 0 when
    // the list is all of it.
    // summary: what the resume says of the list when the caller has it
    // already; made from the list when null.
    ChunksHistoryView(QList<historyChunk *> *chunks, QWidget *parent = nullptr, qint64 outOf = 0,
                      const ChunksHistorySummary *summary = nullptr);
    ~ChunksHistoryView() override;

    QTableView *tree() const { return m_tree; }
    QMenu *exportMenu() const { return m_exportMenu; }
    QString resumeText(const QString &name) const;

public slots:
    void actExportArchive();
    void actExportXls();

private:
    void buildForm();
    void fillResume(const ChunksHistorySummary &summary, qint64 outOf);

    QList<historyChunk *> *m_chunks;
    ChunksHistoryModel *m_rows = nullptr;
    QTableView *m_tree = nullptr;
    QPushButton *m_exportButton = nullptr;
    QLabel *m_boundNote = nullptr;
    QMenu *m_exportMenu = nullptr;
};
