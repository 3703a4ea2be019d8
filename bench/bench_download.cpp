// Full queue download: the scripted dispatcher, in its own thread, sends
// 50,000 jobs (and their folders) over loopback, one message per job, each
// answered by an acknowledgement. The console's path (framed socket,
// message split, job unmarshalling, the jobs model and an open sorted proxy)
// against a bare client that only parses frame headers and acknowledges.
//
// The figure is the processor time that the client's thread spends per
// item, of both sides: on a busy machine the wall time of a download waits
// on the scheduler at every acknowledgement and says more about the
// machine's other work than about the console. Each download is timed in
// stretches of 1,000 items; over several rounds, which alternate the side
// that goes first, each stretch keeps its least time (other work only ever
// adds to it) and the figure is their sum. Wall times are printed as well.

#include "BenchReport.h"
#include "DispatcherThread.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rnet/FrameFormat.h>
#include <rnet/QHFTCPSocket.h>

#include <DispatcherMessage.h>

#include <QApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <numeric>
#include <vector>

namespace MC = MessageCode;

namespace {

const QByteArray LoginPayload("benchhost\nadmin\nadmin\n1\n0\n");
constexpr int TimeoutMs = 600000;

// Processor time of the calling thread: what the client computes, not what
// it waits for.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Items per stretch of a download whose processor time is taken apart.
constexpr int StretchItems = 1000;

struct Download
{
    double seconds = 0;
    // Processor time of each stretch of StretchItems items, in order; the
    // last one holds the rest of the items and the end of the download.
    std::vector<double> stretches;
    int items = 0;
    bool ok = false;
};

// From the login reply to the end of the download, on the client's thread.
class DownloadClock
{
public:
    void start()
    {
        m_wall = benchNow();
        m_mark = threadSeconds();
    }
    void countItem(Download &download)
    {
        if (++download.items % StretchItems == 0)
            takeStretch(download);
    }
    void stop(Download &download)
    {
        takeStretch(download);
        download.seconds = benchNow() - m_wall;
    }

private:
    void takeStretch(Download &download)
    {
        const double now = threadSeconds();
        download.stretches.push_back(now - m_mark);
        m_mark = now;
    }

    double m_wall = 0;
    double m_mark = 0;
};

// The least of each side over the rounds: the wall time of a whole download,
// and the processor time of each stretch, which the downloads meet in the
// same order. Other work on the machine only ever adds to a stretch, so its
// least is its least disturbed; their sum is the figure.
class Least
{
public:
    void take(const Download &download)
    {
        if (m_stretches.empty()) {
            m_stretches = download.stretches;
            m_seconds = download.seconds;
            m_items = download.items;
            return;
        }
        m_seconds = std::min(m_seconds, download.seconds);
        for (size_t i = 0; i < m_stretches.size() && i < download.stretches.size(); ++i)
            m_stretches[i] = std::min(m_stretches[i], download.stretches[i]);
    }
    double seconds() const { return m_seconds; }
    double processorPerItem() const
    {
        return std::accumulate(m_stretches.begin(), m_stretches.end(), 0.0) / std::max(1, m_items);
    }

private:
    std::vector<double> m_stretches;
    double m_seconds = 0;
    int m_items = 0;
};

// Only what the protocol needs: frame headers read, each item acknowledged.
Download bareDownload(quint16 port)
{
    Download result;
    QTcpSocket socket;
    QEventLoop loop;
    QByteArray buffer;
    const QByteArray ack = FrameFormat::encode(FrameFormat::FlagNoPayload, MC::JobsAck, QByteArray(), 0);
    DownloadClock clock;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        socket.write(FrameFormat::encode(FrameFormat::FlagNoPayload, MC::Login, LoginPayload, 0));
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        buffer.append(socket.readAll());
        int offset = 0;
        while (buffer.size() - offset >= FrameFormat::HeaderSize) {
            const FrameFormat::Header h = FrameFormat::readHeader(buffer.constData() + offset);
            if (buffer.size() - offset < h.frameSize())
                break;
            offset += int(h.frameSize());
            switch (h.code) {
            case MC::LoginReply:
                clock.start();
                socket.write(FrameFormat::encode(FrameFormat::FlagNoPayload, MC::JobsRequest, QByteArray(), 0));
                socket.flush();
                break;
            case MC::JobsItem:
                socket.write(ack);
                socket.flush();
                clock.countItem(result);
                break;
            case MC::JobsBegin:
                socket.write(ack);
                socket.flush();
                break;
            case MC::JobsEnd:
                clock.stop(result);
                result.ok = true;
                loop.quit();
                break;
            default:
                break;
            }
        }
        buffer.remove(0, offset);
    });
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    return result;
}

// The console's path, step by step as its message handler takes a jobs
// download: the acknowledgement goes out first, then the job is read into
// the incoming map; the end builds the tree, which the open proxy sorts.
Download consoleDownload(quint16 port, bool acknowledgeFirst, bool flushAcks, bool splitMessages = true)
{
    Download result;
    QHFTCPSocket socket;
    QEventLoop loop;
    jobsBaseModel model;
    HeaderColumnList columns{
        new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 200),
        new HeaderColumn(QStringLiteral("Id"), QStringLiteral("_builtin_id"), 132, 60),
        new HeaderColumn(QStringLiteral("Progress"), QStringLiteral("_builtin_progress"), 132, 100)};
    auto proxy = std::make_unique<jobsProxyModel>(nullptr, &columns, false, nullptr);
    proxy->setSourceModel(&model);
    proxy->sort(0, Qt::AscendingOrder);
    DownloadClock clock;

    auto handle = [&](int code, const QByteArray &payload) {
        switch (code) {
        case MC::LoginReply:
            clock.start();
            model.clearIncoming();
            model.setTransferRunning(true);
            socket.send(MC::JobsRequest, QByteArray(), 0);
            break;
        case MC::JobsBegin:
            socket.send(MC::JobsAck, QByteArray(), 0);
            break;
        case MC::JobsItem: {
            if (acknowledgeFirst) {
                socket.send(MC::JobsAck, QByteArray(), 0);
                // --flush-acks: written at once, not when the loop comes back.
                if (flushAcks)
                    socket.flush();
            }
            job *item = new job(-1);
            if (unmarshallJob(payload, item))
                model.storeIncoming(item);
            else
                item->Release();
            if (!acknowledgeFirst)
                socket.send(MC::JobsAck, QByteArray(), 0);
            clock.countItem(result);
            break;
        }
        case MC::JobsEnd:
            model.buildFromIncoming();
            model.setTransferRunning(false);
            // What an open view asks first: the top rows and each folder's.
            for (int row = 0; row < proxy->rowCount(); ++row)
                proxy->rowCount(proxy->index(row, 0));
            clock.stop(result);
            result.ok = model.jobCount() == result.items;
            loop.quit();
            break;
        default:
            break;
        }
    };

    QObject::connect(&socket, &QTcpSocket::connected, &loop,
                     [&] { socket.send(MC::Login, LoginPayload, 0); });
    QObject::connect(&socket, &QHFTCPSocket::messageReady, &loop, [&] {
        while (socket.hasMessage()) {
            int code = 0;
            QByteArray payload;
            if (!socket.getMessage(&code, &payload))
                return;
            if (splitMessages) {
                const DispatcherMessage message = DispatcherMessage::fromFrame(code, payload);
                handle(message.code, message.payload);
                continue;
            }
            handle(code, payload);
        }
    });
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    proxy.reset();
    clearHeaderColumns(columns);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("download"), argc, argv);
    const int plainJobs = report.isSmall() ? 5000 : 50000;

    DispatcherThread dispatcher(plainJobs);
    const quint16 port = dispatcher.startListening();
    if (port == 0) {
        report.note(QStringLiteral("ERROR: the scripted dispatcher does not listen"));
        return 1;
    }
    report.note(QStringLiteral("%1 jobs and %2 folders from the scripted dispatcher on 127.0.0.1:%3")
                    .arg(plainJobs)
                    .arg(dispatcher.jobCount() - plainJobs)
                    .arg(port));

    // The first download pays for cold caches on both sides; it is not counted.
    bareDownload(port);

    const bool flushAcks = QCoreApplication::arguments().contains(QStringLiteral("--flush-acks"));
    if (flushAcks)
        report.note(QStringLiteral("the console path writes each acknowledgement at once"));
    const int rounds = report.repeats(report.isSmall() ? 3 : 7);
    Least bestBare;
    Least bestConsole;
    Least bestAckLast;
    Least bestUnsplit;
    for (int i = 0; i < rounds; ++i) {
        // Each side goes first in every other round, so that neither always
        // meets the caches, or the machine's load, that the other one left.
        Download bare;
        Download console;
        if (i % 2 == 0) {
            bare = bareDownload(port);
            console = consoleDownload(port, true, flushAcks);
        } else {
            console = consoleDownload(port, true, flushAcks);
            bare = bareDownload(port);
        }
        const Download ackLast = consoleDownload(port, false, flushAcks);
        const Download unsplit = consoleDownload(port, true, flushAcks, false);
        if (!bare.ok || !console.ok || !ackLast.ok || !unsplit.ok)
            report.note(QStringLiteral("ERROR: a download did not finish (%1, %2, %3, %4 items)")
                            .arg(bare.items)
                            .arg(console.items)
                            .arg(ackLast.items)
                            .arg(unsplit.items));
        bestBare.take(bare);
        bestConsole.take(console);
        bestAckLast.take(ackLast);
        bestUnsplit.take(unsplit);
    }
    const auto perItem = [](const Least &least) { return least.processorPerItem() * 1e6; };
    report.figure(QStringLiteral("bare client, wall time"), bestBare.seconds(), QStringLiteral("s"), 3);
    report.figure(QStringLiteral("console path, wall time"), bestConsole.seconds(), QStringLiteral("s"), 3);
    report.figure(QStringLiteral("console path, acknowledging after the job is read, wall time"),
                  bestAckLast.seconds(), QStringLiteral("s"), 3);
    report.figure(QStringLiteral("bare client, processor time per item"), perItem(bestBare), QStringLiteral("us"));
    report.figure(QStringLiteral("console path, processor time per item"), perItem(bestConsole),
                  QStringLiteral("us"));
    // The same path with each item handed on as received, not first split
    // into text fields that the job handler does not read.
    report.figure(QStringLiteral("processor time ratio without the message split into text fields"),
                  perItem(bestUnsplit) / perItem(bestBare), QString());
    report.atMost(QStringLiteral("ratio console path / bare client, processor time per item"),
                  perItem(bestConsole) / perItem(bestBare), 1.3, QString());
    return report.finish();
}
