#pragma once

#include <QFileDevice>
#include <QString>

namespace RFramework {

// Files that may hold farm data (logs, records, exports, configuration) are
// readable by their owner only from the moment they exist. Narrowing the mode
// after creation is not enough: another user who opens the file in between
// keeps a handle and reads whatever is written later.

// Opens `file` (a QFile, QSaveFile or QTemporaryFile) so that whatever the
// open creates, the file or a QSaveFile's temporary, has no group or other
// bits. An existing file it writes over is narrowed first, so that a
// QSaveFile does not copy a wider mode onto the new content.
bool openOwnerOnly(QFileDevice &file, QIODevice::OpenMode mode);

// Makes `path` and its missing parents; the folders made are entered by
// their owner only.
bool makeOwnerOnlyPath(const QString &path);

// Takes group and other bits away from an existing file or folder.
bool narrowToOwner(const QString &path);

// For a file that another part (QSettings, QPrinter) writes later: narrows it
// when it exists, else makes it empty and owner-only, so that what writes it
// later keeps that mode.
bool prepareOwnerOnly(const QString &path);

// Files the program runs that hold nothing secret (job templates): others
// may read them, only their owner may change them, whatever the creation
// mask; a stricter mask stays.
bool openOwnerWritable(QFileDevice &file, QIODevice::OpenMode mode);
bool makeOwnerWritablePath(const QString &path);
// Takes group and other write bits away from an existing file or folder.
bool narrowToOwnerWritable(const QString &path);
// Whether someone else than the owner may change the file or folder (group
// or other write bits); false for a path that does not exist.
bool othersMayWrite(const QString &path);

} // namespace RFramework
