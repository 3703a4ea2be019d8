/*
 * Writes texts to new files in one private temporary folder for the external viewer. create()
 * makes the folder on first use and an owner-only file in it, and write() fills one file and
 * returns its path. The folder and all its files go at removeAll() or on destruction.
 */
#include "viewerFiles.h"

#include <rframework/OwnerOnlyFile.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

viewerFiles::viewerFiles() = default;

viewerFiles::~viewerFiles()
{
    removeAll();
}

std::unique_ptr<QFile> viewerFiles::create(QString *error)
{
    if (!m_folder) {
        // mkdtemp: a new folder of mode 0700.
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                   + QStringLiteral("/rovane-logs-XXXXXX"));
        if (!m_folder->isValid()) {
            if (error)
                *error = m_folder->errorString();
            // Dropping the failed folder lets the next call try again.
            m_folder.reset();
            return nullptr;
        }
    }
    auto file = std::make_unique<QTemporaryFile>(m_folder->filePath(QStringLiteral("log-XXXXXX.txt")));
    // Auto-remove is off so the file outlives this object; only the folder's removal deletes it.
    file->setAutoRemove(false);
    if (!RFramework::openOwnerOnly(*file, QIODevice::ReadWrite)) {
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    return file;
}

QString viewerFiles::write(const QString &text, QString *error)
{
    const std::unique_ptr<QFile> file = create(error);
    if (!file)
        return QString();
    {
        QTextStream stream(file.get());
        stream << text;
        stream.flush();
        if (stream.status() != QTextStream::Ok) {
            if (error)
                *error = file->errorString();
            // A file that could not be written is not left behind.
            file->remove();
            return QString();
        }
    }
    const QString path = file->fileName();
    file->close();
    return path;
}

void viewerFiles::removeAll()
{
    m_folder.reset();
}

QString viewerFiles::folder() const
{
    return m_folder ? m_folder->path() : QString();
}
