#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QSaveFile;
class QThread;
class job;

// The queue cache (queue.xml) written and read as a stream of bytes at the
// speed of the disk. The file is the jobs document the stream classes write
// (JobFiles.h), byte for byte, with chunks and flags.
//
// The reader takes the layout this writer (and the stream writer before it)
// produces in one pass over the mapped file; a file it does not know how to
// take that way (comments, CDATA, unknown elements, entities it does not
// decode, a broken document) is read by the stream reader instead, so it
// reads exactly as before, errors included.

// Writes through QSaveFile: a failed write leaves the old file in place;
// false with the reason in `error`.
bool writeQueueFile(const QString &path, const QList<job *> &jobs, const QString &dispatcherAddress,
                    const QString &username, qint64 lastUpdateTime, QString *error);

// The same file written a job at a time, so that a large queue can be
// written over many turns of the event loop: each job after its children,
// as writeQueueFile orders them. commit() may run on another thread (it
// waits for the disk); nothing else may run meanwhile.
class QueueFileWriter
{
public:
    QueueFileWriter(const QString &path, const QString &dispatcherAddress, const QString &username,
                    qint64 lastUpdateTime);
    ~QueueFileWriter();
    QueueFileWriter(const QueueFileWriter &) = delete;
    QueueFileWriter &operator=(const QueueFileWriter &) = delete;

    // False with the reason in error().
    bool open();
    bool add(const job *item);
    // Ends the document, puts it on the disk and in place of the old file;
    // a writer that failed before leaves the old file as it was. On another
    // thread, `home` is the thread the file is handed back to.
    bool commit(QThread *home = nullptr);
    QString error() const { return m_error; }

private:
    bool flush();

    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_out;
    QString m_address;
    QString m_user;
    qint64 m_lastUpdateTime = 0;
    bool m_failed = false;
    QString m_error;
};

// Jobs read are appended to `jobs` and owned by the caller, also after a
// failed read (as far as the document could be read).
bool readQueueFile(const QString &path, QList<job *> &jobs, QString &dispatcherAddress,
                   QString &username, qint64 *lastUpdateTime, QString *error);
