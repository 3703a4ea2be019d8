// A node's replies as the console reads them: the settings record, log
// lists page by page, log contents chunk by chunk, removals, unavailable
// logs and the password exchange. A scripted node on loopback answers the
// console's request with the frames the input holds; what the connection
// hands on goes through the readers of the settings record and of the log
// browser's rows.
//
// Input: one byte choosing the request (and a second one beside it), then frames of one byte choosing
// the code, two bytes of length (little-endian) and the payload.
#include "FuzzTarget.h"

#include <ScriptedPeer.h>

#include <nodecontrol/NodeMessageCodes.h>
#include <nodecontrol/hostSocket.h>
#include <nodecontrol/hostSocketContext.h>
#include <nodecontrol/nodeSettingsRecord.h>
#include <remote/LQTreeWidgetItem.h>

#include <rnet/QHFTCPSocket.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>

#include <sys/ioctl.h>

namespace NC = NodeMessageCode;

namespace {

const QString Address = QStringLiteral("127.0.0.1");

class FuzzContext : public hostSocketContext
{
public:
    QString hostName(const QString &) const override { return QStringLiteral("render3"); }
    bool keepManagementSocket() const override { return false; }
    void socketCreated(hostSocket *) override {}
    void showWait(const QString &) override {}
    void closeWait() override {}
    void pushBusyCursor() override { ++cursors; }
    void restoreBusyCursor() override
    {
        --cursors;
        fuzzCheck(cursors >= 0);
    }
    void critical(const QString &) override {}
    bool askPassword(const QString &, QString *password) override
    {
        // The first prompt is answered, the next ones cancelled.
        if (prompts++ > 0)
            return false;
        *password = QStringLiteral("secret");
        return true;
    }
    int cursors = 0;
    int prompts = 0;
};

const int ReplyCodes[] = {NC::SettingsRecord,     NC::Settings,           NC::ProcessLogList,
                          NC::ActivityLogList,    NC::ProcessLogContent,  NC::ActivityLogContent,
                          NC::RemoveProcessLog,   NC::RemoveActivityLog,  NC::LogUnavailable,
                          NC::PasswordRequired,   NC::InstanceStatus,     0};
constexpr int ReplyCodeCount = int(sizeof(ReplyCodes) / sizeof(ReplyCodes[0]));
constexpr int MaxFrames = 64;

QList<ScriptedPeer::Reply> framesOf(const QByteArray &input)
{
    QList<ScriptedPeer::Reply> frames;
    int at = 1;
    while (at + 3 <= input.size() && frames.size() < MaxFrames) {
        ScriptedPeer::Reply reply;
        reply.code = ReplyCodes[quint8(input.at(at)) % ReplyCodeCount];
        const int length = quint8(input.at(at + 1)) | (quint8(input.at(at + 2)) << 8);
        reply.payload = input.mid(at + 3, length);
        at += 3 + length;
        frames.append(reply);
    }
    return frames;
}

void request(hostSocket *socket, int kind)
{
    switch (kind % 8) {
    case 0: socket->requestLogs(); break;
    case 1: socket->requestActivityLogs(); break;
    case 2: socket->requestLog(QStringLiteral("1.2.3.node.log")); break;
    case 3: socket->requestActivityLog(QStringLiteral("activity.log")); break;
    case 4: socket->removeLog(QStringLiteral("1.2.3.node.log")); break;
    case 5: socket->requestPreferences(); break;
    case 6: socket->copyPreferences(); break;
    default: socket->storePreferences(nodeSettingsRecord().Marshall()); break;
    }
}

// Bytes the system holds for the socket that it has not read yet.
int unreadBytes(const QTcpSocket *socket)
{
    int pending = 0;
    if (!socket || socket->socketDescriptor() < 0
        || ::ioctl(int(socket->socketDescriptor()), FIONREAD, &pending) != 0)
        return 0;
    return pending;
}

// Runs the loop until every frame has been read and handled, the queued
// calls after them have run and what was let go is deleted. The loop never
// blocks: on loopback whatever is sent is there at once.
void settle(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(3000);
    int quiet = 0;
    while (quiet < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quiet = done() ? quiet + 1 : 0;
    }
}

void readRows(const QStringList &names)
{
    fuzzCheck(names.size() <= hostSocket::MaxLogNames);
    for (const QString &name : names) {
        for (int mode = 0; mode < 4; ++mode) {
            const LQTreeWidgetItem row(mode, name);
            fuzzCheck(row.fileName() == name);
            fuzzCheck(row.columnMode() == mode);
        }
    }
    if (names.size() >= 2) {
        const LQTreeWidgetItem a(0, names.first()), b(0, names.last());
        fuzzCheck(!(a < b && b < a));
    }
}

} // namespace

ROVANE_FUZZ_TARGET(nodelink)
{
    if (input.isEmpty())
        return;
    FuzzContext context;
    hostSocket::setContext(&context);
    {
        const QList<ScriptedPeer::Reply> frames = framesOf(input);
        bool answered = false;
        ScriptedPeer node;
        fuzzCheck(node.listen());
        node.setResponder([&](const ScriptedPeer::Message &) {
            if (answered)
                return QList<ScriptedPeer::Reply>();
            answered = true;
            return frames;
        });

        QPointer<hostSocket> socket = hostSocket::getSocket(Address, node.port(), true);
        fuzzCheck(socket);
        long lastNext = 0;
        QObject::connect(socket, &hostSocket::logsListAvailable, readRows);
        QObject::connect(socket, &hostSocket::preferencesAvailable, [](const QByteArray &record) {
            nodeSettingsRecord read;
            if (read.Unmarshall(record))
                fuzzCheck(nodeSettingsRecord().Unmarshall(read.Marshall()));
        });
        QObject::connect(socket, &hostSocket::logContent, [&lastNext](long, long next, const QString &) {
            // A stream moves forward or ends.
            fuzzCheck(next > lastNext);
            lastNext = next;
        });
        socket->acquire();
        // A second request of another family may be pending beside the first.
        request(socket, quint8(input.at(0)));
        const int second = quint8(input.at(0)) / 8 % 9;
        if (second < 8)
            request(socket, second);

        settle([&] {
            if (!socket)
                return true;
            const QHFTCPSocket *link = socket->framedSocket();
            return answered && link && link->bytesAvailable() == 0 && !link->hasMessage()
                   && unreadBytes(link) == 0;
        });
        if (socket && socket->userCount() > 0)
            socket->release();
        settle([&] { return !hostSocket::getSocket(Address, 0, false); });
        fuzzCheck(!hostSocket::getSocket(Address, 0, false));
    }
    // The scripted node's links go with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    hostSocket::setContext(nullptr);
}
