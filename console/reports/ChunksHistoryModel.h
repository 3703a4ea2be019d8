#pragma once

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QIcon>
#include <QList>

class historyChunk;

// The report's rows: one per history chunk of a list it reads and never
// changes, 21 columns. A cell's text is made when a view asks for it, so a
// report of 200,000 chunks opens at once and holds no text of its own.
class ChunksHistoryModel : public QAbstractTableModel
{
    // Its texts are the report's.
    Q_DECLARE_TR_FUNCTIONS(ChunksHistoryView)

public:
    enum { ColumnCount = 21 };

    struct Icons
    {
        QIcon completed;
        QIcon warnings;
        QIcon errors;
        QIcon aborted;
    };

    ChunksHistoryModel(const QList<historyChunk *> *chunks, const Icons &icons, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A cell's text as the table and the spreadsheet show it.
    static QString cellText(const historyChunk &chunk, int column);

private:
    const QIcon &iconOf(const historyChunk &chunk) const;

    const QList<historyChunk *> *m_chunks;
    Icons m_icons;
    QStringList m_headers;
};
