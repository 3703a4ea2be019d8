/*
 * EnumDirFirstFile lists a folder's entries once, hidden ones included. EnumDirNextFile then hands
 * them out one per call, and EnumDirClose drops the list.
 */
#include "RFileSystem.h"

#include <QDir>

namespace RFramework {

bool RFileSystem::EnumDirFirstFile(RDirectory &directory, QString &entryName)
{
    QDir dir(directory.m_path);
    if (!dir.exists())
        return false;
    // The list is a snapshot, so entries added or removed later are not seen.
    directory.m_entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    directory.m_next = 0;
    directory.m_open = true;
    return EnumDirNextFile(directory, entryName);
}

bool RFileSystem::EnumDirNextFile(RDirectory &directory, QString &entryName)
{
    if (!directory.m_open || directory.m_next >= directory.m_entries.size())
        return false;
    entryName = directory.m_entries.at(directory.m_next++);
    return true;
}

void RFileSystem::EnumDirClose(RDirectory &directory)
{
    directory.m_entries.clear();
    directory.m_next = 0;
    directory.m_open = false;
}

} // namespace RFramework
