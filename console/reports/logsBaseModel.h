#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class dlog;

// The console's one copy of the dispatcher's event log: a flat model of
// six columns, one row per entry in arrival order, an id map and the
// pending list that a full download fills before it replaces the rows.
//
// Every listed entry (row or pending) holds one reference owned by the model.
class logsBaseModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { StatusIconColumn, TimeColumn, IpColumn, HostColumn, UserColumn,
                  ContentColumn, ColumnCount };
    enum Type { SystemType = 1, UserType = 2, SuccessType = 4, FailureType = 8 };

    explicit logsBaseModel(QObject *parent = nullptr);
    ~logsBaseModel() override;

    // The four type icons (system, user, success, failure) from the skin.
    void setTypeIcons(const QIcon &system, const QIcon &user, const QIcon &success,
                      const QIcon &failure);
    // Where the skin keeps them: the group, and the names in the order above.
    static QString typePicturesGroup() { return QStringLiteral("Logs/"); }
    static QStringList typePictureNames();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Entries never have children: a view lays out a hundred thousand rows
    // without asking each for them.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    static constexpr Qt::ItemFlags RowFlags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static dlog *logAt(const QModelIndex &index);
    const QVector<dlog *> &logs() const { return rows; }
    // What views filter and sort every row by, read once as its entry
    // comes: a new view over a hundred thousand rows reads these instead
    // of every entry.
    struct RowKey
    {
        qint64 time = 0;
        int type = 0;
    };
    const QVector<RowKey> &rowKeys() const { return keys; }
    // Whether no row's time is earlier than the one before (a download and
    // live entries come so): the rows are then in time order already.
    bool timesInOrder() const { return inOrder; }
    int pendingCount() const { return pending.size(); }

    // Takes over the caller's reference: a new last row.
    void addLog(dlog *entry);
    // A failure the console itself saw in what the dispatcher sent: a new
    // last row, dated now, from the dispatcher at that address.
    void addConsoleFailure(const QString &description, const QString &dispatcherAddress,
                           const QString &user);
    // Takes over the references: new last rows, announced as one insertion.
    void addLogs(const QList<dlog *> &entries);
    // The entry of that event id (the latest row with it), or none. The
    // model keeps its reference.
    dlog *getLog(int eventId) const;
    // Takes over the caller's reference; shown at the next flushPending.
    void addPending(dlog *entry);
    // Replaces the rows with the pending entries, in arrival order, followed
    // by the live entries that came during the download and that it did not
    // carry; announced as one reset.
    void flushPending();
    // Removes every row; the pending list stays.
    void clear();

    // Entry points of the dispatcher's log messages. Each unmarshals the
    // fields into a new entry; an entry that does not read is dropped.
    void beginDownload();                                   // 1053
    bool isDownloading() const { return downloading; }
    bool addPendingRecord(const QList<QByteArray> &fields); // 1054 during a download
    bool addLogRecord(const QList<QByteArray> &fields);     // 1057, 1054 afterwards
    // 1055 is flushPending, 1056 is clear.
    // The dispatcher connection is gone: rows and a cut-short download go.
    void connectionLost();

private:
    void dropPending();

    void appendRow(dlog *entry);

    QVector<dlog *> rows;
    QVector<RowKey> keys;
    bool inOrder = true;
    QHash<int, dlog *> ids;
    QList<dlog *> pending;
    // Between a download's start and its flush; rows from liveFrom on came
    // live meanwhile.
    bool downloading = false;
    int liveFrom = 0;
    QIcon typeIcons[4];
};
