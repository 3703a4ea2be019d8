#pragma once

#include <rnet/PeerFrameCodec.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QTcpSocket;
class SimDispatcherServer;
class SimFarm;

namespace RClientLib {
class RJob;
}

// A request as the handlers see it: the code, the payload without the
// trailing zero, and its lines split at "\n" keeping empty ones.
struct SimRequest
{
    int code = 0;
    QByteArray payload;
    QList<QByteArray> fields;

    QByteArray field(int index) const { return index < fields.size() ? fields.at(index) : QByteArray(); }
    // Ids of one line, split at "," (empty parts dropped); false when a
    // part is not a number.
    bool ids(int index, QList<int> *ids) const;
};

// One console's link to the scripted dispatcher: login, the downloads with
// their acknowledgements, the requests and the live messages that the
// server hands it.
class SimConnection : public QObject
{
    Q_OBJECT
public:
    using Handler = void (SimConnection::*)(const SimRequest &);
    struct HandlerEntry
    {
        Handler handler = nullptr;
        quint64 rights = 0;        // any of these bits (or all rights); 0 = none needed
        bool needsLogin = true;
        const char *name = "";
    };
    // Every request code the dispatcher answers, with its handler.
    static const QHash<int, HandlerEntry> &handlers();

    SimConnection(QTcpSocket *socket, SimDispatcherServer *server, int id);
    ~SimConnection() override;

    int id() const { return m_id; }
    bool isLoggedIn() const { return m_loggedIn; }
    QString user() const { return m_user; }
    quint64 rights() const { return m_rights; }
    // An administrator changing the account's rights during the session.
    void setRights(quint64 rights) { m_rights = rights; }
    int dataFlowFilter() const { return m_filter; }
    bool stepsDone() const { return m_stepsDone; }
    bool hasRight(quint64 mask) const;

    // Frames and sends one message; large payloads go compressed. False
    // when the frame would not fit the console's receive buffer, or, for a
    // console that lifted its buffer limits (a queue snapshot), the larger
    // frame this dispatcher sends at most.
    enum class Buffer { Usual, Lifted };
    bool send(int code, const QByteArray &payload, Buffer buffer = Buffer::Usual);
    // A message the console waits for before it goes on (the next record
    // of a download, the acknowledgement of an uploaded one): written to
    // the socket now rather than at its next write notice, which would
    // cost a turn of the event loop per record.
    bool sendAtOnce(int code, const QByteArray &payload);

    // Live messages, sent only when the login, the rights and the data-flow
    // filter allow the family.
    bool wantsJobs() const;
    bool wantsHosts() const;
    bool wantsLogs() const;
    bool watchesChunksOf(int jobId) const { return m_chunkJobs.contains(jobId); }

    // Python runs this console asked for (935), oldest first, and whether
    // it wants their output (934).
    struct PythonRun
    {
        QString target;
        QString code;
    };
    QList<PythonRun> pythonRuns() const { return m_pythonRuns; }
    bool wantsPythonOutput() const { return m_pythonOutput; }

    void close();

    // For tests that close a step once the link is at rest: a download is
    // open from its begin until the console acknowledges its last record
    // (the end then goes out, unacknowledged), and the socket tells what is
    // still unread or unsent.
    bool hasOpenTransfer() const { return !m_transfers.isEmpty(); }
    // For tests, as a dispatcher slow to end a download: the downloads
    // acknowledged with this code keep their end, once their last record is
    // acknowledged, until the hold is lifted.
    void holdDownloadEnds(int ackCode, bool hold);
    const QTcpSocket *socket() const;

signals:
    void closed(SimConnection *connection);

private slots:
    void readSocket();

private:
    struct Transfer
    {
        Transfer(int item = 0, int end = 0, const QByteArray &endText = QByteArray(),
                 const QList<QByteArray> &records = {}, int first = 0)
            : itemCode(item), endCode(end), endPayload(endText), items(records), next(first)
        {
        }
        int itemCode = 0;
        int endCode = 0;
        QByteArray endPayload;
        QList<QByteArray> items;
        int next = 0;
        // Instead of items: records rendered as they are sent, so that a
        // download carries what the farm holds then, as the live messages
        // sent meanwhile assume; an empty rendering (the record is gone) is
        // skipped.
        QList<int> ids;
        std::function<QByteArray(int id)> render;
    };
    // A download of the farm's jobs of those ids, rendered as they are sent.
    static Transfer liveJobs(SimFarm *farm, int itemCode, int endCode, const QList<int> &ids);

    bool sendFrame(int code, const QByteArray &payload, Buffer buffer, bool atOnce);
    void handleFrame(const PeerFrameCodec::Frame &frame);
    void log(const QString &line) const;
    void refuse(const SimRequest &request, const QString &why);
    void startTransfer(int ackCode, int beginCode, const QByteArray &beginPayload, const Transfer &transfer);
    SimFarm *farm() const;

    // Handlers (the table in SimRequestHandlers.cpp).
    void onHeartbeat(const SimRequest &request);
    void onLogin(const SimRequest &request);
    void onDataFlowFilter(const SimRequest &request);
    void onServerStatus(const SimRequest &request);
    void onStepsDone(const SimRequest &request);
    void onTransferAck(const SimRequest &request);
    void onTemplateSync(const SimRequest &request);
    void onTemplateRequest(const SimRequest &request);
    void onTemplateHashMap(const SimRequest &request);
    void onTemplateContent(const SimRequest &request);
    void onPools(const SimRequest &request);
    void onUpload(const SimRequest &request);
    void onHosts(const SimRequest &request);
    void onJobs(const SimRequest &request);
    void onJobsSince(const SimRequest &request);
    void onLogs(const SimRequest &request);
    void onClearLogs(const SimRequest &request);
    void onChunks(const SimRequest &request);
    void onChunkHistory(const SimRequest &request);
    void onChunkAction(const SimRequest &request);
    void onLogList(const SimRequest &request);
    void onLogContent(const SimRequest &request);
    void onLogRemove(const SimRequest &request);
    void onJobEdit(const SimRequest &request);
    void onJobDelete(const SimRequest &request);
    void onJobMove(const SimRequest &request);
    void onCreateFolder(const SimRequest &request);
    void onSubmitJob(const SimRequest &request);
    void onEditJob(const SimRequest &request);
    void onNodeCommand(const SimRequest &request);
    // Python runs (SimPythonHandlers.cpp).
    void onPythonOutput(const SimRequest &request);
    void onRunPython(const SimRequest &request);
    void onRepositories(const SimRequest &request);
    void onAccountsConfig(const SimRequest &request);
    void onUsers(const SimRequest &request);
    void onGroups(const SimRequest &request);
    void onAccountsUpload(const SimRequest &request);
    void onDirectoryUpdate(const SimRequest &request);
    void onMailLists(const SimRequest &request);
    void onConfiguration(const SimRequest &request);
    void onStoreConfiguration(const SimRequest &request);
    void onChangePassword(const SimRequest &request);
    void onHistoryStatus(const SimRequest &request);
    // History queries, clearing and the live counters (SimHistoryHandlers.cpp).
    void onStatsQuery(const SimRequest &request);
    void onStatsPage(const SimRequest &request);
    void onChunkQuery(const SimRequest &request);
    void onChunkPage(const SimRequest &request);
    void onClearHistory(const SimRequest &request);
    void onResetCounters(const SimRequest &request);
    // The dispatcher's own commands: engine, queue snapshots, restart,
    // hosts, node rules and API calls (SimDispatcherCommands.cpp).
    void onEngineStatus(const SimRequest &request);
    void onExportQueue(const SimRequest &request);
    void onImportRequest(const SimRequest &request);
    void onImportData(const SimRequest &request);
    void onSoftRestart(const SimRequest &request);
    void onScanHosts(const SimRequest &request);
    void onRegisterHost(const SimRequest &request);
    void onRulesSummary(const SimRequest &request);
    void onPythonApiCall(const SimRequest &request);

    bool mayManageJob(const RClientLib::RJob &job, quint64 ownMask, quint64 othersMask) const;

    QPointer<QTcpSocket> m_socket;
    SimDispatcherServer *m_server = nullptr;
    int m_id = 0;
    PeerFrameCodec m_codec;
    bool m_loggedIn = false;
    bool m_stepsDone = false;
    QString m_user;
    quint64 m_rights = 0;
    int m_filter = 7;
    QHash<int, Transfer> m_transfers;   // by acknowledgement code
    QSet<int> m_chunkJobs;              // jobs whose chunks this console holds
    QSet<int> m_heldEnds;               // acknowledgement codes whose ends wait
    QSet<int> m_endsDue;                // of those, the downloads done but for their end
    QList<int> m_templatesToFetch;      // template upload from this console
    bool m_uploadingTemplates = false;
    QHash<int, QList<QByteArray>> m_uploads;   // items by the family's begin code
    bool m_closing = false;
    QList<PythonRun> m_pythonRuns;
    bool m_pythonOutput = false;
    // The running history queries of this console: range and filter.
    struct HistoryQuery
    {
        bool running = false;
        qint64 from = 0;
        qint64 to = 0;
        QByteArray key;
        QByteArray value;
    };
    HistoryQuery m_statsQuery;
    HistoryQuery m_chunkQuery;
    // A queue import was asked for (868) and its data (853) is awaited.
    bool m_importPending = false;
};
