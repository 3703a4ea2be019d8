// The scripted dispatcher's history and statistics over loopback: the
// stored ranges, paged statistics and chunk history queries, clearing a
// range with the right, and live samples from the seed.
#include "DispatcherTestClient.h"
#include "TestProfile.h"

#include <SimDispatcherServer.h>
#include <SimFarm.h>
#include <SimHistory.h>
#include <SimStatistics.h>
#include <SimTemplates.h>

#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RStatisticsSample.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

// Owns the templates, farm and server for one test; the server is declared last, so it is
// destroyed first, before the farm and templates whose addresses it was given.
struct Dispatcher
{
    SimTemplates templates;
    SimFarm farm;
    std::unique_ptr<SimDispatcherServer> server;

    explicit Dispatcher(quint32 seed = 9, int statsInterval = 0)
    {
        QString error;
        // One template set is generated before its ids are copied into the farm options below.
        templates.generate(1, &error);
        SimDispatcherOptions options;
        options.port = 0;
        options.statsInterval = statsInterval;
        // Two accounts: the administrator and a viewer whose rights mask lacks the right to clear
        // history, as the clearing test checks.
        for (const char *spec : {"admin:secret:0x10000000", "viewer:pw:0x20000000000"}) {
            SimAccount account;
            SimAccount::parse(QString::fromLatin1(spec), &account, &error);
            options.accounts << account;
        }
        options.farm.seed = seed;
        options.farm.jobs = 30;
        options.farm.hosts = 4;
        // A fixed clock: every range in these tests is counted back from this time, so seeds alone
        // decide the stored history.
        options.farm.now = 1700000000;
        options.farm.templateIds = templates.ids();
        farm.generate(options.farm);
        server.reset(new SimDispatcherServer(&farm, &templates, options));
        // Port 0 lets the system choose a free port, which port() reads back; a failure to listen
        // aborts the whole run.
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
    quint16 port() const { return server->port(); }
};

// Two decimal lines, start then end; range(10, 20) gives "10\n20\n".
QByteArray range(qint64 from, qint64 to)
{
    return QByteArray::number(from) + '\n' + QByteArray::number(to) + '\n';
}

// Runs a statistics query page by page as the console does; the pages.
QList<QList<QByteArray>> statsQuery(DispatcherTestClient &client, qint64 from, qint64 to,
                                    QList<QByteArray> *header)
{
    // Clearing first makes the counts below start at zero for this query alone.
    client.clear();
    client.send(MC::StatsHistoryQuery, range(from, to));
    if (!client.waitFor(MC::StatsHistoryAccepted))
        return {};
    *header = client.last(MC::StatsHistoryAccepted).fields();
    QList<QList<QByteArray>> pages;
    // Header field 0 is the first sample's time, used as the id for the first page request.
    qint64 next = header->value(0).toLongLong();
    // The guard caps the walk at 10000 pages; counts are taken before each request, so the wait
    // below only ends on the reply to this request.
    for (int guard = 0; guard < 10000; ++guard) {
        const int done = client.count(MC::StatsHistoryDone);
        const int seen = client.count(MC::StatsHistoryPage);
        client.send(MC::StatsHistoryNextPage, QByteArray::number(next) + '\n');
        // On a 5000 ms timeout the result is an empty list, which the caller sees as no pages at
        // all.
        if (!QTest::qWaitFor(
                [&] {
                    return client.count(MC::StatsHistoryDone) > done ||
                           client.count(MC::StatsHistoryPage) > seen;
                },
                5000))
            return {};
        if (client.count(MC::StatsHistoryDone) > done)
            break;
        pages << client.last(MC::StatsHistoryPage).fields();
        // The next request asks for the sample after this one: a page stamped 1699996400 leads to
        // a request for 1699996401.
        next = pages.last().first().toLongLong() + 1;
    }
    return pages;
}

} // namespace

class DispatcherHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    // The status answer's field 0 is the start of the stored range, field 2 the sample count and
    // field 5 the chunk count, each checked against the server's own history.
    void status()
    {
        Dispatcher dispatcher;
        DispatcherTestClient client;
        QVERIFY(client.connectAsAdmin(dispatcher.port()));
        client.send(MC::HistoryStatusRequest);
        QVERIFY(client.waitFor(MC::HistoryStatus));
        const QList<QByteArray> fields = client.last(MC::HistoryStatus).fields();
        QVERIFY(fields.size() >= 6);
        const SimHistory &history = dispatcher.server->history();
        QCOMPARE(fields.at(0).toLongLong(),
                 1700000000 - SimHistory::PastInterval * SimHistory::PastSamples);
        QCOMPARE(fields.at(2).toInt(), history.samples().size());
        QCOMPARE(fields.at(5).toInt(), history.chunks().size());
        QVERIFY(history.chunks().size() > 20);
        // Outcome codes of the history, not the live chunk bits.
        for (const RHistoryChunk &chunk : history.chunks())
            QVERIFY(QList<int>({0, 1, 2, 8, 16}).contains(chunk.getStatus()));
    }

    void statisticsPaging()
    {
        Dispatcher dispatcher;
        DispatcherTestClient client;
        QVERIFY(client.connectAsAdmin(dispatcher.port()));
        // The last hour: six samples ten minutes apart.
        QList<QByteArray> header;
        // One hour back from the fixed clock at ten-minute spacing gives 3600 / 600 = 6 samples,
        // which header field 2 announces.
        const QList<QList<QByteArray>> pages =
            statsQuery(client, 1700000000 - 3600, 1700000000, &header);
        QCOMPARE(header.value(2).toInt(), 6);
        QCOMPARE(pages.size(), 6);
        qint64 previous = 0;
        for (const QList<QByteArray> &page : pages) {
            // The page is the sample's text as a whole; its first line,
            // the sample time, is the id the next request counts from.
            RStatisticsSample sample;
            QVERIFY(sample.Unmarshall(page));
            QCOMPARE(page.first().toLongLong(), sample.getSampleTime());
            QVERIFY(sample.getSampleTime() > previous);
            previous = sample.getSampleTime();
            QVERIFY(sample.getUsedNodes() + sample.getPausedNodes() + sample.getIdleNodes() +
                        sample.getUnavailableNodes() >
                    0);
        }
        // Header fields 0 and 1 name the first and last sample times of the range.
        QCOMPARE(header.value(0), pages.first().first());
        QCOMPARE(header.value(1), pages.last().first());
        // A page asked for outside any query ends nothing and answers nothing.
        DispatcherTestClient other;
        QVERIFY(other.connectAsAdmin(dispatcher.port()));
        // This client never sent a query, so its page request has no cursor to continue.
        other.send(MC::StatsHistoryNextPage, "1\n");
        other.settle();
        QCOMPARE(other.count(MC::StatsHistoryPage) + other.count(MC::StatsHistoryDone), 0);
    }

    void chunkPaging_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("unfiltered") << QByteArray() << QByteArray();
        QTest::newRow("job name") << QByteArray("jobname") << QByteArray("JOB_000");
        QTest::newRow("job id") << QByteArray("jobid") << QByteArray("3");
        QTest::newRow("unknown key") << QByteArray("colour") << QByteArray("red");
    }
    void chunkPaging()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        Dispatcher dispatcher;
        DispatcherTestClient client;
        QVERIFY(client.connectAsAdmin(dispatcher.port()));
        // Seven days back from the fixed clock, with the filter key and value as two more lines
        // after the range.
        const qint64 from = 1700000000 - 7 * 86400;
        client.send(MC::ChunkHistoryQuery, range(from, 1700000000) + key + '\n' + value + '\n');
        QVERIFY(client.waitFor(MC::ChunkHistoryAccepted));
        // Accepted field 2 is the announced chunk count, which must equal the history's own count
        // under the same filter.
        const int announced = client.last(MC::ChunkHistoryAccepted).fields().value(2).toInt();
        QCOMPARE(announced, dispatcher.server->history().countChunks(from, 1700000000, key, value));
        int last = 0;
        QList<RHistoryChunk> received;
        // The client is never cleared here, so each received page raises the page count by one; a
        // reply has arrived once the Done and page counts together exceed the pages kept so far.
        for (int guard = 0; guard < 5000; ++guard) {
            client.send(MC::ChunkHistoryNextPage, QByteArray::number(last) + '\n');
            QTRY_VERIFY(client.count(MC::ChunkHistoryDone) + client.count(MC::ChunkHistoryPage) >
                        received.size());
            if (client.count(MC::ChunkHistoryDone) > 0)
                break;
            RHistoryChunk chunk;
            QVERIFY(chunk.Unmarshall(client.last(MC::ChunkHistoryPage).payload));
            // Chunk ids rise strictly; the last id is sent back as the cursor, starting from 0.
            QVERIFY(chunk.getId() > last);
            last = chunk.getId();
            received << chunk;
        }
        QCOMPARE(received.size(), announced);
        for (const RHistoryChunk &chunk : received) {
            // The name filter is matched case-blind: the chunk's name is upper-cased and the
            // filter value is already upper case.
            if (key == "jobname")
                QVERIFY(chunk.getJobName().toUpper().contains(value));
            if (key == "jobid")
                QCOMPARE(chunk.getJobId(), 3);
        }
        // An unknown key matches nothing, while no filter must match some chunks.
        if (key == "unknown key")
            QCOMPARE(announced, 0);
        if (key.isEmpty())
            QVERIFY(announced > 0);
    }

    void clearing()
    {
        Dispatcher dispatcher;
        const SimHistory &history = dispatcher.server->history();
        const int samples = history.samples().size();
        DispatcherTestClient viewer;
        QVERIFY(viewer.connectTo(dispatcher.port()));
        QCOMPARE(viewer.login("viewer", "pw").value(0), QByteArray("0"));
        // The viewer asks to clear everything but is refused, and the sample count stays as it
        // was.
        viewer.send(MC::ClearStatsHistory, range(0, 1700000000));
        QVERIFY(viewer.waitFor(MC::Unauthorized));
        QCOMPARE(history.samples().size(), samples);

        DispatcherTestClient admin;
        QVERIFY(admin.connectAsAdmin(dispatcher.port()));
        // Clearing the last hour removes the six samples found by the paging test; field 2 of the
        // refresh carries the new count.
        admin.send(MC::ClearStatsHistory, range(1700000000 - 3600, 1700000000));
        QVERIFY(admin.waitFor(MC::HistoryStatusRefresh));
        QCOMPARE(history.samples().size(), samples - 6);
        QCOMPARE(admin.last(MC::HistoryStatusRefresh).fields().value(2).toInt(), samples - 6);
        // A chunk clear is answered with the other refresh code, whose field 5 is the chunk count,
        // here "0".
        admin.send(MC::ClearChunkHistory, range(0, 1700000000));
        QVERIFY(admin.waitFor(MC::HistoryStatusRefreshAlt));
        QCOMPARE(history.chunks().size(), 0);
        QCOMPARE(admin.last(MC::HistoryStatusRefreshAlt).fields().value(5), QByteArray("0"));
        // A clear without a range clears nothing but still answers.
        admin.send(MC::ClearStatsHistory, "soon\n");
        QVERIFY(admin.waitFor(MC::HistoryStatusRefresh, 2));
        QCOMPARE(history.samples().size(), samples - 6);
    }

    void liveSamples()
    {
        // Seed 9 as in the other tests, with a statistics interval of 1 so live samples flow.
        Dispatcher dispatcher(9, 1);
        DispatcherTestClient client;
        QVERIFY(client.connectAsAdmin(dispatcher.port()));
        // Over a second passes before the connection steps are done, and no sample may arrive in
        // that time.
        QTest::qWait(1200);
        // Only consoles past their connection steps receive samples.
        QCOMPARE(client.count(MC::LiveStatsSample), 0);
        client.send(MC::ConnectionStepsDone);
        QVERIFY(client.waitFor(MC::LiveStatsSample));
        // A second sample must follow within 3000 ms.
        QVERIFY(client.waitFor(MC::LiveStatsSample, 2, 3000));
        QList<RStatisticsSample> samples;
        for (const DispatcherTestClient::Message &message : client.messages(MC::LiveStatsSample)) {
            RStatisticsSample sample;
            // A live sample's first field is the marshalled sample in base64.
            QVERIFY(sample.Unmarshall(QByteArray::fromBase64(message.fields().first())));
            samples << sample;
        }
        const RStatisticsSample &last = samples.last();
        QVERIFY(last.getSampleTime() > samples.first().getSampleTime());
        // The node buckets of the newest sample add up to the farm's nodes, and this console is
        // the one management connected.
        QCOMPARE(last.getUsedNodes() + last.getPausedNodes() + last.getIdleNodes() +
                     last.getUnavailableNodes(),
                 dispatcher.farm.nodeCount());
        QCOMPARE(last.getConnectedManagements(), 1);
        QVERIFY(last.getNodesInBytes() >= samples.first().getNodesInBytes());
        // Live samples join the stored history.
        QCOMPARE(dispatcher.server->history().samples().last().sample.getSampleTime(),
                 last.getSampleTime());

        client.send(MC::ResetStatsCounters);
        client.settle();
        // Read straight after the reset, the byte counter is lower than before, unless it was
        // already zero.
        const RStatisticsSample reset = dispatcher.server->statistics()->sendSample();
        QVERIFY(reset.getNodesInBytes() < last.getNodesInBytes() || last.getNodesInBytes() == 0);
    }

    // Equal seeds must give byte-identical history, status and current sample, and a different
    // seed must differ.
    void deterministic()
    {
        Dispatcher first(21);
        Dispatcher second(21);
        Dispatcher other(22);
        auto text = [](Dispatcher &d) {
            // Status payload, every stored sample, every chunk and a fresh sample, joined into one
            // byte array for comparison.
            QByteArray all = d.server->history().statusPayload();
            for (const SimHistory::Sample &s : d.server->history().samples())
                all += s.sample.Marshall();
            for (const RHistoryChunk &c : d.server->history().chunks())
                all += c.Marshall();
            all += d.server->statistics()->sendSample().Marshall();
            return all;
        };
        QCOMPARE(text(first), text(second));
        QVERIFY(text(first) != text(other));
    }
};

int main(int argc, char **argv)
{
    // The profile is set up before the application; the offscreen platform is used unless one is
    // already set, so the tests need no display.
    TestProfile profile;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DispatcherHistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dispatcher_history.moc"
