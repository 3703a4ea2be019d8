/*
 * Tells whether a path is on a network file system by finding its nearest existing folder and
 * matching the type QStorageInfo reports against a fixed list of names.
 */
#include "NetworkPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace NetworkPath {

bool isNetworkFileSystemType(const QByteArray &type)
{
    static const char *const network[] = {"nfs", "nfs4", "cifs", "smb", "smb2", "smb3", "smbfs", "ceph",
                                          "glusterfs", "fuse.glusterfs", "fuse.sshfs", "afs", "lustre",
                                          "gpfs", "beegfs", "fuse.cephfs"};
    // Exact, case-sensitive comparison; any name outside the list counts as local.
    for (const char *name : network)
        if (type == name)
            return true;
    return false;
}

bool isOnNetworkFileSystem(const QString &path)
{
    if (QDir::isRelativePath(path))
        return false;
    QString existing = QDir::cleanPath(path);
    // Walks up, e.g. /mnt/share/new/file to /mnt/share/new to /mnt/share, until a path exists;
    // reaching the top without one gives false.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    return storage.isValid() && isNetworkFileSystemType(storage.fileSystemType());
}

} // namespace NetworkPath
