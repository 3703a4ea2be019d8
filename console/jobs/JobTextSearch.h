#pragma once

#include <QByteArray>
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <rframework/Pacer.h>

class job;
class jobsBaseModel;

// A search text as matched against a job's name and memo, case aside.
class JobTextMatch
{
public:
    explicit JobTextMatch(const QString &text = QString());

    const QString &text() const { return m_text; }
    bool contains(const QByteArray &utf8) const;
    bool matches(const job *item) const;

private:
    QString m_text;
    // The text lowered, when it is all ASCII (empty otherwise): ASCII names
    // and memos are then searched in place, without copies.
    QByteArray m_asciiLower;
};

// Matches a search text against every job of a queue ahead of filtering,
// a slice per turn of the event loop, so that filtering a large
// queue by it afterwards is a look-up per row. Every job gets its own
// verdict and, for a folder, whether anything below it matches.
//
// The verdicts hold only while the queue stays as it was: a row added,
// removed or moved, or a job whose name or memo now matches otherwise,
// starts a running search again and drops the verdicts of a finished one.
class JobTextSearch : public QObject
{
    Q_OBJECT
public:
    enum Verdict { Unknown = -1, NoMatch = 0, MatchesItself = 1, MatchesBelow = 2 };

    explicit JobTextSearch(QObject *parent = nullptr);

    // Starts over with the text, dropping any search under way.
    void start(jobsBaseModel *model, const QString &text);
    void cancel();
    bool isRunning() const { return m_running; }
    // The text whose verdicts are complete, if any.
    bool isReady() const { return m_ready; }
    QString text() const { return m_match.text(); }
    // Verdict bits of a job for the ready text, or Unknown.
    int verdict(const job *item) const;

    // Rows were added, removed or moved.
    void queueChanged();
    // Values of the rows in the range changed; only a row that now matches
    // otherwise than before starts the search again (or drops its verdicts).
    void jobsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

signals:
    void ready(const QString &text);

private:
    // True when the search is done (or dropped).
    bool step(const RFramework::PaceSlice &slice);

    struct Frame
    {
        const job *folder;
        int next;
        bool below;
    };

    QPointer<jobsBaseModel> m_model;
    JobTextMatch m_match;
    QHash<const job *, quint8> m_verdicts;
    QVector<Frame> m_frames;
    RFramework::PacedTask m_slice;
    bool m_running = false;
    bool m_ready = false;
};
