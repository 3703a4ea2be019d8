#pragma once

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

namespace RFramework {

// Whether the program may run code from a file: the way a secure shell
// judges its key files. The file and every folder from it up to the root
// must belong to the user or to root and be writable by no one else; a
// folder others may write with the sticky bit (/tmp) passes only above a
// folder of the user's own, which no one else may then rename or remove.
class TrustedPath
{
    Q_DECLARE_TR_FUNCTIONS(TrustedPath)

public:
    // Judges for `user` (the process's real user by default).
    explicit TrustedPath(uid_t user);
    TrustedPath();

    // Empty when the file may be run; else why not, naming the path at
    // fault.
    QString fileRefusal(const QString &file) const;
    // The same for a folder whose files are run; a folder that does not
    // exist yet is judged by the folders that would hold it.
    QString folderRefusal(const QString &folder) const;

private:
    // Walks up from `path` (made canonical) to the root.
    QString chainRefusal(const QString &path, bool isFile) const;

    uid_t m_user;
};

} // namespace RFramework
