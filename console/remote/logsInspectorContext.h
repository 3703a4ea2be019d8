#pragma once

#include <QIcon>
#include <QString>

class QWidget;
class viewerFiles;

// What a remote log browser needs of the console: the dispatcher's log
// requests (their replies come back as the console's signals), the rights,
// the wait dialog, the preferences it reads, and the boxes and the viewer
// launch it shows, apart so that tests can answer them.
class logsInspectorContext
{
public:
    virtual ~logsInspectorContext() = default;

    // Parent of the host browsers (the console window); may be null.
    virtual QWidget *dialogParent() const { return nullptr; }

    virtual void requestDispatcherLogs() = 0;
    virtual void requestDispatcherActivityLogs() = 0;
    virtual void requestDispatcherLog(const QString &name) = 0;
    virtual void requestDispatcherActivityLog(const QString &name) = 0;
    virtual void removeDispatcherLog(const QString &name) = 0;
    virtual void removeDispatcherActivityLog(const QString &name) = 0;

    virtual bool hasRight(unsigned long long mask) const = 0;
    virtual int managementPort() const = 0;
    // The external text viewer of the preferences ("viewers"/textViewer).
    virtual QString textViewer() const = 0;

    // The console's wait dialog.
    virtual void showWait(const QString &text, bool progressVisible) = 0;
    virtual void setWaitRange(int minimum, int maximum) = 0;
    virtual void setWaitProgress(int value) = 0;
    virtual void closeWait() = 0;
    // A wait that is up moves over `window`, which gets the keyboard back
    // when it closes.
    virtual void moveWaitOver(QWidget *window) { Q_UNUSED(window) }

    virtual QIcon skinIcon(const QString &group, const QString &name) const;
    // Skinned boxes titled "Rovane" and the release number; question() is Yes/No.
    virtual void critical(QWidget *parent, const QString &text);
    virtual bool question(QWidget *parent, const QString &text);
    // Where the files handed to the viewer are written; lives as long as the
    // console, as the viewer may read a file after its browser closed.
    virtual viewerFiles &filesForViewer() = 0;
    // Starts the viewer detached with the file as its only argument.
    virtual bool startViewer(const QString &program, const QString &file);
};
