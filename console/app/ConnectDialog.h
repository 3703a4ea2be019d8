#pragma once

#include "QSkinnedDialog.h"

#include <QScopedPointer>

class QAction;
class QMenu;

namespace Ui {
class ConnectDialogClass;
}

// Where the user names the dispatcher to reach and as whom. It remembers
// everything but the password in the settings group "connection", starts
// the connection on the console's dispatcher socket and shows the progress
// of the connection steps. The console owns one for the whole run.
class ConnectDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit ConnectDialog(QWidget *parent = nullptr);
    ~ConnectDialog() override;

    QString dispatcherAddress() const;
    void setDispatcherAddress(const QString &address);
    // 0 when the text is not a number.
    int dispatcherPort() const;
    void setDispatcherPort(int port);
    QString loginName() const;
    void setLoginName(const QString &name);
    QString password() const;
    void setPassword(const QString &password);
    bool skipDirectoryServer() const;
    void setSkipDirectoryServer(bool skip);
    bool forceQueueResync() const;
    // Data-flow filter bits: 1 jobs, 2 hosts, 4 logs.
    int flowFilter() const { return m_filter; }
    void setFlowFilter(int bits);

    void setStatusText(const QString &text);
    QString statusText() const;
    void setProgressValue(int value);
    int progressValue() const;
    void setProgressMaximum(int maximum);
    int progressMaximum() const;
    // True: ready for a new attempt; false: an attempt runs (wait cursor).
    void setIdle(bool idle);
    bool isIdle() const;
    void focusFirstEmpty();

    // The login message ends its fields with line breaks, so a user name or
    // password holding one cannot be carried.
    static bool canTravelInLogin(const QString &text);
    static QString lineBreakRefusal();
    // The text of the box that refuses a port outside 1-65535.
    static QString portRefusal();
    // A host name or an IPv4 or IPv6 address; a bare number such as a port
    // typed into the wrong field is none.
    static bool isValidAddress(const QString &address);
    static QString addressRefusal();
    // An attempt runs on the dispatcher socket: it may be looking up,
    // connecting or logging in, whether or not the dialog is shown.
    bool attemptRunning() const;

    // Escape and the close buttons end a running attempt as Cancel does,
    // after its question; an attempt the user lets go on keeps the dialog.
    void reject() override;

public slots:
    void startConnection(bool autoConnect);
    void startConnection();
    // True when no attempt is left running (the user did not answer No).
    bool cancelConnection();
    void netFilterChanged(QAction *action);

private:
    void updateFilterButton();
    void setWaitCursor(bool on);

    QScopedPointer<Ui::ConnectDialogClass> ui;
    QMenu *m_filterMenu = nullptr;
    QAction *m_hostsAction = nullptr;
    QAction *m_jobsAction = nullptr;
    QAction *m_logsAction = nullptr;
    int m_filter = 7;
    bool m_waitCursor = false;
};
