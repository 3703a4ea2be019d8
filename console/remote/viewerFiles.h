#pragma once

#include <QString>

#include <memory>

class QFile;
class QTemporaryDir;

// The files handed to the external text viewer. They hold farm logs, so
// they go in one folder that only this user may enter, made on first use,
// and each is owner-only from its creation. The viewer may still be reading
// a file after the browser that wrote it has closed: the files all go with
// the folder when their owner (the console) ends, or at removeAll().
class viewerFiles
{
public:
    viewerFiles();
    ~viewerFiles();
    viewerFiles(const viewerFiles &) = delete;
    viewerFiles &operator=(const viewerFiles &) = delete;

    // A new, empty file in the folder, open for writing; null with `error`
    // set when the folder or the file cannot be made.
    std::unique_ptr<QFile> create(QString *error);
    // A new file holding `text`; its path, or empty with `error` set.
    QString write(const QString &text, QString *error);
    // Removes the folder and every file in it.
    void removeAll();
    // The folder; empty until the first file.
    QString folder() const;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
