#pragma once

#include <QString>

namespace NetworkPath {

// Whether an absolute path lies on a network file system (NFS, SMB/CIFS,
// Ceph, ...); a path that does not exist yet is judged by its nearest
// existing folder. Relative paths never are.
bool isOnNetworkFileSystem(const QString &path);
// Whether a file system type name, as the mount table gives it, is one of
// a network file system.
bool isNetworkFileSystemType(const QByteArray &type);

} // namespace NetworkPath
