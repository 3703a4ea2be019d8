#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace RService {

// Consoles before the in-memory login files wrote net's login and the remote
// shell's password to a folder of their own in the temporary folder,
// "<application name>-XXXXXX" (mode 0700) holding one file, "login" or
// "password" (0600), and removed it when the program had ended: a console
// killed meanwhile left it there. The name tells neither which console made
// it nor whether that console still runs, so such folders of this user are
// removed only while no other process of this user runs `programName` (a
// process name, as the system gives it: at most 15 bytes of the program's
// file name). Anything else in the folder is left alone. Gives the folders
// removed.
QStringList sweepLeftLoginFolders(const QString &temporaryFolder, const QString &applicationName,
                                  const QString &programName);
// The same, with the look at the other processes given: `anotherConsoleRuns`
// is asked once, after the folders were listed and before any is removed.
QStringList sweepLeftLoginFolders(const QString &temporaryFolder, const QString &applicationName,
                                  const std::function<bool()> &anotherConsoleRuns);

} // namespace RService
