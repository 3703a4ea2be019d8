#pragma once

#include <QAbstractItemModel>
#include <QFutureWatcher>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMultiMap>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

namespace RFramework {
class PacedTask;
class PaceSlice;
}

class chunk;
class historyChunk;
class consolePreferences;
class jobsBaseModel;

// The rows of a job's chunks window: one top row per chunk of the job's
// list and, below it, one row per render history record of that chunk.
// Texts are made when a row is drawn, from the chunk or record itself, so a
// list of hundreds of thousands of chunks costs a few words a row.
//
// Filling is paced: the rows come within a few turns of the event loop,
// never in one long turn. The rows are always sorted by one column; a sort
// of a long list is done on a thread of its own from a copy of the keys,
// and a live change of a chunk that moves it in that order is placed again
// shortly after its texts change, with the other changes that came meanwhile.
//
// The model holds a reference of each chunk and record it shows, so it
// never shows a released one; whether a row still stands for its chunk or
// record (the window's links) is said apart, by linkChunks and linkHistory.
class ChunksModel : public QAbstractItemModel
{
public:
    enum Column {
        IdColumn,
        AbsoluteFramesColumn,
        RelativeFramesColumn,
        StatusColumn,
        RequeuedColumn,
        StartingTimeColumn,
        EndingTimeColumn,
        SpanColumn,
        RenderedByColumn,
        ResultsColumn,
        ColumnCount
    };

    // The five status icons.
    struct Icons
    {
        QIcon onQueue, started, completed, warning, error;
    };

    // Lists up to this long are filled at once, longer ones over turns.
    static constexpr int ImmediateFillRows = 5000;
    // Lists at least this long are sorted on a thread of their own.
    static constexpr int ThreadedSortRows = 20000;
    // How long a changed chunk's texts show before its row is placed again
    // in the sort order, together with the changes that came meanwhile.
    static constexpr int ReplaceDelayMs = 100;

    // What a row compares by a column: ids, counts and times as integers,
    // frame numbers as floating point, the rest as texts, code unit by code
    // unit.
    enum class KeyKind { Integer, Real, Text };
    struct Key
    {
        qint64 integer = 0;
        double real = 0;
        QString text;
    };

    ChunksModel(const consolePreferences *preferences, const jobsBaseModel *jobs, Icons icons,
                QObject *parent = nullptr);
    ~ChunksModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Asked while rows come, it is done once they are all there; asked
    // for a long list, the rows move once the thread has sorted them.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows the chunks, in order of chunk id, each with the records filed
    // under its chunk id; the rows come over the next turns. The records
    // take the frame numbers' form of `floating` until the next fill.
    void fill(const QList<chunk *> &chunks, const QMultiMap<int, historyChunk *> &history,
              bool floating);
    // No rows, nothing pending.
    void clear();
    bool isFilling() const { return m_filling != nullptr; }
    bool isSorting() const { return m_sorting != nullptr; }
    // Done once every row is there, at once when none is coming.
    void whenFilled(std::function<void()> done);

    // Whether the rows stand for their chunks and records: an invalidated
    // list and records that a new history download let go keep their
    // texts but no longer act for anything.
    void unlinkChunks() { m_chunksLinked = false; }
    void unlinkHistory() { m_historyLinked = false; }

    // The chunk or record a row stands for; none for a row that is not of
    // that kind or that lost its link.
    chunk *chunkAt(const QModelIndex &index) const;
    historyChunk *historyAt(const QModelIndex &index) const;
    // The top row of a chunk; invalid when it has none yet.
    QModelIndex indexOf(const chunk *item) const;
    // The first top row, in the shown order, of a chunk id.
    QModelIndex firstIndexOfChunkId(int chunkId) const;
    bool hasChunkRows() const { return m_chunksLinked && !m_order.isEmpty(); }

    // A chunk's data changed: its row shows it now and moves to its place
    // in the order shortly.
    void chunkChanged(const chunk *item);
    // Every chunk row's texts again (a display preference changed).
    void chunksChanged();

private:
    struct Record
    {
        chunk *held = nullptr;
        QVector<historyChunk *> history;
    };

    int recordOfRow(int row) const { return m_order.at(row); }
    bool isHistoryIndex(const QModelIndex &index) const { return index.internalId() != 0; }
    QVariant chunkData(const chunk *item, int column, int role) const;
    QVariant historyData(const historyChunk *record, int column, int role) const;
    QString chunkStatusText(int status) const;
    QIcon chunkIcon(int status) const;

    // Keeps the fill's slices going until the rows are all there.
    bool fillSlice(const RFramework::PaceSlice &slice);
    void endFill();
    void releaseIncomingHistory();
    void startSort(int column, Qt::SortOrder order);
    void sortNow(int column, Qt::SortOrder order);
    void takeSorted(quint64 generation, const QVector<int> &order);
    // Puts the rows in this order (and each row's records in the sort
    // order), keeping the views' indexes on their rows.
    void applyOrder(const QVector<int> &order, bool sortChildren);
    void sortChildren(QVector<historyChunk *> &records) const;
    // Places the changed chunks' rows where the order wants them.
    void placeChanged();
    bool recordLess(int left, int right) const;
    static KeyKind kindOf(int column);
    static bool keyLess(KeyKind kind, const Key &left, const Key &right);
    Key chunkKey(const chunk *item, int column) const;
    Key historyKey(const historyChunk *record, int column) const;

    const consolePreferences *m_preferences;
    const jobsBaseModel *m_jobs;
    Icons m_icons;
    QVector<Record> m_records;
    QVector<int> m_order;       // shown row -> record
    QVector<int> m_rowOfRecord; // record -> shown row
    QHash<const chunk *, int> m_recordOfChunk;
    bool m_chunksLinked = true;
    bool m_historyLinked = true;
    bool m_historyFloating = false;
    int m_sortColumn = IdColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // A sort asked for while the rows come or the thread sorts.
    int m_wantedColumn = IdColumn;
    Qt::SortOrder m_wantedOrder = Qt::AscendingOrder;
    // Bumped by every fill, clear and sort: a sort's result for an older
    // one is dropped.
    quint64 m_generation = 0;

    // The fill under way: the chunks still to make rows of.
    QList<chunk *> m_incoming;
    QMultiMap<int, historyChunk *> m_incomingHistory;
    int m_incomingAt = 0;
    bool m_incomingSorted = true;
    RFramework::PacedTask *m_filling = nullptr;
    std::vector<std::function<void()>> m_whenFilled;

    QFutureWatcher<QVector<int>> *m_sorting = nullptr;
    QSet<int> m_changed;
    QTimer m_placeTimer;
};
