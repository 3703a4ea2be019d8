// The dispatcher's own commands: the selection engine switch, the SQL queue
// snapshots in both directions, the soft restart, host scan and
// registration, the rules summaries of node settings and the Python API
// calls. Requests that await no reply are checked and logged.
#include "SimConnection.h"

#include "SimDispatcherServer.h"
#include "SimFarm.h"

#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QHostAddress>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

const QByteArray SnapshotHeader = "-- Rovane queue snapshot";
// A snapshot names at most this many chunks for one job.
constexpr int MaxImportedChunks = 100000;

struct SnapshotJob
{
    int id = 0;
    int chunks = 0;
    RJob job;
};

// One line per job: its id, its chunk count and its record in base64, so
// that the record's own line breaks and quotes need no escaping.
QByteArray snapshotOf(const SimFarm &farm)
{
    QByteArray sql = SnapshotHeader + '\n';
    sql += "-- jobs: " + QByteArray::number(farm.jobCount()) + '\n';
    for (int id : farm.jobIds()) {
        sql += "INSERT INTO jobs (id, chunks, record) VALUES (" + QByteArray::number(id) + ", " +
               QByteArray::number(farm.chunks(id).size()) + ", '" +
               farm.job(id).Marshall().toBase64() + "');\n";
    }
    return sql;
}

// The jobs of a snapshot, or false (with the reason) when any line cannot
// be read: an import takes all of it or nothing.
bool readSnapshot(const QByteArray &sql, QList<SnapshotJob> *jobs, QString *why)
{
    static const QRegularExpression insert(QStringLiteral(
        R"(^INSERT INTO jobs \(id, chunks, record\) VALUES \((\d{1,9}), (\d{1,9}), '([A-Za-z0-9+/=]*)'\);$)"));
    const QList<QByteArray> lines = sql.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != SnapshotHeader) {
        *why = QStringLiteral("not a queue snapshot");
        return false;
    }
    QSet<int> ids;
    for (int number = 1; number < lines.size(); ++number) {
        const QByteArray line = lines.at(number).trimmed();
        if (line.isEmpty() || line.startsWith("--"))
            continue;
        const QRegularExpressionMatch match = insert.match(QString::fromLatin1(line));
        SnapshotJob entry;
        entry.id = match.captured(1).toInt();
        entry.chunks = match.captured(2).toInt();
        if (!match.hasMatch() || entry.chunks > MaxImportedChunks || ids.contains(entry.id) ||
            !entry.job.Unmarshall(QByteArray::fromBase64(match.captured(3).toLatin1()))) {
            *why = QStringLiteral("line %1 cannot be read").arg(number + 1);
            return false;
        }
        ids.insert(entry.id);
        *jobs << entry;
    }
    return true;
}

} // namespace

void SimConnection::onEngineStatus(const SimRequest &)
{
    const bool running = !m_server->engineRunning();
    farm()->addLog(1, running ? "Selection engine started" : "Selection engine stopped", 0, 0,
                   m_user.toUtf8());
    m_server->setEngineRunning(running, this);
}

void SimConnection::onExportQueue(const SimRequest &)
{
    const QByteArray snapshot = snapshotOf(*farm()).toBase64();
    // The console lifted its buffer limits for the snapshot; a queue too
    // large even for that is an export that failed.
    if (send(MC::SqlSnapshotExportData, snapshot, Buffer::Lifted)) {
        log(QStringLiteral("queue exported: %1 jobs").arg(farm()->jobCount()));
        return;
    }
    send(MC::SqlSnapshotExportFailed, QByteArray());
}

void SimConnection::onImportRequest(const SimRequest &)
{
    m_importPending = true;
    send(MC::SqlSnapshotReadyForImport, QByteArray());
}

void SimConnection::onImportData(const SimRequest &request)
{
    if (!m_importPending) {
        log(QStringLiteral("queue import data without an import request; refused"));
        send(MC::SqlSnapshotImportFailed, QByteArray());
        return;
    }
    m_importPending = false;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        request.payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    QList<SnapshotJob> jobs;
    QString why = QStringLiteral("not base64");
    if (!decoded || !readSnapshot(decoded.decoded, &jobs, &why)) {
        log(QStringLiteral("queue import refused: %1; the queue is unchanged").arg(why));
        send(MC::SqlSnapshotImportFailed, QByteArray());
        return;
    }
    // The snapshot's jobs join the queue under new ids; a job goes in once
    // its folder is in, so the folders keep what they held.
    QSet<int> snapshotIds;
    for (const SnapshotJob &entry : jobs)
        snapshotIds.insert(entry.id);
    QMap<int, int> newIds;
    QList<SnapshotJob> waiting = jobs;
    while (!waiting.isEmpty()) {
        QList<SnapshotJob> later;
        for (SnapshotJob entry : waiting) {
            const int parent = entry.job.getParentId();
            const bool parentInSnapshot = snapshotIds.contains(parent);
            if (parentInSnapshot && !newIds.contains(parent)) {
                later << entry;
                continue;
            }
            entry.job.setParentId(parentInSnapshot ? newIds.value(parent) : -1);
            newIds.insert(entry.id, farm()->addJob(entry.job, entry.chunks));
        }
        // A folder cycle: what is left goes to the root.
        if (later.size() == waiting.size()) {
            for (SnapshotJob &entry : later)
                entry.job.setParentId(-1);
            for (const SnapshotJob &entry : later)
                newIds.insert(entry.id, farm()->addJob(entry.job, entry.chunks));
            later.clear();
        }
        waiting = later;
    }
    farm()->addLog(1, "Queue snapshot imported: " + QByteArray::number(jobs.size()) + " jobs", 0, 0,
                   m_user.toUtf8());
    log(QStringLiteral("queue imported: %1 jobs").arg(jobs.size()));
    send(MC::SqlSnapshotImportDone, QByteArray());
}

void SimConnection::onSoftRestart(const SimRequest &)
{
    farm()->addLog(1, "Dispatcher soft restart", 0, 0, m_user.toUtf8());
    m_server->softRestart();
}

void SimConnection::onScanHosts(const SimRequest &)
{
    // The scripted farm has no subnet to look through.
    farm()->addLog(1, "Scan for new hosts finished: no new host found", 0, 0, m_user.toUtf8());
}

void SimConnection::onRegisterHost(const SimRequest &request)
{
    // Lines: host name, address, platform code.
    const QByteArray name = request.field(0).trimmed();
    const QString typed = QString::fromLatin1(request.field(1).trimmed());
    const QHostAddress address(typed);
    // Short forms such as "1" would pass for an IPv4 address.
    const bool wholeAddress =
        address.protocol() != QAbstractSocket::IPv4Protocol || address.toString() == typed;
    bool ok = false;
    const int platform = request.field(2).trimmed().toInt(&ok);
    if (name.isEmpty() || address.isNull() || !wholeAddress || !ok || platform < 0) {
        log(QStringLiteral("host registration that cannot be read; ignored"));
        return;
    }
    const QString ip = address.toString();
    if (!farm()->nodesOfHost(ip).isEmpty()) {
        log(QStringLiteral("host %1 is registered already").arg(ip));
        return;
    }
    RNode node;
    node.setHostIP(ip.toLatin1());
    node.setHostName(name);
    node.setInstanceName(name + "_0");
    node.setHostPlatform(platform);
    node.setStatus(NodeStatus::Offline);
    node.setStatusDescription("Offline");
    const int id = farm()->addNode(node);
    farm()->addLog(1, "Host " + name + " registered", 0, id, m_user.toUtf8());
}

void SimConnection::onRulesSummary(const SimRequest &request)
{
    // The instance id, then the six lines of the node's rules.
    bool ok = false;
    const int id = request.field(0).trimmed().toInt(&ok);
    if (!ok || !farm()->hasNode(id) || request.fields.size() < 7) {
        log(QStringLiteral("rules summary that names no instance or lacks lines; ignored"));
        return;
    }
    log(QStringLiteral("rules summary of instance %1 received").arg(id));
}

void SimConnection::onPythonApiCall(const SimRequest &request)
{
    // A number, two texts and a flag; the scripted farm runs no API.
    bool ok = false;
    request.field(0).trimmed().toInt(&ok);
    if (!ok || request.fields.size() < 4) {
        log(QStringLiteral("python API call that cannot be read; ignored"));
        return;
    }
    log(QStringLiteral("python API call %1 received").arg(QString::fromUtf8(request.field(0))));
}
