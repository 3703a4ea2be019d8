/*
 * Runs a throwaway smbd for tests on a free local port, with every state folder inside one
 * temporary folder and each requested share served read-only. start writes smb.conf, registers the
 * account's password through smbpasswd, launches smbd in the foreground and waits until its port
 * accepts connections. stop, also run by the destructor, ends smbd and the RPC helper it spawned,
 * then deletes the folder. net queries this server with a credentials file, and writeFarmhandNet
 * writes a wrapper for net that swaps FarmhandService for farmhandStandIn() going in and back
 * coming out. A null m_dir means not started.
 */
#include "SambaServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <unistd.h>

namespace {
// Listed in svcctl list below, and the name the net wrapper rewrites in both directions.
const QByteArray FarmhandService = QByteArrayLiteral("Rovane_Farmhand_8");

// Tries PATH first, then /usr/sbin and /sbin, which PATH may not include; empty when neither has
// the program.
QString tool(const char *name)
{
    const QStringList extra{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    QString found = QStandardPaths::findExecutable(QLatin1String(name));
    return found.isEmpty() ? QStandardPaths::findExecutable(QLatin1String(name), extra) : found;
}

// Each attempt uses a new socket, waits up to 200 ms to connect and is followed by a 100 ms pause;
// false once ms have passed without a connection.
bool waitForPort(const QString &address, int port, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QTcpSocket probe;
        probe.connectToHost(address, quint16(port));
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}
} // namespace

SambaServer::SambaServer() = default;

SambaServer::~SambaServer()
{
    stop();
}

// Empty when the server can run here, otherwise a reason a test can show when it skips; the first
// missing piece is reported.
QString SambaServer::unavailableReason()
{
    if (tool("smbd").isEmpty())
        return QStringLiteral("smbd is not installed (Debian package samba)");
    if (tool("smbpasswd").isEmpty())
        return QStringLiteral("smbpasswd is not installed (Debian package samba-common-bin)");
    if (tool("net").isEmpty())
        return QStringLiteral("net is not installed (Debian package samba-common-bin)");
    // smbd serves other accounts than its own only as root.
    if (geteuid() != 0)
        return QStringLiteral("smbd needs to run as root here");
    return QString();
}

// Listening on port 0 makes the system pick an unused port; the probe closes on return and leaves
// the port free for smbd.
int SambaServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool SambaServer::start(const QStringList &shares, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Every path written into smb.conf below points inside this folder.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString root = m_dir->path();
    for (const char *folder : {"private", "lock", "state", "cache", "pid", "ncalrpc", "log"})
        QDir(root).mkpath(QLatin1String(folder));
    // Without USER, or when running as root, the Samba account is root.
    m_user = QString::fromLocal8Bit(qgetenv("USER"));
    if (m_user.isEmpty() || geteuid() == 0)
        m_user = QStringLiteral("root");
    m_port = closedPort();
    QByteArray config = "[global]\n"
                        "workgroup = " + workgroup().toUtf8() + "\n"
                        "netbios name = " + serverName().toUtf8() + "\n"
                        "server role = standalone server\n"
                        "smb ports = " + QByteArray::number(m_port) + "\n"
                        // With its mask: smbd takes no address that no
                        // interface names, as 127.0.1.x.
                        "interfaces = " + m_address.toUtf8() + "/8\n"
                        "bind interfaces only = yes\n"
                        "disable netbios = yes\n";
    // Each key maps by its first word to a subfolder made above, e.g. "lock directory" to
    // root/lock.
    for (const char *folder : {"private dir", "lock directory", "state directory", "cache directory",
                               "pid directory", "ncalrpc dir"}) {
        const QByteArray key(folder);
        const QByteArray name = key.startsWith("private") ? "private"
                                : key.startsWith("lock")  ? "lock"
                                : key.startsWith("state") ? "state"
                                : key.startsWith("cache") ? "cache"
                                : key.startsWith("pid")   ? "pid"
                                                          : "ncalrpc";
        config += key + " = " + (root + QLatin1Char('/')).toUtf8() + name + '\n';
    }
    // Samba expands %m to the client's machine name, so each client gets its own log file.
    config += "log file = " + root.toUtf8() + "/log/log.%m\n"
              "log level = 0\n"
              "passdb backend = tdbsam:" + root.toUtf8() + "/private/passdb.tdb\n"
              "svcctl list = " + FarmhandService + "\n"
              "load printers = no\n"
              "printing = bsd\n"
              "printcap name = /dev/null\n";
    // A share "docs" is served read-only from root/shares/docs, an empty folder made here.
    for (const QString &share : shares) {
        QDir(root).mkpath(QStringLiteral("shares/") + share);
        config += "[" + share.toUtf8() + "]\npath = " + root.toUtf8() + "/shares/" + share.toUtf8()
                  + "\nread only = yes\n";
    }
    QFile file(root + QStringLiteral("/smb.conf"));
    // A short write counts as a failure, as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return fail(QStringLiteral("cannot write smb.conf"));
    file.close();

    // smbpasswd reads smb.conf through -c, so this has to follow writing it.
    if (!setPassword(password(), error))
        return false;

    m_smbd.setProcessChannelMode(QProcess::MergedChannels);
    m_smbd.setStandardOutputFile(root + QStringLiteral("/log/smbd.out"));
    // In a process group of its own: smbd ends its whole group when it stops.
    m_smbd.start(tool("smbd"), {QStringLiteral("--foreground"),
                                QStringLiteral("--configfile=") + file.fileName(),
                                QStringLiteral("--log-basename=") + root + QStringLiteral("/log")});
    // Only says the program launched; the port check below says it serves.
    if (!m_smbd.waitForStarted(10000))
        return fail(QStringLiteral("smbd did not start: ") + m_smbd.errorString());
    // Here stop ends the running smbd and removes the folder before reporting.
    if (!waitForPort(m_address, m_port, 20000)) {
        stop();
        return fail(QStringLiteral("smbd does not listen on port %1").arg(m_port));
    }
    return true;
}

bool SambaServer::setPassword(const QString &password, QString *error)
{
    // smbpasswd -s takes the password as typed, blanks and all, up to the
    // line break.
    QProcess smbpasswd;
    smbpasswd.setProcessChannelMode(QProcess::MergedChannels);
    smbpasswd.start(tool("smbpasswd"), {QStringLiteral("-c"), m_dir->filePath(QStringLiteral("smb.conf")),
                                        QStringLiteral("-s"), QStringLiteral("-a"), m_user});
    // The password is sent twice, once as the new one and once as its repeat.
    smbpasswd.write((password + QLatin1Char('\n') + password + QLatin1Char('\n')).toUtf8());
    smbpasswd.closeWriteChannel();
    if (!smbpasswd.waitForFinished(30000) || smbpasswd.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("smbpasswd failed: ") + QString::fromLocal8Bit(smbpasswd.readAll());
        return false;
    }
    // Kept only after smbpasswd has accepted it.
    m_password = password;
    return true;
}

void SambaServer::stop()
{
    // Before start or after an earlier stop there is nothing to end, so the destructor after stop
    // does nothing.
    if (!m_dir)
        return;
    const QString root = m_dir->path();
    // smbd starts the RPC helper on demand; it is ended by the id it wrote.
    QFile helperPid(root + QStringLiteral("/pid/samba-dcerpcd.pid"));
    // terminate sends SIGTERM; after 10 s without an exit smbd gets SIGKILL.
    if (m_smbd.state() != QProcess::NotRunning) {
        m_smbd.terminate();
        if (!m_smbd.waitForFinished(10000)) {
            m_smbd.kill();
            m_smbd.waitForFinished(5000);
        }
    }
    if (helperPid.open(QIODevice::ReadOnly)) {
        // An empty or unreadable file gives 0, and helper > 1 skips it, since kill on 0 would
        // signal this process's own group and 1 is init.
        const pid_t helper = pid_t(helperPid.readAll().trimmed().toLongLong());
        if (helper > 1 && ::kill(helper, SIGTERM) == 0) {
            QElapsedTimer waited;
            waited.start();
            // Signal 0 only tests whether the helper still exists; polled every 50 ms for up to 10
            // s.
            while (::kill(helper, 0) == 0 && waited.elapsed() < 10000)
                QThread::msleep(50);
        }
    }
    // Deleting the folder removes the config, password database, logs and shares.
    m_dir.reset();
}

QByteArray SambaServer::net(const QStringList &arguments) const
{
    if (!m_dir)
        return QByteArray();
    // Rewritten on each call with the current account and password.
    QFile login(m_dir->path() + QStringLiteral("/private/net-login"));
    if (login.open(QIODevice::WriteOnly)) {
        // Owner read and write only, since the file holds the password.
        login.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        login.write(("username = " + m_user + "\npassword = " + password() + "\n").toUtf8());
        login.close();
    }
    QProcess net;
    net.start(tool("net"), QStringList(arguments)
                               << QStringLiteral("-I") << m_address << QStringLiteral("-p")
                               << QString::number(m_port) << QStringLiteral("-A") << login.fileName()
                               << QStringLiteral("-s") << m_dir->path() + QStringLiteral("/smb.conf"));
    // The outcome of the wait is not checked; whatever net wrote to standard output is returned,
    // and standard error is not.
    net.waitForFinished(60000);
    return net.readAllStandardOutput();
}

// error is written without a null check, so it has to point somewhere.
bool SambaServer::writeFarmhandNet(const QString &folder, QString *error)
{
    const QString net = tool("net");
    // A quote in the path would end the single-quoted program path inside the script.
    if (net.isEmpty() || net.contains(QLatin1Char('\''))) {
        *error = QStringLiteral("no usable net program");
        return false;
    }
    QFile file(folder + QStringLiteral("/net"));
    const QByteArray script = "#!/bin/sh\n"
                              "for argument; do\n"
                              "    shift\n"
                              "    [ \"$argument\" = " + FarmhandService + " ] && argument="
                              + farmhandStandIn().toUtf8() + "\n"
                              "    set -- \"$@\" \"$argument\"\n"
                              "done\n"
                              // The answer names the service the console asked for,
                              // as a node running the farmhand would.
                              "answer=$(mktemp) || exit 1\n"
                              "'" + net.toUtf8() + "' \"$@\" >\"$answer\"\n"
                              "status=$?\n"
                              "sed 's/^" + farmhandStandIn().toUtf8() + " service is /" + FarmhandService
                              + " service is /' \"$answer\"\n"
                              "rm -f \"$answer\"\n"
                              "exit $status\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
        *error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();
    // Only the owner can read, write and run the script.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("cannot make %1 executable").arg(file.fileName());
        return false;
    }
    return true;
}
