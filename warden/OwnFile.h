#pragma once

#include <QString>

#include <sys/types.h>

// The files the warden keeps in its state folder (records and output),
// opened so that nothing put in their place can hold the window or be taken
// for them: never waiting (a FIFO there would keep open() waiting for a
// writer as long as none comes), never through a link, and only a regular
// file of the user's that no one else may change and that no other name
// reaches (writing it would change the file of that name too), judged on
// the descriptor opened rather than on the name, which may change between
// a look and the open.
namespace OwnFile {

// A descriptor of the file for blocking input and output, or -1 with
// *error (when given) saying why.
int open(const QString &path, int flags, QString *error = nullptr, mode_t mode = 0);
// What keeps an open descriptor from being taken as a file of the user's
// own; empty when nothing does.
QString problemWith(int descriptor);

} // namespace OwnFile
