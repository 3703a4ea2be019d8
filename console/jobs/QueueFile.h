#pragma once

#include <QList>
#include <QString>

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

// Jobs read are appended to `jobs` and owned by the caller, also after a
// failed read (as far as the document could be read).
bool readQueueFile(const QString &path, QList<job *> &jobs, QString &dispatcherAddress,
                   QString &username, qint64 *lastUpdateTime, QString *error);
