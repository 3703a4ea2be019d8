#pragma once

#include <nodes/host.h>
#include <widgets/QSkinnedDialog.h>

#include <QPointer>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class hostSocket;
class logsInspectorContext;

// The remote log browser: lists the log files of one render node host
// (through its node connection) or of the dispatcher (through the
// console's dispatcher requests), streams one file's text into the view,
// searches it, opens it in the external text viewer and removes files.
//
// Host mode: one browser per host, made by host::openRemoteLogs, holding
// one user of the host's connection while open. With the open-external
// flag it never shows itself: it fetches the named process log, hands it
// to the viewer and closes. Dispatcher mode: one browser for the whole run,
// closing only hides it.
class logsInspector : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit logsInspector(logsInspectorContext *context, QWidget *parent = nullptr);
    ~logsInspector() override;

    // Most characters of a streamed log the window holds: past it the start
    // is dropped, so that a log that never ends cannot fill the memory.
    static constexpr int MaxShownCharacters = 4 * 1024 * 1024;

    // The context host browsers are made with (host::openRemoteLogs); not
    // owned. Process-wide because a host browser is one per host, held by
    // the host record, which knows no console, and it runs over the host's
    // node connection, which the process shares (hostSocket::setContext).
    static void setDefaultContext(logsInspectorContext *context);
    static logsInspectorContext *defaultContext();

    void setHost(host *machine);
    host *boundHost() const { return m_host; }
    void setDispatcherMode(bool dispatcher);
    bool dispatcherMode() const { return m_dispatcherMode; }
    void setColumns(int columnMode);
    int columnMode() const { return m_columnMode; }
    void resetCategory();
    void selectLog(const QString &name, bool openExternal);

    // The browser holds one user of its host's connection.
    void setHoldsUser(bool holds) { m_holdsUser = holds; }
    bool holdsUser() const { return m_holdsUser; }
    bool opensExternal() const { return m_openExternal; }
    // Makes each signal of the connection reach this browser once, however
    // often it is wired.
    void wireConnection(hostSocket *socket);

    // The path of the last temporary file handed to the viewer.
    QString lastExternalFile() const { return m_lastExternalFile; }

    // Escape and the frame's close button end in close(), so that a host
    // browser always gives its connection back.
    void reject() override;

signals:
    void aboutToHide();

public slots:
    void hostConnectionAvailable();
    void hostConnectionError();
    void hostConnectionLost();
    void connectHost();
    void refreshLog();
    void inspectLog();
    void deleteLog();
    void deleteAllLogs();
    void logsListAvailable(const QStringList &names);
    void logRemoved(const QString &name);
    void logContent(long total, long next, const QString &text);
    void selectionChanged();
    void invalidLog(const QString &name);
    void itemDoubleClicked(QTreeWidgetItem *item, int column);
    void findString();
    void openExternal();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Op { List, Content, Remove };
    void buildForm();
    // Asks the current mode and category for a list, a content or a removal.
    void request(Op op, const QString &name = QString());
    // The host's connection; created when missing only when asked to.
    hostSocket *hostConnection(bool create) const;
    void startViewing(const QString &name);
    // An empty view for the next log.
    void clearContent();
    // Drops the start of a log grown past what the window holds.
    void dropStartOverCap();
    void releaseUser();

    logsInspectorContext *m_context;
    QPointer<host> m_host;
    QString m_address; // the host's, kept to give its connection back
    QPointer<hostSocket> m_wired;
    bool m_holdsUser = false;
    bool m_openExternal = false;
    QString m_pendingLog;
    bool m_listReceived = false;
    bool m_dispatcherMode = false;
    int m_columnMode = 0;
    QString m_lastExternalFile;

    QTreeWidget *m_logsList = nullptr;
    QComboBox *m_category = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_inspect = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QProgressBar *m_progress = nullptr;
    QTextEdit *m_content = nullptr;
    QLabel *m_startDropped = nullptr;
    QLineEdit *m_find = nullptr;
    QPushButton *m_findButton = nullptr;
    QPushButton *m_external = nullptr;
};
