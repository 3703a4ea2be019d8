#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class QObject;
class Workspace;

// Loading and saving of Workspaces.xml. Saving goes through a temporary file
// that replaces the old one only when everything was written. When the file
// could not be read, it is left as it is and, before the next save replaces
// it, copied aside so that the user's workspaces are never lost unseen; a
// save checks the file itself, so this holds whichever object loaded it.
class WorkspacesFile
{
    Q_DECLARE_TR_FUNCTIONS(WorkspacesFile)

public:
    enum LoadResult { Loaded, Missing, Unreadable };

    explicit WorkspacesFile(const QString &path);

    QString path() const { return m_path; }

    // Appends the file's workspaces (parented to workspaceParent) to the
    // list; on Unreadable what was read before the fault stays there.
    LoadResult load(QList<Workspace *> &workspaces, int *selectedId, QObject *workspaceParent);
    bool save(const QList<Workspace *> &workspaces, int selectedId);

    // Why the last load or save failed.
    QString errorString() const { return m_error; }
    // After Unreadable: the text that tells the user what happened.
    QString loadFailureMessage() const;
    // Where the unreadable file is (or will be) kept.
    QString keptCopyPath() const { return m_keptCopyPath; }

private:
    bool fileReads() const;
    bool keepUnreadableFile();

    QString m_path;
    QString m_error;
    QString m_keptCopyPath;
    bool m_keepBeforeSave = false;
};
