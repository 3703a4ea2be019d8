#pragma once

#include <QByteArray>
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

    // Numbered file sequences. A mask is a path whose file name holds one
    // run of '#' standing for the frame number, padded with zeros to the
    // run's length ("/out/shot.####.exr"). GetSequenceMask gives the mask of
    // the sequence a file belongs to: its last run of digits in the file
    // name (the extension left out) becomes '#'; empty when the name holds
    // no digits. GetFileFromMask gives the path of one number; empty when
    // the mask's file name holds no '#'.
    static QByteArray GetSequenceMask(const QByteArray &path);
    static QByteArray GetFileFromMask(const QByteArray &mask, int number);
};

} // namespace RFramework
