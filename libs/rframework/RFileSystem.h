#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace RFramework {

// A folder being walked by RFileSystem; holds the walk's position.
class RDirectory
{
public:
    explicit RDirectory(const QString &path = QString()) : m_path(path) {}
    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

private:
    friend class RFileSystem;
    QString m_path;
    QStringList m_entries;
    int m_next = 0;
    bool m_open = false;
};

class RFileSystem
{
public:
    // Walks the entries of a folder ("." and ".." left out), sorted by name,
    // one at a time: true while an entry was found.
    static bool EnumDirFirstFile(RDirectory &directory, QString &entryName);
    static bool EnumDirNextFile(RDirectory &directory, QString &entryName);
    static void EnumDirClose(RDirectory &directory);
};

} // namespace RFramework
