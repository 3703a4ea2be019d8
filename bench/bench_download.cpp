// Full queue download: the scripted dispatcher, in its own thread, sends
// 50,000 jobs (and their folders) over loopback, one message per job, each
// answered by an acknowledgement. The console's path (framed socket,
// message split, job unmarshalling, the jobs model and an open sorted proxy)
// against a bare client that only parses frame headers and acknowledges.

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

#include <memory>

namespace MC = MessageCode;

namespace {

const QByteArray LoginPayload("benchhost\nadmin\nadmin\n1\n0\n");
constexpr int TimeoutMs = 600000;

struct Download
{
    double seconds = 0;
    int items = 0;
    bool ok = false;
};

// Only what the protocol needs: frame headers read, each item acknowledged.
Download bareDownload(quint16 port)
{
    Download result;
    QTcpSocket socket;
    QEventLoop loop;
    QByteArray buffer;
    const QByteArray ack = FrameFormat::encode(FrameFormat::FlagNoPayload, MC::JobsAck, QByteArray(), 0);
    double start = 0;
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
                start = benchNow();
                socket.write(FrameFormat::encode(FrameFormat::FlagNoPayload, MC::JobsRequest, QByteArray(), 0));
                socket.flush();
                break;
            case MC::JobsItem:
                ++result.items;
                socket.write(ack);
                socket.flush();
                break;
            case MC::JobsBegin:
                socket.write(ack);
                socket.flush();
                break;
            case MC::JobsEnd:
                result.seconds = benchNow() - start;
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
    double start = 0;

    auto handle = [&](int code, const QByteArray &payload) {
        switch (code) {
        case MC::LoginReply:
            start = benchNow();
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
            ++result.items;
            if (!acknowledgeFirst)
                socket.send(MC::JobsAck, QByteArray(), 0);
            break;
        }
        case MC::JobsEnd:
            model.buildFromIncoming();
            model.setTransferRunning(false);
            // What an open view asks first: the top rows and each folder's.
            for (int row = 0; row < proxy->rowCount(); ++row)
                proxy->rowCount(proxy->index(row, 0));
            result.seconds = benchNow() - start;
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
    const int repeats = report.repeats(report.isSmall() ? 1 : 3);
    Download bestBare;
    Download bestConsole;
    Download bestAckLast;
    Download bestUnsplit;
    for (int i = 0; i < repeats; ++i) {
        const Download bare = bareDownload(port);
        const Download console = consoleDownload(port, true, flushAcks);
        const Download ackLast = consoleDownload(port, false, flushAcks);
        if (!bare.ok || !console.ok || !ackLast.ok)
            report.note(QStringLiteral("ERROR: a download did not finish (%1, %2, %3 items)")
                            .arg(bare.items)
                            .arg(console.items)
                            .arg(ackLast.items));
        if (i == 0 || bare.seconds < bestBare.seconds)
            bestBare = bare;
        if (i == 0 || console.seconds < bestConsole.seconds)
            bestConsole = console;
        if (i == 0 || ackLast.seconds < bestAckLast.seconds)
            bestAckLast = ackLast;
        const Download unsplit = consoleDownload(port, true, flushAcks, false);
        if (i == 0 || unsplit.seconds < bestUnsplit.seconds)
            bestUnsplit = unsplit;
    }
    report.figure(QStringLiteral("bare client"), bestBare.seconds, QStringLiteral("s"), 3);
    report.figure(QStringLiteral("bare client per item"), bestBare.seconds * 1e6 / qMax(1, bestBare.items),
                  QStringLiteral("us"), 1);
    report.figure(QStringLiteral("console path"), bestConsole.seconds, QStringLiteral("s"), 3);
    report.figure(QStringLiteral("console path, acknowledging after the job is read"), bestAckLast.seconds,
                  QStringLiteral("s"), 3);
    report.figure(QStringLiteral("ratio with the acknowledgement last"), bestAckLast.seconds / bestBare.seconds,
                  QString());
    // The same path with each item handed on as received, not first split
    // into text fields that the job handler does not read.
    report.figure(QStringLiteral("ratio without the message split into text fields"),
                  bestUnsplit.seconds / bestBare.seconds, QString());
    report.atMost(QStringLiteral("ratio console path / bare client"), bestConsole.seconds / bestBare.seconds, 1.3,
                  QString());
    return report.finish();
}
