#pragma once

#include "ConsoleMessages.h"

#include <core/EditorSendGate.h>

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class AccountsTopic;
class ChunksTopic;
class ConnectDialog;
class ConnectProgress;
class Console;
class DispatcherLogsTopic;
class JobsTopic;
class LinkAsker;
class NodesTopic;
class PoolsTopic;
class QHFTCPSocket;
class ReportsTopic;
class SessionTopic;
class TemplateSyncTopic;
struct DispatcherMessage;

namespace RClientLib {
class RServerStatus;
}

// The downloads the link runs, during the connection steps or again later
// (a resynchronisation, shown in the wait dialog).
enum class Transfer { Jobs, Hosts, Logs, Pools, Templates };

struct TransferState
{
    // A resynchronisation runs (the connection steps' own downloads do not
    // count).
    bool running = false;
    // Records received so far.
    int received = 0;
};

// The console's link to the dispatcher: the one owner of the framed socket,
// of the link state (online, login, connection steps and their progress,
// the downloads) and of the routing of every incoming code to the topic that
// handles it. It opens no dialog: reports, questions and editors are queued
// and run once the message being handled is done (tell, ask, later).
class DispatcherLink : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const DispatcherMessage &)>;

    DispatcherLink(Console &console, LinkAsker &asker, QObject *parent = nullptr);
    ~DispatcherLink() override;

    // Hands over the connect dialog the steps report on and starts
    // following the socket; once, by the console's set-up.
    void setUp(ConnectDialog *dialog);

    QHFTCPSocket *socket() const { return m_socket; }
    ConnectDialog *connectDialog() const { return m_dialog; }
    RClientLib::RServerStatus *serverStatus() const { return m_serverStatus.get(); }

    // ---- link state -------------------------------------------------------
    // The handshake is done and the link is up.
    bool isOnline() const { return m_connected; }
    bool isLoginPending() const { return m_loginPending; }
    // Changes whenever a link starts or ends: work begun for one link
    // checks it before going on with another.
    quint64 generation() const { return m_generation; }
    // The gate of an editor filled from this link now: its OK passes while
    // this link is up, and after it ended tells the user that nothing was
    // sent.
    EditorSendGate editorGate() const;
    // The dispatcher (its address and port) and the user the current (or
    // last) link logged in with; the connect dialog may hold others by now.
    const QString &linkAddress() const { return m_linkAddress; }
    quint16 linkPort() const { return m_linkPort; }
    const QString &linkLogin() const { return m_linkLogin; }
    // 0 login, 1 handshake, 2 templates, 3 pools, 4 hosts, 5 jobs, 6 logs,
    // 7 done (and while offline).
    int connectionStep() const { return m_connectionStep; }
    unsigned long long rights() const { return m_rights; }
    bool hasRight(unsigned long long mask) const;
    bool directoryBypassed() const { return m_directoryBypassed; }
    bool passwordChangeLocked() const { return m_passwordChangeLocked; }
    // Set when the next end of the link is the console's own: it is not
    // reported as a loss.
    bool disconnectRequested() const { return m_disconnectRequested; }
    void setDisconnectRequested(bool requested) { m_disconnectRequested = requested; }
    // The next jobs step downloads the whole queue, not the changes since
    // the cache.
    bool forceQueueResync() const { return m_forceQueueResync; }
    void setForceQueueResync(bool force) { m_forceQueueResync = force; }
    // The data flows the connection steps download and the dispatcher
    // sends live (1 jobs, 2 hosts, 4 logs).
    int netFilter() const { return m_netFilter; }
    void setNetFilter(int bits) { m_netFilter = bits; }
    // Turns flows on or off and tells the dispatcher.
    void changeNetFilter(int bits, bool enabled);
    // For a link whose socket is driven by hand (tests of the views over a
    // scripted peer or without one): the state a handshake would leave.
    void assumeState(bool online, unsigned long long rights, bool passwordChangeLocked = false);

    TransferState &transfer(Transfer kind);
    const TransferState &transfer(Transfer kind) const;
    bool isTransferRunning(Transfer kind) const { return transfer(kind).running; }

    // ---- requests ---------------------------------------------------------
    // Sends one request (value 0); false when there is no connection or the
    // socket refused it.
    bool sendRequest(int code, const QByteArray &payload = QByteArray());
    // Sends whatever the link state (replies within an exchange).
    void reply(int code, const QByteArray &payload = QByteArray());
    // A reply the peer waits for before it sends the next record: written
    // now rather than at the socket's next write notice, which costs a
    // turn of the event loop per record of a list of thousands.
    void replyAtOnce(int code, const QByteArray &payload = QByteArray());
    void disconnectFromDispatcher();
    // Lets a long SQL stream through the socket's buffer limits, and back.
    void liftSocketLimits();
    void restoreSocketLimits();
    void resyncJobs();
    void resyncHosts();
    void resyncLogs();
    void resyncPools();
    void resyncTemplates();
    // Broken data from the dispatcher: the user is told, the link ends.
    void dataException();

    // ---- routing ----------------------------------------------------------
    void route(int code, Handler handler);
    void route(std::initializer_list<int> codes, const Handler &handler);
    // Hands the message to the handler of its code; a code nobody handles
    // is ignored.
    void dispatchMessage(const DispatcherMessage &message);

public slots:
    // Handles every complete frame the socket holds.
    void socketMessageReady();

public:
    // ---- the user ---------------------------------------------------------
    // Reports to the user once the running dispatch is done.
    void tell(ConsoleMessages::Kind kind, const QString &text);
    // Asks the user once the running dispatch is done; the answer is handed
    // on only while the link that asked is still the current one.
    void ask(ConsoleMessages::Kind kind, const QString &text, QMessageBox::StandardButtons buttons,
             std::function<void(int answer)> onAnswer);
    // Runs a step that opens a window (an editor, a file chooser) once the
    // running dispatch is done; by default only while the link that asked
    // is still the current one.
    enum class AfterLinkEnd { Drop, Run };
    void later(std::function<void()> step, AfterLinkEnd afterEnd = AfterLinkEnd::Drop);
    LinkAsker &asker() const { return m_asker; }

    // ---- connection steps -------------------------------------------------
    void handleLoginReply(const DispatcherMessage &message);
    void handleServerStatus(const QByteArray &payload);
    void nextConnectionStep();
    // The step's download ended: on to the next step, when the link is in
    // that step.
    void finishStep(int step);
    void connectionComplete();
    // One more unit of the connect dialog's progress; status text.
    void stepProgress();
    void setStatusText(const QString &text);
    // Progress of the large downloads: the connect dialog during the steps,
    // the wait dialog during a resynchronisation.
    void countReceived(Transfer kind, const QString &format, int total);
    // One more unit of the connect dialog's progress with its count text
    // (`format` given `shown` and `total`), shown a few times a second.
    void countProgress(const QString &format, int shown, int total);
    // A list download is over: the connection step it belongs to goes on
    // to the next, or the resynchronisation that ran it closes its wait
    // dialog. An end that neither asked for closes the wait dialog only
    // with CloseWaitDialog (the jobs and pools lists).
    enum class StrayEnd { Ignore, CloseWaitDialog };
    void endDownload(Transfer kind, int step, StrayEnd stray = StrayEnd::Ignore);

    // ---- topics -----------------------------------------------------------
    SessionTopic &session() const { return *m_session; }
    JobsTopic &jobs() const { return *m_jobs; }
    NodesTopic &nodes() const { return *m_nodes; }
    ReportsTopic &reports() const { return *m_reports; }
    PoolsTopic &pools() const { return *m_pools; }
    AccountsTopic &accounts() const { return *m_accounts; }
    TemplateSyncTopic &templates() const { return *m_templates; }
    ChunksTopic &chunks() const { return *m_chunks; }
    DispatcherLogsTopic &dispatcherLogs() const { return *m_dispatcherLogs; }

signals:
    // The socket reached the dispatcher (before the login).
    void hostConnected();
    // The dispatcher let the user in.
    void loginAccepted();
    // The link is ending: `lost` when the dispatcher ended it.
    void ending(bool lost);
    // The link ended and its state was cleared.
    void ended();
    // The link came up (handshake done) or went down.
    void onlineChanged(bool online);
    void userRightsChanged(unsigned long long rights);
    // The dispatcher's own log files.
    void logsListAvailable(QStringList names);
    void logRemoved(QString name);
    void logContent(long total, long next, QString content);
    void invalidLog(QString name);

private slots:
    void socketConnected();
    void socketDisconnected();
    void socketError(QAbstractSocket::SocketError error);
    void socketHostFound();
    void socketStateChanged(QAbstractSocket::SocketState state);

private:
    // Ends the link over broken data; the disconnection is the console's
    // own.
    void endLink(const QString &text);
    // The dispatcher ended the link: told once, at once.
    void tellLoss();
    bool canResync(Transfer kind) const;
    bool startResync(Transfer kind, const QString &text, int request);
    void post(std::function<void()> prompt);
    void schedulePrompts();
    void runPrompts();

    Console &m_console;
    LinkAsker &m_asker;
    QHFTCPSocket *m_socket = nullptr;
    ConnectDialog *m_dialog = nullptr;
    ConnectProgress *m_progress = nullptr;
    std::unique_ptr<RClientLib::RServerStatus> m_serverStatus;

    bool m_connected = false;
    bool m_loginPending = false;
    bool m_disconnectRequested = false;
    bool m_forceQueueResync = false;
    int m_netFilter = 7;
    int m_connectionStep = 7;
    unsigned long long m_rights = 0;
    QString m_linkAddress;
    quint16 m_linkPort = 0;
    QString m_linkLogin;
    bool m_directoryBypassed = false;
    bool m_passwordChangeLocked = false;
    // Counts links, so that a queued answer or window of an ended link is
    // dropped.
    quint64 m_generation = 0;
    TransferState m_transfers[5];

    QHash<int, Handler> m_handlers;

    // Reports, questions and windows waiting for the running dispatch to
    // end, run in order one at a time.
    QList<std::function<void()>> m_prompts;
    bool m_promptsScheduled = false;
    bool m_promptRunning = false;

    std::unique_ptr<SessionTopic> m_session;
    std::unique_ptr<JobsTopic> m_jobs;
    std::unique_ptr<NodesTopic> m_nodes;
    std::unique_ptr<ReportsTopic> m_reports;
    std::unique_ptr<PoolsTopic> m_pools;
    std::unique_ptr<AccountsTopic> m_accounts;
    std::unique_ptr<TemplateSyncTopic> m_templates;
    std::unique_ptr<ChunksTopic> m_chunks;
    std::unique_ptr<DispatcherLogsTopic> m_dispatcherLogs;
};
