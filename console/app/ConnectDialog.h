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

public slots:
    void startConnection(bool autoConnect);
    void startConnection();
    void cancelConnection();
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
