#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

namespace RFramework {

// Whether the program may run code from a file: the way a secure shell
// judges its key files. The path is walked from the root one name at a
// time, each link judged as a name of its own before what it leads to is
// walked in turn: every folder, link and file met must belong to the user
// or to root, and no folder may be writable by anyone else, save a folder
// others may write with the sticky bit (/tmp) above a name of the user's
// own, which no one else may then rename or remove. The file itself must be
// writable by no one else.
class TrustedPath
{
    Q_DECLARE_TR_FUNCTIONS(TrustedPath)

public:
    // What readCode found.
    struct Code
    {
        enum Outcome { Read, Missing, Refused };
        Outcome outcome = Missing;
        QByteArray content;
        // Refused: why, naming the path at fault.
        QString refusal;
    };

    // Judges for `user` (the process's real user by default).
    explicit TrustedPath(uid_t user);
    TrustedPath();

    // Empty when the file may be run; else why not, naming the path at
    // fault.
    QString fileRefusal(const QString &file) const;
    // The same for a folder whose files are run; a folder that does not
    // exist yet is judged by the folders that would hold it.
    QString folderRefusal(const QString &folder) const;
    // Reads a file of code through the descriptor that was judged, so that
    // what runs is what was judged, even when a name on the way changes
    // right after.
    Code readCode(const QString &file) const;

private:
    struct Walk;
    Walk walk(const QString &path) const;

    uid_t m_user;
};

} // namespace RFramework
