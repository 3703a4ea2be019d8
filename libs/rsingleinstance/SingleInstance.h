#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running instance per user and program: the first one listens on a
// local socket that only its user can reach; a later start hands a message
// (the console's command line, the warden's "wakeup") over and ends. The
// console's command line may hold a password, hence the private socket: it
// lives in a folder only the user may enter, and each end talks only to a
// peer running as the same user. A socket or folder that belongs to someone
// else is named in a warning, and the instance runs alone.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the program (the executable's path); the user is part of
    // the socket's location.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the message to a running instance; true when it confirmed
    // receipt within the time-out. Nothing is sent to a peer of another user.
    bool sendMessage(const QString &message, int timeoutMs = 5000);
    // Starts answering later instances. False, with a warning, when the
    // socket cannot be made or its place belongs to someone else.
    bool listen();
    bool isListening() const;

    QString socketPath() const { return m_socketPath; }
    // Computes the place only; the folder is made (or checked) on first use.
    static QString socketPathFor(const QString &key);

    // The window brought to the front when a message arrives.
    void setActivationWindow(QWidget *window) { m_window = window; }

signals:
    // Emitted from the event loop, never from inside a socket's slot, one
    // message at a time: a receiver that runs a nested event loop (a modal
    // box) gets the next message only after it has returned.
    void messageReceived(const QString &message);

private slots:
    void acceptConnection();

private:
    bool makePrivateFolder();
    void refuse(const QString &reason);
    void readFrom(QLocalSocket *socket);
    void deliverPending();
    void activateWindow();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    QWidget *m_window = nullptr;
    QStringList m_pending;
    bool m_delivering = false;
    bool m_refused = false;
};
