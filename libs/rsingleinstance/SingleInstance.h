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
//
// Which start listens is decided under a lock beside the socket: the start
// that finds no instance to hand its message to takes the lock and keeps it
// as long as it lives, and only it may replace a socket left behind. Starts
// that come meanwhile wait for it to listen instead of listening beside it,
// within their time-out.
//
// A message is acted on by one side only: the listener answers that it has
// it, and hands it on only once the sender, answered within its time-out,
// says that it leaves the message to it. A sender that was not answered in
// time goes on with its message itself and closes without a word; the
// listener, busy or stopped meanwhile, then drops the message when it comes
// round to it.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the program (the executable's path); the user is part of
    // the socket's location.
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the message to a running instance; true when it confirmed
    // receipt within the time-out, and it alone acts on it. Nothing is sent
    // to a peer of another user. An instance that is starting up (it holds
    // the lock and does not listen yet) is waited for within the same
    // time-out. False otherwise, the reason logged when this start will not
    // listen: this start then holds the lock, unless another one does, and
    // listen() follows.
    bool sendMessage(const QString &message, int timeoutMs = 5000);
    // Starts answering later instances. False, with a warning, when another
    // start holds the lock, the socket cannot be made or its place belongs
    // to someone else.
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
    enum class Delivery { Confirmed, NobodyListens, Unanswered };

    bool makePrivateFolder();
    Delivery deliver(const QString &message, int timeoutMs);
    bool takeLock();
    bool replaceOddLock(const QString &path);
    void releaseLock();
    void refuse(const QString &reason);
    void readFrom(QLocalSocket *socket);
    void dropIfNotLeft(QLocalSocket *socket);
    void deliverPending();
    void activateWindow();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    QWidget *m_window = nullptr;
    QStringList m_pending;
    bool m_delivering = false;
    bool m_refused = false;
    int m_lock = -1; // the descriptor holding the lock, while this start holds it
};
