/*
 * Tests QHFTCPSocket against a ScriptedPeer on loopback: received plain, zlib and malformed
 * frames, order and bounded buffering, sending and its limits, heartbeat timing from settings, and
 * the state a reconnect clears. It also tests PeerFrameCodec on its own, ModalDialogDriver
 * answering modal dialogs, and LoopbackPeer reading the kernel's socket tables. Owner connects to
 * the socket's signals, drains every ready message into received and counts errors and reads.
 * deliver sends a chunk from the peer and waits on that read count, the kernel queue and the
 * socket buffer, so each check sees a settled state. Frames come from PeerFrameCodec, or from
 * header() when a length field must be wrong.
 */
#include "ModalDialogDriver.h"
#include <RovaneRelease.h>
#include "ScriptedPeer.h"
#include "TestProfile.h"

#include <rnet/DispatcherMessageCodes.h>
#include <rnet/LoopbackPeer.h>
#include <rnet/PeerFrameCodec.h>
#include <rnet/QHFTCPSocket.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtEndian>
#include <QtTest>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// One message as getMessage hands it out; equality compares all three fields so QCOMPARE can check
// whole lists.
struct Delivered
{
    int code = 0;
    int value = 0;
    QByteArray payload;
    bool operator==(const Delivered &o) const
    {
        return code == o.code && value == o.value && payload == o.payload;
    }
};

// QCOMPARE prints a Delivered through this overload and frees the string itself, hence qstrdup.
// Only the first 40 payload bytes are shown in hex, followed by the full size.
char *toString(const Delivered &d)
{
    const QByteArray shown = d.payload.size() > 40 ? d.payload.left(40) + "..." : d.payload;
    return qstrdup(QByteArray("{" + QByteArray::number(d.code) + ", " + QByteArray::number(d.value)
                              + ", " + shown.toHex() + " (" + QByteArray::number(d.payload.size())
                              + " bytes)}")
                       .constData());
}

// What the owner passes for the payload; a flag-0 frame must leave it as is.
const QByteArray Untouched("untouched");

// Four little-endian bytes, used as the declared plain size at the start of hand-made compressed
// bodies.
QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}

// Takes value before body, while encodeRaw takes them the other way round; the flag byte is
// written as given, so rows can use 0, 9 or 2 with a hand-made body.
QByteArray frame(quint8 flag, int code, int value, const QByteArray &body)
{
    return PeerFrameCodec::encodeRaw(flag, code, body, value);
}

// A header whose length field says whatever the case needs.
QByteArray header(quint8 flag, quint32 length, int value, int code)
{
    // 13 bytes: the flag at 0, then the length at 1, value at 5 and code at 9, each four bytes
    // little-endian; no body follows.
    QByteArray b(13, '\0');
    b[0] = char(flag);
    qToLittleEndian<quint32>(length, b.data() + 1);
    qToLittleEndian<qint32>(value, b.data() + 5);
    qToLittleEndian<qint32>(code, b.data() + 9);
    return b;
}

// mid(17) skips the 13-byte header and the 4-byte plain size, leaving only the zlib stream.
QByteArray zstream(const QByteArray &plain)
{
    // compressBody's layout: plain size, then the zlib stream.
    return PeerFrameCodec::encode(0, plain, 0, PeerFrameCodec::Compression::Zlib).mid(17);
}

// Payloads the socket delivers for non-zero flags carry one NUL after the body, so expectations
// append it; an empty body comes back as a single NUL.
QByteArray withZero(QByteArray b)
{
    b.append('\0');
    return b;
}

// Draws from the global generator, so the bytes differ from run to run.
QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Drains the socket the way the console's handler does and keeps score.
class Owner : public QObject
{
public:
    explicit Owner(QHFTCPSocket *socket) : m_socket(socket)
    {
        connect(socket, &QHFTCPSocket::messageReady, this, [this] {
            ++readyCount;
            int code = -1;
            int value = -1;
            // Reset before each call, so a payload getMessage leaves alone shows up as Untouched.
            QByteArray payload = Untouched;
            // One messageReady may cover several frames; the loop takes every message until
            // getMessage returns false.
            while (m_socket->getMessage(&code, &payload, &value)) {
                received.append({code, value, payload});
                payload = Untouched;
            }
        });
        connect(socket, &QHFTCPSocket::protocolError, this, [this] { errors << "protocolError"; });
        connect(socket, &QHFTCPSocket::zDecompressError, this,
                [this] { errors << "zDecompressError"; });
        connect(socket, &QHFTCPSocket::rcvBufferOverflow, this,
                [this] { errors << "rcvBufferOverflow"; });
        connect(socket, &QHFTCPSocket::sendBufferOverflow, this,
                [this] { errors << "sendBufferOverflow"; });
        // deliver compares this count before and after a send to know that a read has happened.
        connect(socket, &QHFTCPSocket::rcvActivity, this, [this] { ++reads; });
    }

    int readyCount = 0;
    int reads = 0;
    QList<Delivered> received;
    QStringList errors;

private:
    QHFTCPSocket *m_socket;
};

// Succeeds only when the socket is connected and the peer has counted one more client than before.
bool connectTo(QHFTCPSocket &socket, ScriptedPeer &peer)
{
    const int before = peer.clientCount();
    socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    return socket.waitForConnected(TestWaits::ConditionMs) && peer.waitForClients(before + 1);
}

// Sends bytes from the peer and waits until the socket has read them all:
// none left with the peer, in the socket's kernel queue or in its buffer.
bool deliver(ScriptedPeer &peer, QHFTCPSocket &socket, Owner &owner, const QByteArray &bytes)
{
    const int readsBefore = owner.reads;
    if (!peer.sendRaw(bytes))
        return false;
    return QTest::qWaitFor(
        [&] {
            // Starts at -1, so a failed ioctl keeps the condition false rather than reading as an
            // empty queue.
            int unread = -1;
            ::ioctl(int(socket.socketDescriptor()), FIONREAD, &unread);
            // All four must hold at once: a read since the send, nothing unsent at the peer,
            // nothing in the kernel queue (FIONREAD) and nothing in the socket's own buffer; the
            // wait gives up after 20000 ms.
            return owner.reads > readsBefore && peer.unsentBytes() == 0 && unread == 0
                   && socket.bytesAvailable() == 0;
        },
        20000);
}

} // namespace

// Registers Delivered and its list with the meta-type system, so they can serve as QTest data
// columns.
Q_DECLARE_METATYPE(Delivered)
Q_DECLARE_METATYPE(QList<Delivered>)

class tst_Net : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void receiveFrames_data();
    void receiveFrames();
    void manySmallFramesInOrder();
    void boundedWhileOwnerBusy_data();
    void boundedWhileOwnerBusy();
    void sendFramesReachPeer_data();
    void sendFramesReachPeer();
    void sendOverflow();
    void heartbeat_data();
    void heartbeat();
    void reconnectForgetsOldLink_data();
    void reconnectForgetsOldLink();

    void scriptedPeerAnswersEachClient();

    void peerCodecRoundTrip_data();
    void peerCodecRoundTrip();
    void peerCodecRefusesMalformed_data();
    void peerCodecRefusesMalformed();

    void modalDialogDriver();
    void modalDialogDriverAnswersADialogItsActionOpens();

    void loopbackPeerInTable_data();
    void loopbackPeerInTable();
    void loopbackPeerOfALiveConnection_data();
    void loopbackPeerOfALiveConnection();
};

void tst_Net::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("RovaneTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_net"));
}

void tst_Net::receiveFrames_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<qint64>("rcvLimit");
    QTest::addColumn<QList<Delivered>>("expected");
    // readyCount is how many times messageReady fires; error is the single signal expected, empty
    // when none is.
    QTest::addColumn<int>("readyCount"); // -1: not checked
    QTest::addColumn<QString>("error");

    const qint64 mib = 1048576;
    const QByteArray text("line one\nline two\n");
    // The frame most rows reuse: flag 1, value 7 and an 18-byte text body.
    const QByteArray plainFrame = frame(1, MessageCode::JobChanged, 7, text);
    const QByteArray bulky = QByteArray("job record\n").repeated(300);
    // Two MiB, twice the 1 MiB limit most rows set.
    const QByteArray big(2 * int(mib), 'x');

    QTest::newRow("plain")
        << QList<QByteArray>{plainFrame} << mib
        << QList<Delivered>{{MessageCode::JobChanged, 7, withZero(text)}} << 1 << QString();
    // Cut at 6 bytes, inside the 13-byte header, and at 15, inside the body; the frame is
    // delivered once, whole.
    QTest::newRow("split over reads")
        << QList<QByteArray>{plainFrame.left(6), plainFrame.mid(6, 9), plainFrame.mid(15)} << mib
        << QList<Delivered>{{MessageCode::JobChanged, 7, withZero(text)}} << 1 << QString();
    // Three frames in one read give one messageReady and three messages, in order.
    QTest::newRow("several in one read")
        << QList<QByteArray>{frame(1, MessageCode::JobsBegin, 0, "3\n")
                             + frame(1, MessageCode::JobsItem, 1, "a\n")
                             + frame(1, MessageCode::JobsEnd, 2, "\n")}
        << mib
        << QList<Delivered>{{MessageCode::JobsBegin, 0, withZero("3\n")},
                            {MessageCode::JobsItem, 1, withZero("a\n")},
                            {MessageCode::JobsEnd, 2, withZero("\n")}}
        << 1 << QString();
    // A flag-0 frame's body is skipped and the owner's payload left as it was, then the next frame
    // is read normally.
    QTest::newRow("flag 0 with payload")
        << QList<QByteArray>{frame(0, MessageCode::CloseWaitDialog, 3, "skipped bytes")
                             + frame(1, MessageCode::PasswordChangeResult, 0, "ok")}
        << mib
        << QList<Delivered>{{MessageCode::CloseWaitDialog, 3, Untouched},
                            {MessageCode::PasswordChangeResult, 0, withZero("ok")}}
        << 1 << QString();
    QTest::newRow("flag 1 empty")
        << QList<QByteArray>{frame(1, MessageCode::ResyncQueue, 0, QByteArray())} << mib
        << QList<Delivered>{{MessageCode::ResyncQueue, 0, QByteArray(1, '\0')}} << 1 << QString();
    // Flags other than 0 and 2, here 9, are read as plain.
    QTest::newRow("other flag is plain")
        << QList<QByteArray>{frame(9, MessageCode::LogAdded, -4, text)} << mib
        << QList<Delivered>{{MessageCode::LogAdded, -4, withZero(text)}} << 1 << QString();
    // "job record\n" repeated 300 times is 3300 bytes, packed with zlib and delivered unpacked.
    QTest::newRow("compressed")
        << QList<QByteArray>{PeerFrameCodec::encode(MessageCode::JobsItem, bulky, 5,
                                                    PeerFrameCodec::Compression::Zlib)}
        << mib << QList<Delivered>{{MessageCode::JobsItem, 5, withZero(bulky)}} << 1 << QString();
    QTest::newRow("compressed empty")
        << QList<QByteArray>{PeerFrameCodec::encode(MessageCode::JobsEnd, QByteArray(), 0,
                                                    PeerFrameCodec::Compression::Zlib)}
        << mib << QList<Delivered>{{MessageCode::JobsEnd, 0, QByteArray(1, '\0')}} << 1
        << QString();
    // A limit of 0 lifts the receive limit, so the 2 MiB frame goes through; readyCount is not
    // checked here.
    QTest::newRow("no limit takes a big frame")
        << QList<QByteArray>{frame(1, MessageCode::SqlSnapshotExportData, 0, big)} << qint64(0)
        << QList<Delivered>{{MessageCode::SqlSnapshotExportData, 0, withZero(big)}} << -1
        << QString();

    // Faults: what came before is delivered, nothing after it is.
    QTest::newRow("damaged zlib stream after a good frame")
        << QList<QByteArray>{plainFrame
                             + frame(2, MessageCode::JobsItem, 0, le32(100) + "not a zlib stream")}
        << mib << QList<Delivered>{{MessageCode::JobChanged, 7, withZero(text)}} << 1 << QStringLiteral("zDecompressError");
    // The body declares 10 bytes but inflates to 3300, which is refused.
    QTest::newRow("inflates beyond its declared size")
        << QList<QByteArray>{frame(2, MessageCode::JobsItem, 0, le32(10) + zstream(bulky))} << mib
        << QList<Delivered>{} << 1 << QStringLiteral("zDecompressError");
    QTest::newRow("negative plain size")
        << QList<QByteArray>{frame(2, MessageCode::JobsItem, 0, le32(-1) + zstream(text))} << mib
        << QList<Delivered>{} << 1 << QStringLiteral("zDecompressError");
    // 0x7fffffff declared bytes exceed the 1 MiB receive limit before any inflating.
    QTest::newRow("plain size above the receive limit")
        << QList<QByteArray>{frame(2, MessageCode::JobsItem, 0, le32(0x7fffffff) + zstream(text))}
        << mib << QList<Delivered>{} << 1 << QStringLiteral("zDecompressError");
    // 300 << 20 is 300 MiB; it is refused even with the limit lifted, so a fixed ceiling applies
    // without one.
    QTest::newRow("plain size above the ceiling without limit")
        << QList<QByteArray>{frame(2, MessageCode::JobsItem, 0, le32(300 << 20) + zstream(text))}
        << qint64(0) << QList<Delivered>{} << 1 << QStringLiteral("zDecompressError");
    // A length of 0 is refused from the header alone: protocolError, and messageReady never fires.
    QTest::newRow("length 0")
        << QList<QByteArray>{header(1, 0, 0, MessageCode::JobChanged) + "rest of the stream"}
        << mib << QList<Delivered>{} << 0 << QStringLiteral("protocolError");
    // Only flag and length have arrived (5 bytes), yet length 3 is already refused.
    QTest::newRow("length 3, seen before the header is whole")
        << QList<QByteArray>{header(1, 3, 0, MessageCode::JobChanged).left(5)} << mib
        << QList<Delivered>{} << 0 << QStringLiteral("protocolError");
    // A compressed frame of length 7 is refused from its header; the three bytes after it are
    // never parsed.
    QTest::newRow("compressed length 7")
        << QList<QByteArray>{header(2, 7, 0, MessageCode::JobsItem) + "abc"} << mib
        << QList<Delivered>{} << 0 << QStringLiteral("protocolError");
    QTest::newRow("length 0 behind a good frame")
        << QList<QByteArray>{plainFrame + header(1, 0, 0, MessageCode::JobChanged)} << mib
        << QList<Delivered>{{MessageCode::JobChanged, 7, withZero(text)}} << 1
        << QStringLiteral("protocolError");
    // A frame larger than the 1 MiB limit raises rcvBufferOverflow and delivers nothing.
    QTest::newRow("receive overflow")
        << QList<QByteArray>{frame(1, MessageCode::SqlSnapshotExportData, 0, big)} << mib
        << QList<Delivered>{} << 0 << QStringLiteral("rcvBufferOverflow");
}

void tst_Net::receiveFrames()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(qint64, rcvLimit);
    QFETCH(QList<Delivered>, expected);
    QFETCH(int, readyCount);
    QFETCH(QString, error);

    ScriptedPeer peer;
    QVERIFY(peer.listen());
    QHFTCPSocket socket;
    // The limit is set before connecting, so it holds from the first byte read.
    socket.setRcvBufferLimit(rcvLimit);
    Owner owner(&socket);
    QVERIFY(connectTo(socket, peer));

    for (int i = 0; i < chunks.size(); ++i) {
        QVERIFY(deliver(peer, socket, owner, chunks.at(i)));
        // Nothing is ready before the read that completes the frame.
        if (i + 1 < chunks.size() && expected.size() == 1)
            QCOMPARE(owner.received.size(), 0);
    }

    // Faulty rows still expect whatever came before the fault, and nothing after it.
    QCOMPARE(owner.received, expected);
    if (readyCount >= 0)
        QCOMPARE(owner.readyCount, readyCount);
    QCOMPARE(owner.errors, error.isEmpty() ? QStringList() : QStringList{error});
    // The link counts as broken exactly when an error signal was raised.
    QCOMPARE(socket.isLinkBroken(), !error.isEmpty());

    // A healthy link goes on; a broken one parses nothing more of this link.
    const QByteArray probe = frame(1, MessageCode::LiveStatsSample, 1, "probe");
    QVERIFY(deliver(peer, socket, owner, probe));
    // After an error the same link must not deliver the probe, even though its bytes arrive.
    const bool probeTaken = !owner.received.isEmpty()
                            && owner.received.last() == Delivered{MessageCode::LiveStatsSample, 1,
                                                                  withZero("probe")};
    QCOMPARE(probeTaken, error.isEmpty());
    // Nothing waits unparsed or undelivered, whether the link is healthy or broken.
    QVERIFY(!socket.hasMessage());
    QCOMPARE(socket.pendingRcvBytes(), qint64(0));
}

void tst_Net::manySmallFramesInOrder()
{
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    QHFTCPSocket socket;
    Owner owner(&socket);
    QVERIFY(connectTo(socket, peer));

    // Frames of every small size, so that frames straddle every read boundary.
    const int count = 60000;
    // Bodies cycle through sizes 0 to 96 (i % 97), and each frame carries its index as value so
    // order can be checked.
    QByteArray stream;
    for (int i = 0; i < count; ++i)
        stream += frame(1, MessageCode::JobsItem, i, QByteArray(i % 97, char('a' + i % 26)));
    QVERIFY(peer.sendRaw(stream));
    QVERIFY(QTest::qWaitFor([&] { return owner.received.size() >= count; }, TestWaits::ConditionMs));

    QCOMPARE(owner.received.size(), count);
    for (int i = 0; i < count; ++i) {
        const Delivered &d = owner.received.at(i);
        // Each payload is one byte longer than its body because of the trailing NUL.
        if (d.value != i || d.payload.size() != i % 97 + 1)
            QFAIL(qPrintable(QStringLiteral("frame %1 arrived as value %2, %3 bytes")
                                 .arg(i)
                                 .arg(d.value)
                                 .arg(d.payload.size())));
    }
    QVERIFY(owner.errors.isEmpty());
}

void tst_Net::boundedWhileOwnerBusy_data()
{
    QTest::addColumn<bool>("boxInsideReadSlot");
    QTest::newRow("a box runs the event loop inside the handler") << true;
    QTest::newRow("the owner takes the frames later") << false;
}

// While the owner takes no frames the socket holds a bounded amount, so TCP
// holds the peer back; nothing the peer sent is lost or reordered.
void tst_Net::boundedWhileOwnerBusy()
{
    QFETCH(bool, boxInsideReadSlot);
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    QHFTCPSocket socket;
    QVERIFY(connectTo(socket, peer));

    // 4096 bodies of 8192 bytes; each frame adds its 13-byte header.
    const int count = 4096; // 32 MiB in all
    const QByteArray body(8192, 'x');
    QByteArray stream;
    stream.reserve(count * (body.size() + 13));
    for (int i = 0; i < count; ++i)
        stream += frame(1, MessageCode::JobsItem, i, body);

    QList<int> values;
    QStringList errors;
    qint64 mostHeld = 0;
    // While busy, the handler takes nothing, so the socket must hold what arrives without losing
    // it.
    bool busy = true;
    const auto watchWhileBusy = [&]() {
        // The predicate is never true: qWaitFor just runs the event loop for 1500 ms and records
        // the most bytes held in the socket and its receive buffer.
        const bool never = QTest::qWaitFor([&]() {
            mostHeld = qMax(mostHeld, socket.bytesAvailable() + socket.pendingRcvBytes());
            return false;
        }, 1500);
        Q_UNUSED(never)
    };
    const auto takeAll = [&]() {
        int code = 0;
        int value = 0;
        QByteArray payload;
        while (socket.getMessage(&code, &payload, &value))
            values.append(value);
    };
    connect(&socket, &QHFTCPSocket::messageReady, &socket, [&]() {
        // With a box inside the handler, busy is cleared before the nested event loop runs, and
        // the frames are taken when it returns; otherwise the handler returns at once and the test
        // takes them later.
        if (busy) {
            if (!boxInsideReadSlot)
                return;
            busy = false;
            watchWhileBusy();
        }
        takeAll();
    });
    connect(&socket, &QHFTCPSocket::rcvBufferOverflow, &socket,
            [&]() { errors << QStringLiteral("rcvBufferOverflow"); });

    QVERIFY(peer.sendRaw(stream));
    // The later-owner case waits and drains outside any handler, right after the peer starts
    // sending.
    if (!boxInsideReadSlot) {
        watchWhileBusy();
        busy = false;
        takeAll();
    }
    QVERIFY(QTest::qWaitFor([&]() { return values.size() >= count || !errors.isEmpty(); }, TestWaits::ConditionMs));
    QCOMPARE(errors, QStringList());
    // At most twice the default buffer limit is held at any sampled moment, so the peer is held
    // back through TCP rather than buffered without bound.
    QVERIFY2(mostHeld <= 2 * QHFTCPSocket::DefaultBufferLimit,
             qPrintable(QStringLiteral("%1 bytes held").arg(mostHeld)));
    QCOMPARE(values.size(), count);
    for (int i = 0; i < count; ++i) {
        if (values.at(i) != i)
            QFAIL(qPrintable(QStringLiteral("frame %1 arrived as %2").arg(i).arg(values.at(i))));
    }
}

void tst_Net::sendFramesReachPeer_data()
{
    // At once: written straight to the kernel only while nothing queued
    // waits before it (the first message still waits for the socket's
    // write notice); the large one does not fit the kernel at once.
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("queued") << false;
    QTest::newRow("at once after a queued one") << true;
}

void tst_Net::sendFramesReachPeer()
{
    QFETCH(bool, atOnce);
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    QHFTCPSocket socket;
    QVERIFY(connectTo(socket, peer));

    // 600000 random bytes, too large for the kernel to take in one write.
    const QByteArray large = randomBytes(600000);
    auto send = [&socket, atOnce](int code, const QByteArray &payload, int value) {
        return atOnce ? socket.sendAtOnce(code, payload, value) : socket.send(code, payload, value);
    };
    QVERIFY(socket.send(MessageCode::Login, "host\nuser\nsecret\n1\n0\n"));
    // In the at-once row this and the next two go out with sendAtOnce while Login may still be
    // queued, and the peer must still receive all four in call order.
    QVERIFY(send(MessageCode::ServerStatusRequest, QByteArray(), -12));
    QVERIFY(send(MessageCode::SubmitJob, large, 3));
    QVERIFY(send(MessageCode::Heartbeat, QByteArray(), 0));
    QVERIFY(peer.waitForMessages(4));

    const QList<ScriptedPeer::Message> got = peer.messages();
    QCOMPARE(got.size(), 4);
    for (const ScriptedPeer::Message &m : got)
        QCOMPARE(int(m.flag), 0); // the console writes flag 0, payload or not
    QCOMPARE(got.at(0).code, MessageCode::Login);
    QCOMPARE(got.at(0).payload, QByteArray("host\nuser\nsecret\n1\n0\n"));
    QCOMPARE(got.at(1).code, MessageCode::ServerStatusRequest);
    QCOMPARE(got.at(1).value, -12);
    QVERIFY(got.at(1).payload.isEmpty());
    QCOMPARE(got.at(2).payload, large);
    QCOMPARE(got.at(2).value, 3);
    QCOMPARE(got.at(3).code, MessageCode::Heartbeat);
    QVERIFY(peer.errors().isEmpty());
    // Once the peer has everything, the socket has no bytes left to send.
    QCOMPARE(socket.pendingSendBytes(), qint64(0));
}

void tst_Net::sendOverflow()
{
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    QHFTCPSocket socket;
    Owner owner(&socket);
    QVERIFY(connectTo(socket, peer));

    // One frame larger than the limit is refused whole.
    const QByteArray tooBig(1048576, 'y');
    // A frame over the limit is refused whole and raises sendBufferOverflow once; the socket still
    // takes the small frame after it.
    QVERIFY(!socket.send(MessageCode::SqlSnapshotImportData, tooBig));
    QCOMPARE(owner.errors, QStringList{"sendBufferOverflow"});
    QVERIFY(socket.send(MessageCode::Heartbeat, QByteArray()));

    // Without a limit it goes.
    socket.setSendBufferLimit(0);
    // A limit of 0 lifts the send limit.
    QVERIFY(socket.send(MessageCode::SqlSnapshotImportData, tooBig));
    QVERIFY(peer.waitForCode(MessageCode::SqlSnapshotImportData));
    QCOMPARE(peer.messages(MessageCode::SqlSnapshotImportData).first().payload, tooBig);
    // The refused frame left nothing queued, so the Heartbeat sent after it is the first message
    // the peer records.
    QCOMPARE(peer.messages().first().code, MessageCode::Heartbeat);

    // Unconnected, frames queue until the limit refuses one.
    QHFTCPSocket idle;
    Owner idleOwner(&idle);
    // Without a connection frames only queue; ten of 100000 bytes are taken and the eleventh is
    // refused.
    const QByteArray chunk(100000, 'z');
    int queued = 0;
    while (idle.send(MessageCode::JobNotes, chunk))
        ++queued;
    QCOMPARE(queued, 10);
    QCOMPARE(idleOwner.errors, QStringList{"sendBufferOverflow"});
    // After the refusal nothing is pending, not even the ten frames queued before it.
    QCOMPARE(idle.pendingSendBytes(), qint64(0));
}

void tst_Net::heartbeat_data()
{
    QTest::addColumn<QVariant>("resolution");
    QTest::addColumn<bool>("beats");
    QTest::newRow("resolution 0 beats every tick") << QVariant(0) << true;
    QTest::newRow("default resolution stays quiet") << QVariant() << false;
}

void tst_Net::heartbeat()
{
    QFETCH(QVariant, resolution);
    QFETCH(bool, beats);

    // The socket is made before the setting is written, as the console makes
    // its socket before the program names its settings file.
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    QHFTCPSocket socket;
    // QSettings uses the organization and application names set in initTestCase.
    QSettings settings;
    if (resolution.isValid())
        settings.setValue(QStringLiteral("network/heartbeat_resolution"), resolution);
    else
        settings.remove(QStringLiteral("network/heartbeat_resolution"));
    settings.sync();
    // Before any setting is read the period is 5000 ms; 40 ms keeps the test short.
    QCOMPARE(socket.heartBeatPeriod(), 5000);
    socket.setHeartBeatPeriod(40);
    QVERIFY(connectTo(socket, peer));

    socket.startHeartBeat();
    // The resolution is read from settings when the heartbeat starts, not when the socket is made,
    // and is 600 when the key is absent.
    QCOMPARE(socket.heartBeatResolution(), resolution.isValid() ? resolution.toInt() : 600);
    socket.startHeartBeat(); // a second start keeps the one timer
    const auto timers = socket.findChildren<QTimer *>();
    // Exactly one active 40 ms timer among the socket's child timers.
    QCOMPARE(std::count_if(timers.cbegin(), timers.cend(),
                           [](const QTimer *t) { return t->interval() == 40 && t->isActive(); }),
             qsizetype(1));
    // With resolution 0, three heartbeats arrive within 5 s; with the default, none arrive within
    // 400 ms.
    QCOMPARE(peer.waitForCode(MessageCode::Heartbeat, 3, beats ? 5000 : 400), beats);

    socket.stopHeartBeat();
    QVERIFY(!socket.isHeartBeatRunning());
    // The first wait lets beats already sent arrive; the count must then stay still for 200 ms.
    QTest::qWait(150);
    const int after = peer.countOf(MessageCode::Heartbeat);
    QTest::qWait(200);
    QCOMPARE(peer.countOf(MessageCode::Heartbeat), after);
    for (const ScriptedPeer::Message &m : peer.messages(MessageCode::Heartbeat)) {
        QVERIFY(m.payload.isEmpty());
        QCOMPARE(m.value, 0);
    }
    // The key is removed at the end because QSettings keeps it between runs.
    settings.remove(QStringLiteral("network/heartbeat_resolution"));
}

void tst_Net::reconnectForgetsOldLink_data()
{
    QTest::addColumn<QByteArray>("lastFromOldLink");
    QTest::addColumn<bool>("breaksLink");
    const QByteArray whole = frame(1, MessageCode::JobAdded, 0, "an old job record\n");
    // 20 bytes is the 13-byte header and 7 of the body: the rest is still awaited, and the link is
    // not broken.
    QTest::newRow("half a frame") << whole.left(20) << false;
    // A header of length 1 breaks the link without any body.
    QTest::newRow("malformed frame") << header(1, 1, 0, MessageCode::JobAdded) << true;
}

void tst_Net::reconnectForgetsOldLink()
{
    QFETCH(QByteArray, lastFromOldLink);
    QFETCH(bool, breaksLink);

    ScriptedPeer oldPeer;
    ScriptedPeer newPeer;
    QVERIFY(oldPeer.listen());
    QVERIFY(newPeer.listen());
    QHFTCPSocket socket;
    Owner owner(&socket);

    QVERIFY(connectTo(socket, oldPeer));
    QVERIFY(deliver(oldPeer, socket, owner, lastFromOldLink));
    QCOMPARE(socket.isLinkBroken(), breaksLink);
    // abort drops the old link, leaving its partial bytes or broken state behind.
    socket.abort();

    // A request queued while no link is up belongs to the old link.
    QVERIFY(socket.send(MessageCode::JobPause, "1,2\n"));
    QVERIFY(socket.pendingSendBytes() > 0);

    QVERIFY(connectTo(socket, newPeer));
    // Connecting again clears the broken state and the old link's unparsed bytes.
    QVERIFY(!socket.isLinkBroken());
    QCOMPARE(socket.pendingRcvBytes(), qint64(0));
    QVERIFY(socket.send(MessageCode::Login, "fresh\n"));
    QVERIFY(newPeer.waitForMessages(1));
    // A short wait lets a late extra message show up; only Login may arrive, so the JobPause
    // queued while no link was up is dropped.
    QTest::qWait(50);
    QCOMPARE(newPeer.messageCount(), 1);
    QCOMPARE(newPeer.messages().first().payload, QByteArray("fresh\n"));

    QVERIFY(deliver(newPeer, socket, owner, frame(1, MessageCode::LoginReply, 0, "1\n")));
    const QList<Delivered> expected{{MessageCode::LoginReply, 0, withZero("1\n")}};
    // The new link parses from a clean start: the reply is the only message the owner has.
    QCOMPARE(owner.received, expected);
}

void tst_Net::scriptedPeerAnswersEachClient()
{
    ScriptedPeer peer;
    QVERIFY(peer.listen());
    // Every Login is answered with a LoginReply carrying "1\n0\n".
    peer.setScript(MessageCode::Login, {{MessageCode::LoginReply, "1\n0\n"}});
    // The responder answers a ServerStatusRequest with the sending client's index as payload.
    peer.setResponder([](const ScriptedPeer::Message &m) {
        QList<ScriptedPeer::Reply> replies;
        if (m.code == MessageCode::ServerStatusRequest)
            replies.append({MessageCode::ServerStatus, QByteArray::number(m.client), 0, true});
        return replies;
    });

    QHFTCPSocket first;
    QHFTCPSocket second;
    Owner firstOwner(&first);
    Owner secondOwner(&second);
    QVERIFY(connectTo(first, peer));
    QVERIFY(connectTo(second, peer));
    QVERIFY(first.send(MessageCode::Login, "a\n"));
    QVERIFY(second.send(MessageCode::Login, "b\n"));
    QVERIFY(second.send(MessageCode::ServerStatusRequest, QByteArray()));
    QVERIFY(peer.waitForMessages(3));
    QVERIFY(QTest::qWaitFor([&] { return secondOwner.received.size() == 2; }, TestWaits::ConditionMs));
    QVERIFY(QTest::qWaitFor([&] { return firstOwner.received.size() == 1; }, TestWaits::ConditionMs));

    QCOMPARE(peer.clientCount(), 2);
    // Clients are numbered from 0 in the order they connect, so the second socket's Login comes
    // from client 1.
    QCOMPARE(peer.messages(MessageCode::Login).at(1).client, 1);
    QCOMPARE(firstOwner.received.first().code, MessageCode::LoginReply);
    // The ServerStatus payload "1" is the second client's index, with the trailing NUL.
    const QList<Delivered> expected{{MessageCode::LoginReply, 0, withZero("1\n0\n")},
                                    {MessageCode::ServerStatus, 0, withZero("1")}};
    QCOMPARE(secondOwner.received, expected);

    second.disconnectFromHost();
    QVERIFY(peer.waitForDisconnects(1));
    // After one disconnect, two clients have been seen but only one is still open.
    QCOMPARE(peer.openClientCount(), 1);
}

void tst_Net::peerCodecRoundTrip_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("compressed");
    // feedStep is the number of bytes fed to the codec per call; 1 splits a frame at every byte.
    QTest::addColumn<int>("feedStep");

    const QByteArray text("pool one\npool two\n");
    const QByteArray binary = randomBytes(5000) + QByteArray(3, '\0');
    // 22 bytes repeated 150000 times is 3300000 bytes.
    const QByteArray large = QByteArray("chunk line 0123456789\n").repeated(150000);
    for (bool compressed : {false, true}) {
        const char *how = compressed ? "zlib" : "plain";
        QTest::newRow(qPrintable(QStringLiteral("%1 empty").arg(how)))
            << QByteArray() << compressed << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 text byte by byte").arg(how)))
            << text << compressed << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 binary").arg(how)))
            << binary << compressed << 777;
        QTest::newRow(qPrintable(QStringLiteral("%1 3 MiB").arg(how)))
            << large << compressed << 65536;
    }
}

void tst_Net::peerCodecRoundTrip()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, compressed);
    QFETCH(int, feedStep);

    const auto how = compressed ? PeerFrameCodec::Compression::Zlib
                                : PeerFrameCodec::Compression::Plain;
    const QByteArray first = PeerFrameCodec::encode(MessageCode::PoolsItem, payload, -9, how);
    const QByteArray second = PeerFrameCodec::encode(MessageCode::PoolsEnd, "end\n", 4, how);
    // The first byte is the flag: 1 for plain, 2 for zlib.
    QCOMPARE(int(quint8(first.at(0))), compressed ? 2 : 1);
    // The large repetitive payload packs to under a quarter of its size.
    if (compressed && payload.size() > 100000)
        QVERIFY(first.size() < payload.size() / 4);

    PeerFrameCodec codec;
    const QByteArray stream = first + second;
    QList<PeerFrameCodec::Frame> frames;
    PeerFrameCodec::Frame f;
    for (int at = 0; at < stream.size(); at += feedStep) {
        codec.feed(stream.mid(at, feedStep));
        PeerFrameCodec::Status status;
        while ((status = codec.next(&f)) == PeerFrameCodec::Status::Frame)
            frames.append(f);
        // After each feed the codec ends in NeedMore, never in Error, however the stream is cut.
        QCOMPARE(status, PeerFrameCodec::Status::NeedMore);
    }
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).code, MessageCode::PoolsItem);
    QCOMPARE(frames.at(0).value, -9);
    QCOMPARE(frames.at(0).payload, payload);
    QCOMPARE(frames.at(1).payload, QByteArray("end\n"));
    // Payloads come back without the trailing NUL the socket adds, and nothing stays buffered.
    QCOMPARE(codec.bufferedBytes(), qint64(0));
}

void tst_Net::peerCodecRefusesMalformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxFrame");

    const qint64 dflt = PeerFrameCodec::DefaultMaxFrameSize;
    QTest::newRow("length 0") << header(1, 0, 0, 1) << dflt;
    // Flag and length alone (5 bytes) are enough for length 3 to be refused.
    QTest::newRow("length 3, header cut short") << header(0, 3, 0, 1).left(5) << dflt;
    QTest::newRow("compressed length 7") << header(2, 7, 0, 1) + "abc" << dflt;
    // A length near 4 GiB exceeds the default maximum frame size.
    QTest::newRow("frame above the maximum") << header(1, 0xFFFFFFF0u, 0, 1) << dflt;
    // 2000 bytes exceed a maximum set to 1024.
    QTest::newRow("frame above a set maximum")
        << frame(1, 1, 0, QByteArray(2000, 'a')) << qint64(1024);
    QTest::newRow("negative plain size") << frame(2, 1, 0, le32(-5) + zstream("abc")) << dflt;
    QTest::newRow("plain size above the maximum")
        << frame(2, 1, 0, le32(5000) + zstream("abc")) << qint64(1024);
    QTest::newRow("damaged zlib stream") << frame(2, 1, 0, le32(10) + "garbage!!") << dflt;
    // Declares 2 bytes but inflates to 15.
    QTest::newRow("more than declared")
        << frame(2, 1, 0, le32(2) + zstream("longer than two")) << dflt;
}

void tst_Net::peerCodecRefusesMalformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxFrame);

    PeerFrameCodec codec;
    codec.setMaxFrameSize(maxFrame);
    codec.feed(bytes);
    PeerFrameCodec::Frame f;
    QCOMPARE(codec.next(&f), PeerFrameCodec::Status::Error);
    // Besides the Error status, the codec keeps an error flag and a non-empty message.
    QVERIFY(codec.hasError());
    QVERIFY(!codec.errorString().isEmpty());
    // The stream is not trusted any more, even when good bytes follow.
    codec.feed(PeerFrameCodec::encode(1, "ok"));
    QCOMPARE(codec.next(&f), PeerFrameCodec::Status::Error);

    // reset clears the error and the buffer, so the same codec decodes again.
    codec.reset();
    codec.feed(PeerFrameCodec::encode(1, "ok"));
    QCOMPARE(codec.next(&f), PeerFrameCodec::Status::Frame);
    QCOMPARE(f.payload, QByteArray("ok"));
}

void tst_Net::modalDialogDriver()
{
    ModalDialogDriver driver;
    // Actions are queued in order, each answering the next dialog that opens.
    driver.pressButton(QStringLiteral("no"))
        .typeText(QStringLiteral("render farm"));

    const auto answer = QMessageBox::question(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                              QStringLiteral("Do you want to continue ?"));
    QCOMPARE(answer, QMessageBox::No);

    bool ok = false;
    const QString typed = QInputDialog::getText(nullptr, QStringLiteral("Name"),
                                                QStringLiteral("Folder name:"),
                                                QLineEdit::Normal, QStringLiteral("old"), &ok);
    QVERIFY(ok);
    QCOMPARE(typed, QStringLiteral("render farm"));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("snapshot.sql"));
    // Typing a full path into the file dialog accepts it as the chosen file.
    driver.typeText(target);
    QCOMPARE(QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save Queue Snapshot"),
                                          QString(), QStringLiteral("SQL Files (*.sql)")),
             target);

    driver.closeDialog();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Closing"), QStringLiteral("Close me"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.exec(), int(QMessageBox::Cancel)); // closing is the escape button
    QVERIFY(driver.waitUntilDone());
    QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    // Four dialogs were seen, the question box first, and each was recorded by its text.
    QCOMPARE(driver.seenDialogs().size(), 4);
    QVERIFY(driver.seenDialogs().first().contains(QStringLiteral("Do you want to continue ?")));

    // A dialog nobody expected is closed and reported, so no test hangs.
    QMessageBox::information(nullptr, QStringLiteral("Surprise"), QStringLiteral("Unexpected"));
    // The dialog after the queued actions is closed, and its text appears in the one error
    // recorded.
    QCOMPARE(driver.errors().size(), 1);
    QVERIFY(driver.errors().first().contains(QStringLiteral("Unexpected")));
}

// A button the driver presses opens a second box: the driver answers that
// one too, while its first action is still running.
void tst_Net::modalDialogDriverAnswersADialogItsActionOpens()
{
    ModalDialogDriver driver;
    // The ampersand matches the mnemonic in the Yes button's text; OK is meant for the inner box.
    driver.pressButton(QStringLiteral("&Yes")).pressButton(QStringLiteral("OK"));

    QMessageBox outer(QMessageBox::Question, QStringLiteral("Outer"), QStringLiteral("Go on?"),
                      QMessageBox::Yes | QMessageBox::No);
    QMessageBox::StandardButton innerAnswer = QMessageBox::NoButton;
    // The inner box runs its own exec inside the Yes click, while the driver's press on the outer
    // box is still in progress.
    connect(outer.button(QMessageBox::Yes), &QAbstractButton::clicked, &outer, [&innerAnswer, &outer] {
        QMessageBox inner(QMessageBox::Information, QStringLiteral("Inner"), QStringLiteral("Done."),
                          QMessageBox::Ok | QMessageBox::Cancel, &outer);
        innerAnswer = QMessageBox::StandardButton(inner.exec());
    });
    // A driver that cannot reach the inner box must not hang the test.
    QTimer rescue;
    connect(&rescue, &QTimer::timeout, &rescue, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    // After 8 s any modal box still open is closed, so the exec calls return and the comparisons
    // fail instead of hanging.
    rescue.start(8000);

    QCOMPARE(outer.exec(), int(QMessageBox::Yes));
    QCOMPARE(innerAnswer, QMessageBox::Ok);
    QVERIFY(driver.waitUntilDone());
    // Each seen dialog is recorded as "title | text".
    QCOMPARE(driver.seenDialogs(), (QStringList{QStringLiteral("Outer | Go on?"), QStringLiteral("Inner | Done.")}));
    QCOMPARE(driver.errors(), QStringList());
}

// Rows of the kernel's socket tables as a little-endian machine prints
// them: a listener and both ends of one connection, 127.0.0.1:9801 (the
// server's end, user 1000) and 127.0.0.1:54321 (the client's, user 0).
void tst_Net::loopbackPeerInTable_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QString>("nearAddress");
    QTest::addColumn<int>("nearPort");
    QTest::addColumn<QString>("farAddress");
    QTest::addColumn<int>("farPort");
    QTest::addColumn<int>("owner"); // -1: none

    const QByteArray head = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                            "timeout inode\n";
    const QByteArray ipv4 = head
                            + "   0: 00000000:2649 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000   "
                              "     0 101 1 0000000000000000 100 0 0 10 0\n"
                              "   1: 0100007F:D431 0100007F:2649 01 00000000:00000000 00:00000000 00000000     0   "
                              "     0 102 1 0000000000000000 20 4 30 10 -1\n"
                              "   2: 0100007F:2649 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000   "
                              "     0 103 1 0000000000000000 20 4 30 10 -1\n";
    const QString local = QStringLiteral("127.0.0.1");
    // The owner is the uid of the row whose local end is the near address and port and whose
    // remote end is the far one; seen from the other end, a different row matches.
    QTest::newRow("server's end") << ipv4 << false << local << 9801 << local << 54321 << 1000;
    QTest::newRow("client's end") << ipv4 << false << local << 54321 << local << 9801 << 0;
    // No row has this remote port, so there is no owner.
    QTest::newRow("another connection") << ipv4 << false << local << 9801 << local << 54322 << -1;
    // A listener matches with the unspecified address and port 0 on the far side.
    QTest::newRow("listener") << ipv4 << false << QStringLiteral("0.0.0.0") << 9801
                                            << QStringLiteral("0.0.0.0") << 0 << 1000;
    // A row too short to hold the fields, and an empty line, are passed over, leaving no match.
    QTest::newRow("short and empty rows") << head + "   0: 0100007F:2649 0100007F:D431 01\n\n" << false << local
                                          << 9801 << local << 54321 << -1;
    // An empty table gives no owner.
    QTest::newRow("no table") << QByteArray() << false << local << 9801 << local << 54321 << -1;

    // An IPv4 connection accepted by a listener of both families, and one
    // on ::1.
    const QByteArray ipv6 = head
                            + "   0: 0000000000000000FFFF00000100007F:2649 0000000000000000FFFF00000100007F:D431 01 "
                              "00000000:00000000 00:00000000 00000000  1001        0 104 1\n"
                              "   1: 00000000000000000000000001000000:2649 00000000000000000000000001000000:D432 01 "
                              "00000000:00000000 00:00000000 00000000  1002        0 105 1\n";
    // An IPv4 address is found in IPv6 rows in its mapped form.
    QTest::newRow("IPv4 in IPv6") << ipv6 << true << local << 9801 << local << 54321 << 1001;
    QTest::newRow("IPv6") << ipv6 << true << QStringLiteral("::1") << 9801 << QStringLiteral("::1") << 54322 << 1002;
    // Read as the IPv4 table, the same IPv6 rows yield no owner.
    QTest::newRow("IPv6 is not in the IPv4 table") << ipv6 << false << QStringLiteral("::1") << 9801
                                                   << QStringLiteral("::1") << 54322 << -1;
}

void tst_Net::loopbackPeerInTable()
{
    QFETCH(QByteArray, table);
    QFETCH(bool, ipv6);
    QFETCH(QString, nearAddress);
    QFETCH(int, nearPort);
    QFETCH(QString, farAddress);
    QFETCH(int, farPort);
    QFETCH(int, owner);

    const std::optional<uint> found =
        LoopbackPeer::ownerInTable(table, ipv6 ? LoopbackPeer::Table::Ipv6 : LoopbackPeer::Table::Ipv4,
                                   QHostAddress(nearAddress), quint16(nearPort), QHostAddress(farAddress),
                                   quint16(farPort));
    // No owner is mapped to -1 to match the column.
    QCOMPARE(found ? int(*found) : -1, owner);
}

// Against this machine's own tables: the server this test listens with is
// its own user's, whichever family it listens on.
void tst_Net::loopbackPeerOfALiveConnection_data()
{
    QTest::addColumn<bool>("bothFamilies");
    QTest::newRow("IPv4") << false;
    QTest::newRow("IPv4 to both families") << true;
}

void tst_Net::loopbackPeerOfALiveConnection()
{
    QFETCH(bool, bothFamilies);
    QTcpServer server;
    // A system that cannot listen skips the row instead of failing it.
    if (!server.listen(bothFamilies ? QHostAddress::Any : QHostAddress::LocalHost))
        QSKIP("cannot listen here");
    QTcpSocket client;
    // Before connecting there is no connection to look up, so there is no owner.
    QVERIFY(!LoopbackPeer::owner(client));
    client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort());
    QVERIFY(client.waitForConnected(TestWaits::ConditionMs));
    const std::optional<uint> owner = LoopbackPeer::owner(client);
    QVERIFY(owner);
    // Server and client run in this process, so the owner is the effective uid.
    QCOMPARE(*owner, uint(::geteuid()));
}

// The moc output included below is needed because the Q_OBJECT class is declared in this source
// file.
ROVANE_TEST_MAIN(tst_Net)

#include "tst_net.moc"
