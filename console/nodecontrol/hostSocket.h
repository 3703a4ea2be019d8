#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QHFTCPSocket;
class hostSocketContext;

// The console's direct connection to one render node host's farmhand
// service on the management port: reading and storing the node's settings
// record, listing, reading and removing its log files, and answering its
// request for the configuration password.
//
// One connection per host address, kept in a process-wide registry and
// shared: each user takes one count with acquire() and gives it back with
// release(); the last release closes and drops the connection unless the
// console keeps management connections open. A connection carries one
// pending request of each family (settings, log list, log content, log
// removal) at once: their replies come with codes of their own, so a log
// asked for streams while the browser's list is fetched. A new request
// replaces only the pending one of its own family. A request made while the
// link is down goes out when it comes up, and again after a password.
//
// Replies, the password prompt and error messages are handled in queued
// calls, after the reply loop has returned: a receiver that runs a dialog
// cannot re-enter the loop, and a connection that is dropped meanwhile is
// disposed of only once none of its own calls is on the stack and no user
// holds it.
class hostSocket : public QObject
{
    Q_OBJECT
public:
    // What the pending request asks for.
    enum Request {
        NoRequest = 0,
        EditPreferences = 1,
        CopyPreferences = 2,
        StorePreferences = 3,
        ProcessLogList = 4,
        ProcessLogContent = 5,
        RemoveProcessLog = 6,
        ActivityLogList = 7,
        ActivityLogContent = 8,
        RemoveActivityLog = 9,
        PresetPreferences = 10,
    };

    // Longest log list a node may send, over all its pages.
    static constexpr int MaxLogNames = 100000;

    // The registered connection of the address (the port is then ignored);
    // when there is none, a new unconnected one when create is set, else
    // null.
    static hostSocket *getSocket(const QString &address, int port, bool create);
    // What every connection asks of the console; not owned. Without one,
    // nothing is shown and connections close with their last user.
    // Process-wide because the connections are: one per node address,
    // registered above and shared by every view and window of the process
    // that talks to that node, so they answer to one console.
    static void setContext(hostSocketContext *context);
    static hostSocketContext *context();
    // The host's name for messages, "Undefined" when unknown.
    static QString hostNameOf(const QString &address);

    // One user more; connects when the link is down. A connection that was
    // dropped is registered again when its address is free.
    void acquire();
    // One user less; at 0, unless kept open, disconnects and drops the
    // connection. The caller must not use it after its last release.
    void release();
    void connectToHost();

    QString hostAddress() const { return m_address; }
    quint16 managementPort() const { return m_port; }
    int userCount() const { return m_users; }
    // What is still pending: settings first, then a list, a log's content,
    // a removal; NoRequest when nothing is.
    Request pendingRequest() const;
    bool isPending(Request request) const;
    // The log being streamed.
    QString pendingLogName() const { return m_logName; }
    bool isRegistered() const { return !m_dropped; }
    QAbstractSocket::SocketState state() const;
    // For the console's activity lights.
    QHFTCPSocket *framedSocket() const { return m_socket; }

signals:
    void preferencesAvailable(const QByteArray &record);
    void copyPreferencesAvailable(const QByteArray &record);
    void presetPreferencesAvailable(const QByteArray &record);
    void preferencesStored();
    void connectionAvailable();
    void connectionLost();
    void connectionError();
    void connecting();
    void logsListAvailable(const QStringList &names);
    void logRemoved(const QString &name);
    void logContent(long total, long next, const QString &text);
    void invalidLog(const QString &name);

private slots:
    void socketError(QAbstractSocket::SocketError error);
    void socketStateChanged(QAbstractSocket::SocketState state);
    void socketMessageReady();
    void socketSendBufferOverflow();
    void socketRcvBufferOverflow();
    void socketZCompressError();
    void socketZDecompressError();
    void socketDataException();

public slots:
    void requestLogs();
    void removeLog(const QString &name);
    void requestLog(const QString &name);
    void requestActivityLogs();
    void removeActivityLog(const QString &name);
    void requestActivityLog(const QString &name);
    void requestPreferences();
    void copyPreferences();
    void pastePreferences(const QByteArray &record);
    void storePreferences(const QByteArray &record);
    void newPresetPreferences();

private:
    // Counts this connection's own calls on the stack; a dropped
    // connection is deleted when the last one returns.
    class Busy
    {
    public:
        explicit Busy(hostSocket *socket);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        hostSocket *m_socket;
    };

    hostSocket(const QString &address, quint16 port);
    ~hostSocket() override;

    // Requests whose replies are told apart by their codes.
    enum Family { SettingsFamily, ListFamily, ContentFamily, RemovalFamily, FamilyCount };
    struct Slot
    {
        Request request = NoRequest;
        // A reply came: a password asked for later was not for this one.
        bool answered = false;
    };
    static Family familyOf(Request request);

    void record(Request request);
    // Every pending request; with onlyUnanswered, those no reply came for.
    void sendPendingRequests(bool onlyUnanswered = false);
    void send(Request request);
    // Ends the family's exchange; the wait and the cursor go with the last
    // request that showed them.
    void finish(Family family);
    void handleReply(int code, const QByteArray &payload);
    void handleListPage(int code, const QStringList &names);
    void handleContentChunk(int code, const QStringList &fields);
    void handleUnavailableLog(const QStringList &fields);
    void removeUser();
    void drop();
    void disposeWhenIdle();
    void failLink(const QString &message);

    // Queued: runs after the current handler has returned.
    template <typename Functor> void later(Functor functor);
    void emitLater(void (hostSocket::*signal)());
    void showCritical(const QString &text);
    void askPassword();

    void showWait(const QString &text);
    void closeWait();
    void pushBusyCursor();
    void restoreBusyCursor();
    QString hostText() const;

    QString m_address;
    quint16 m_port = 0;
    int m_users = 0;
    int m_contentOffset = 0;
    QHFTCPSocket *m_socket = nullptr;
    QByteArray m_record;
    QString m_logName;
    QString m_removedName;
    Slot m_slots[FamilyCount];
    QStringList m_collected;
    int m_busy = 0;
    bool m_dropped = false;
    bool m_cursorPushed = false;
    bool m_askingPassword = false;
};
