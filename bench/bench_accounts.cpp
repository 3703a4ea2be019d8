// Memory of a console that a dispatcher floods with a users list nobody
// asked for: the begin message of the users download, then 2,000,000 user
// records sent without waiting for acknowledgements, in batches that the
// console works through before the next. The resident size is read before
// and after, and the acknowledgements the console sent are counted.

#include "BenchReport.h"
#include "ConsoleBenchApplication.h"
#include "ProcessMemory.h"

#include <E2eFixture.h>

#include <Console.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <rnet/DispatcherMessageCodes.h>

#include <rclientlib/RLog.h>
#include <rclientlib/RUser.h>

namespace {

constexpr int BatchRecords = 20000;
constexpr int WaitMs = 600000;

bool shows(Console *console, const QByteArray &mark)
{
    const QVector<dlog *> &rows = console->logsModel()->logs();
    for (int i = rows.size() - 1; i >= 0; --i)
        if (rows.at(i)->getDescription() == mark)
            return true;
    return false;
}

// Sends a live event log line after everything sent so far and waits until
// the console shows it: frames are handled in order.
bool drained(E2eFixture &fixture, SimConnection *link, int batch)
{
    const QByteArray mark = "batch " + QByteArray::number(batch);
    RClientLib::RLog line;
    line.setEventID(batch + 1);
    line.setDescription(mark);
    if (!link->send(MessageCode::LogAdded, line.Marshall()))
        return false;
    Console *console = fixture.console();
    return E2eFixture::waitFor([console, mark] { return shows(console, mark); }, WaitMs);
}

} // namespace

int main(int argc, char **argv)
{
    ConsoleBenchApplication app(argc, argv);
    BenchReport report(QStringLiteral("accounts"), argc, argv);
    const int records = report.isSmall() ? 200000 : 2000000;
    E2eFixture::prepareProcess();

    SimFarmSettings farm;
    farm.seed = 5;
    farm.jobs = 30;
    farm.hosts = 4;
    farm.logs = 20;
    farm.pools = 2;
    E2eFixture fixture;
    const QString error = fixture.startAndConnect(farm);
    if (!error.isEmpty()) {
        report.note(QStringLiteral("ERROR: %1").arg(error));
        return report.finish();
    }
    int acknowledged = 0;
    QObject::connect(fixture.server(), &SimDispatcherServer::requestReceived,
                     [&acknowledged](int, int code, const QByteArray &) {
                         acknowledged += code == MessageCode::UsersAck ? 1 : 0;
                     });
    SimConnection *link = fixture.server()->connections().first();
    const qint64 before = ProcessMemory::settledResidentBytes();

    bool ok = link->send(MessageCode::UsersBegin, QByteArray::number(records) + '\n');
    for (int sent = 0, batch = 0; ok && sent < records; ++batch) {
        for (int i = 0; i < BatchRecords && sent < records; ++i, ++sent) {
            RClientLib::RUser user;
            user.setId(sent + 1);
            user.setAccountName("user" + QByteArray::number(sent));
            user.setEMailAddress("user" + QByteArray::number(sent) + "@farm.example");
            ok = ok && link->send(MessageCode::UsersItem, user.Marshall());
        }
        ok = ok && drained(fixture, link, batch);
    }
    const qint64 after = ProcessMemory::settledResidentBytes();
    if (!ok)
        report.note(QStringLiteral("ERROR: the flood did not get through"));
    report.note(QStringLiteral("%L1 user records nobody asked for, in batches of %L2")
                    .arg(records)
                    .arg(BatchRecords));
    report.figure(QStringLiteral("resident before"), double(before) / (1024.0 * 1024.0), QStringLiteral("MiB"), 1);
    report.figure(QStringLiteral("resident after"), double(after) / (1024.0 * 1024.0), QStringLiteral("MiB"), 1);
    report.figure(QStringLiteral("records acknowledged"), acknowledged, QString(), 0);
    report.atMost(QStringLiteral("growth"), double(after - before) / (1024.0 * 1024.0), 16.0, QStringLiteral("MiB"), 1);
    return report.finish();
}
