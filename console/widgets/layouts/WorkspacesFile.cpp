/*
 * Loads and saves the workspaces as an XML file. load reports the file as Missing, Loaded or
 * Unreadable, and a file that cannot be read is marked to be copied aside before the next save, so
 * that save never overwrites it without keeping a copy. save writes through QSaveFile, so a failed
 * write leaves the previous file in place. Any failure leaves its text in m_error.
 */
#include "WorkspacesFile.h"

#include "Workspace.h"
#include "WorkspacesXml.h"
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>
#include <rframework/OwnerOnlyFile.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// "<path>.invalid", or "<path>.invalid2", ... when that is taken.
QString freeCopyPath(const QString &path)
{
    // For example, "ws.xml.invalid", then "ws.xml.invalid2" and "ws.xml.invalid3"; no suffix 1 is
    // ever used.
    const QString base = path + QStringLiteral(".invalid");
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

} // namespace

WorkspacesFile::WorkspacesFile(const QString &path) : m_path(path)
{
}

WorkspacesFile::LoadResult WorkspacesFile::load(QList<Workspace *> &workspaces, int *selectedId,
                                                QObject *workspaceParent)
{
    m_error.clear();
    QFile file(m_path);
    // A missing file sets no error and marks nothing to keep.
    if (!file.exists())
        return Missing;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = file.errorString();
    } else {
        XmlTargetReader reader(&workspaces);
        if (readWorkspacesFile(reader, &file, selectedId, workspaceParent))
            return Loaded;
        // The message adds the reader's error position.
        m_error = tr("%1 (line %2, column %3)")
                      .arg(reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber());
    }
    // Both a failed open and a failed parse end here.
    m_keepBeforeSave = true;
    // The path is chosen now so that the failure message can name it; save picks a new one if this
    // one is taken by then.
    m_keptCopyPath = freeCopyPath(m_path);
    return Unreadable;
}

QString WorkspacesFile::loadFailureMessage() const
{
    return tr("The workspaces file %1 cannot be read:\n%2\nThe file is left as it is; before the "
              "workspaces are saved again it is kept as %3.")
        .arg(m_path, m_error, m_keptCopyPath);
}

bool WorkspacesFile::fileReads() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QList<Workspace *> read;
    XmlTargetReader reader(&read);
    const bool ok = readWorkspacesFile(reader, &file);
    // Workspaces read only for this check are deleted.
    qDeleteAll(read);
    return ok;
}

bool WorkspacesFile::keepUnreadableFile()
{
    // The console loads and saves through separate objects (the save on
    // closing among them), so the file on disk is asked as well.
    if (!m_keepBeforeSave && (!QFileInfo::exists(m_path) || fileReads()))
        return true;
    if (QFileInfo::exists(m_path)) {
        if (m_keptCopyPath.isEmpty() || QFileInfo::exists(m_keptCopyPath))
            m_keptCopyPath = freeCopyPath(m_path);
        QFile original(m_path);
        // If the copy fails, the save stops and the unreadable file is left untouched.
        if (!original.copy(m_keptCopyPath)) {
            m_error = tr("Cannot keep the unreadable file as %1: %2")
                          .arg(m_keptCopyPath, original.errorString());
            return false;
        }
    }
    // The mark is cleared only after a successful copy, or when the file is gone, so a failed copy
    // is tried again on the next save.
    m_keepBeforeSave = false;
    return true;
}

bool WorkspacesFile::save(const QList<Workspace *> &workspaces, int selectedId)
{
    m_error.clear();
    if (!keepUnreadableFile())
        return false;
    QSaveFile file(m_path);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = file.errorString();
        return false;
    }
    XmlTargetWriter writer(const_cast<QList<Workspace *> *>(&workspaces));
    if (!writeWorkspacesFile(writer, &file, selectedId)) {
        m_error = file.errorString();
        // Discards the partial output, so the existing file stays as it was.
        file.cancelWriting();
        return false;
    }
    // Only commit replaces the file on disk.
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
