#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSingleInstance, "rovane.singleinstance")

// A message is a 32-bit length and that many bytes of UTF-8; the receiver
// answers one byte once it has the message, and the sender, answered in
// time, one byte that leaves the message to the receiver.
constexpr char kAck = '\x06';
constexpr char kLeftToYou = '\x02';
constexpr quint32 kMaxMessage = 1 << 20;
// What a connection of a later start has come to, kept on its socket.
constexpr char kStage[] = "rovaneStage";
constexpr char kMessage[] = "rovaneMessage";
enum Stage { Reading, Answered, LeftToUs, Dropped };
// A start that replaces something odd at the lock holds the folder for a
// moment; another one waits this long at most.
constexpr int kFolderHoldMs = 2000;
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

QString userText(qlonglong user)
{
    return user < 0 ? QStringLiteral("unknown") : QString::number(user);
}

// The folder itself, never a link in its place.
int openFolder(const QByteArray &name)
{
    return ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// XDG_RUNTIME_DIR when it is the user's own folder, closed to others (a
// login shell of another user may leave its value behind, as su does). A
// link stands for the folder it leads to: that folder is judged here, on the
// descriptor opened, and the socket is made in it by the same name, so the
// folder's check finds what this one found.
QString ownRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return QString();
    const QString folder = QFileInfo(runtime).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    const int descriptor = openFolder(QFile::encodeName(folder));
    if (descriptor < 0)
        return QString();
    struct stat info {};
    const bool own = ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && !(info.st_mode & kOthersBits);
    ::close(descriptor);
    return own ? folder : QString();
}

// The temporary folder shared by every user. QDir::tempPath() is empty when
// TMPDIR names no folder: a name made from it would be relative, in whatever
// folder the program was started from.
QString sharedTemporaryFolder()
{
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty() || !QDir::isAbsolutePath(temporary) || !QFileInfo(temporary).isDir())
        return QStringLiteral("/tmp");
    return temporary;
}

// The user the peer of a connected local socket runs as, from the kernel;
// -1 when it does not tell.
qlonglong peerUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

bool isOwnUser(qlonglong user)
{
    return user == qlonglong(::geteuid());
}
} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent), m_socketPath(socketPathFor(key))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: a start that takes the lock next
    // finds no listener it would have to replace.
    delete m_server;
    m_server = nullptr;
    releaseLock();
}

QString SingleInstance::socketPathFor(const QString &key)
{
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString user = userText(::geteuid());
    const QString name = QStringLiteral("rovane-%1-%2").arg(user, QString::fromLatin1(hash));
    QString folder = ownRuntimeFolder();
    // Without one, a folder of the user's own in the shared temporary
    // folder: a name there that anyone could bind first would hand the
    // command line to whoever did.
    if (folder.isEmpty())
        folder = QDir(sharedTemporaryFolder()).filePath(QStringLiteral("rovane-") + user);
    return QDir(folder).filePath(name);
}

bool SingleInstance::makePrivateFolder()
{
    if (m_refused)
        return false;
    const QString folder = QFileInfo(m_socketPath).path();
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        refuse(QStringLiteral("%1 cannot be made: %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // Judged through the descriptor that was opened, never by name again; a
    // link in its place is refused.
    const int descriptor = openFolder(name);
    if (descriptor < 0) {
        refuse(QStringLiteral("%1 is not a folder").arg(folder));
        return false;
    }
    struct stat info {};
    QString problem;
    if (::fstat(descriptor, &info) != 0)
        problem = QStringLiteral("%1 cannot be read").arg(folder);
    else if (info.st_uid != ::geteuid())
        problem = QStringLiteral("%1 belongs to user %2").arg(folder, userText(info.st_uid));
    else if ((info.st_mode & kOthersBits) && ::fchmod(descriptor, 0700) != 0)
        problem = QStringLiteral("%1 is open to other users").arg(folder);
    ::close(descriptor);
    if (!problem.isEmpty()) {
        refuse(problem);
        return false;
    }
    return true;
}

void SingleInstance::refuse(const QString &reason)
{
    m_refused = true;
    // Another start may still listen where this one cannot.
    releaseLock();
    qCWarning(lcSingleInstance).noquote()
        << QStringLiteral("Single instance: %1; this instance runs alone.").arg(reason);
}

bool SingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    if (!makePrivateFolder())
        return false;
    QElapsedTimer waited;
    waited.start();
    const auto left = [&]() { return qMax(0, timeoutMs - int(waited.elapsed())); };
    for (;;) {
        switch (deliver(message, left())) {
        case Delivery::Confirmed:
            return true;
        case Delivery::Unanswered:
            // Not sent again, and left to no one: the listener drops it when
            // it comes round to it. When it holds no lock (it left its socket
            // and hangs), this start takes its place.
            if (takeLock()) {
                qCInfo(lcSingleInstance).noquote()
                    << QStringLiteral("Single instance: the instance at %1 did not take the message within "
                                      "%2 ms and holds no lock; this start takes its place.")
                           .arg(m_socketPath)
                           .arg(timeoutMs);
            } else if (!m_refused) {
                refuse(QStringLiteral("the running instance did not take it within %1 ms (busy or "
                                      "stopped), and will drop it")
                           .arg(timeoutMs));
            }
            return false;
        case Delivery::NobodyListens:
            break;
        }
        if (m_refused)
            return false;
        // No instance runs, or one is starting up and holds the lock until
        // it listens: this start is the one, or it waits for it.
        if (takeLock() || m_refused)
            return false;
        if (left() == 0) {
            refuse(QStringLiteral("another start holds %1.lock and has not listened within %2 ms")
                       .arg(m_socketPath)
                       .arg(timeoutMs));
            return false;
        }
        QThread::msleep(qMin(20, left()));
    }
}

SingleInstance::Delivery SingleInstance::deliver(const QString &message, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    auto remaining = [&]() { return qMax(0, timeoutMs - int(clock.elapsed())); };

    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(remaining()))
        return Delivery::NobodyListens;
    const qlonglong peer = peerUser(socket.socketDescriptor());
    if (!isOwnUser(peer)) {
        socket.abort();
        refuse(QStringLiteral("the socket %1 is held by user %2").arg(m_socketPath, userText(peer)));
        return Delivery::NobodyListens;
    }
    const QByteArray payload = message.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
    frame.append(payload);
    socket.write(frame);
    // Closed without a word, the message stays with this start: the
    // listener drops it.
    const auto unanswered = [&socket]() {
        socket.abort();
        return Delivery::Unanswered;
    };
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining()))
            return unanswered();
    }
    while (socket.bytesAvailable() < 1) {
        if (remaining() == 0 || !socket.waitForReadyRead(remaining()))
            return unanswered();
    }
    char answer = 0;
    socket.getChar(&answer);
    if (answer != kAck)
        return unanswered();
    socket.putChar(kLeftToYou);
    socket.flush();
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(timeoutMs))
        return unanswered();
    socket.disconnectFromServer();
    return Delivery::Confirmed;
}

// True when this start holds the lock, now or from before. Something else
// than a file at its name is replaced when it can only be the user's own
// doing; a file of someone else's is refused.
bool SingleInstance::takeLock()
{
    if (m_lock >= 0)
        return true;
    if (m_refused)
        return false;
    const QString path = m_socketPath + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(path);
    struct stat found {};
    if (::lstat(name.constData(), &found) == 0 && !S_ISREG(found.st_mode) && !replaceOddLock(path))
        return false;
    // Never waiting on a FIFO put there since.
    const int descriptor =
        ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info {};
    QString problem;
    if (descriptor < 0)
        problem = QStringLiteral("%1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    else if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        problem = QStringLiteral("%1 is not a lock file").arg(path);
    else if (info.st_uid != ::geteuid())
        problem = QStringLiteral("%1 belongs to user %2").arg(path, userText(info.st_uid));
    if (!problem.isEmpty()) {
        if (descriptor >= 0)
            ::close(descriptor);
        refuse(problem);
        return false;
    }
    // Held by the open file, not the process: two instances in one process
    // exclude each other too, and the kernel lets go when the holder dies.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return false;
    }
    m_lock = descriptor;
    return true;
}

// The folder is the user's own and closed to others, so a link, a FIFO or
// any other thing than a file at the lock's name was put there by the user:
// it goes (a link, not what it leads to) and a lock is made in its place.
// Of two starts that find it at once, only one removes it, holding the
// folder meanwhile: the other would remove the lock made since.
bool SingleInstance::replaceOddLock(const QString &path)
{
    const QByteArray base = QFile::encodeName(QFileInfo(path).fileName());
    const int folder = openFolder(QFile::encodeName(QFileInfo(path).path()));
    if (folder < 0) {
        refuse(QStringLiteral("%1 is not a folder").arg(QFileInfo(path).path()));
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (waited.elapsed() >= kFolderHoldMs) {
            ::close(folder);
            refuse(QStringLiteral("%1 is not a lock file, and another start keeps it").arg(path));
            return false;
        }
        QThread::msleep(5);
    }
    struct stat found {};
    QString problem;
    if (::fstatat(folder, base.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(found.st_mode)) {
        QString kind = QStringLiteral("something else");
        if (S_ISLNK(found.st_mode))
            kind = QStringLiteral("a link");
        else if (S_ISFIFO(found.st_mode))
            kind = QStringLiteral("a FIFO");
        else if (S_ISSOCK(found.st_mode))
            kind = QStringLiteral("a socket");
        if (S_ISDIR(found.st_mode))
            problem = QStringLiteral("%1 is a folder, not a lock file").arg(path);
        else if (::unlinkat(folder, base.constData(), 0) != 0)
            problem = QStringLiteral("%1 is %2, not a lock file, and cannot be removed: %3")
                          .arg(path, kind, QString::fromLocal8Bit(std::strerror(errno)));
        else
            qCWarning(lcSingleInstance).noquote()
                << QStringLiteral("Single instance: %1 was %2, not a lock file; it is replaced by one.")
                       .arg(path, kind);
    }
    ::close(folder);
    if (!problem.isEmpty()) {
        refuse(problem);
        return false;
    }
    return true;
}

void SingleInstance::releaseLock()
{
    if (m_lock < 0)
        return;
    ::close(m_lock);
    m_lock = -1;
}

bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    if (!makePrivateFolder())
        return false;
    if (!takeLock()) {
        if (!m_refused)
            refuse(QStringLiteral("another start holds %1.lock").arg(m_socketPath));
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // A socket file left by an instance that crashed: the lock is this
        // start's, so no instance listens on it, and it can go.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            const QString reason = m_server->errorString();
            delete m_server;
            m_server = nullptr;
            // Later starts will not find this one and run beside it.
            refuse(QStringLiteral("cannot listen on %1: %2").arg(m_socketPath, reason));
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const qlonglong peer = peerUser(socket->socketDescriptor());
        if (!isOwnUser(peer)) {
            qCWarning(lcSingleInstance).noquote()
                << QStringLiteral("Single instance: refused a connection of user %1.")
                       .arg(userText(peer));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket]() {
            // What came before the end is read first: the sender's last
            // byte may be among it.
            readFrom(socket);
            dropIfNotLeft(socket);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->property(kStage).toInt() == Reading) {
        if (socket->bytesAvailable() < 4)
            return;
        QDataStream in(socket->peek(4));
        quint32 length = 0;
        in >> length;
        if (length > kMaxMessage) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < qint64(4 + length))
            return;
        socket->read(4);
        socket->setProperty(kMessage, QString::fromUtf8(socket->read(length)));
        socket->setProperty(kStage, Answered);
        // To a sender gone meanwhile, this ends the connection.
        socket->putChar(kAck);
        socket->flush();
    }
    if (socket->property(kStage).toInt() != Answered || socket->bytesAvailable() < 1)
        return;
    char word = 0;
    socket->getChar(&word);
    if (word != kLeftToYou) {
        dropIfNotLeft(socket);
        socket->abort();
        return;
    }
    socket->setProperty(kStage, LeftToUs);
    m_pending.append(socket->property(kMessage).toString());
    socket->setProperty(kMessage, QVariant());
    // Not handed on from here: a receiver that opens a box would run the
    // event loop inside this socket's read slot, and the socket, closed by
    // the sender meanwhile, would be deleted under its own feet.
    QMetaObject::invokeMethod(this, &SingleInstance::deliverPending, Qt::QueuedConnection);
}

// A message answered and not left to this instance: its sender had the
// answer too late, or not at all, and goes on with it itself.
void SingleInstance::dropIfNotLeft(QLocalSocket *socket)
{
    if (socket->property(kStage).toInt() != Answered)
        return;
    socket->setProperty(kStage, Dropped);
    socket->setProperty(kMessage, QVariant());
    qCWarning(lcSingleInstance).noquote()
        << QStringLiteral("Single instance: dropped a message handed over: its sender was not answered "
                          "within its time-out and goes on with it itself.");
}

void SingleInstance::deliverPending()
{
    // A message that arrives while the receiver still handles the previous
    // one waits for it to return.
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_pending.isEmpty()) {
        activateWindow();
        emit messageReceived(m_pending.takeFirst());
    }
    m_delivering = false;
}

void SingleInstance::activateWindow()
{
    if (!m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
}
