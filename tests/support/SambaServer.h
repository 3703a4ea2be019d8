#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real Samba server (Debian's smbd) on a free port of a loopback address
// (127.0.0.1 unless another is set before start()), with its own
// configuration, account database and state folders in a temporary folder:
// the machine's own Samba configuration is never read or written. It
// serves the shares given to start() and the service control manager, where
// "Spooler" can be started and stopped, "Rovane_Farmhand_8" is listed but
// refuses every request (Samba runs no scripts for listed services) and
// any other name is not installed.
class SambaServer
{
public:
    SambaServer();
    ~SambaServer();
    SambaServer(const SambaServer &) = delete;
    SambaServer &operator=(const SambaServer &) = delete;

    // Why no server can run here (for a skip), or empty.
    static QString unavailableReason();

    void setAddress(const QString &address) { m_address = address; }
    bool start(const QStringList &shares = {}, QString *error = nullptr);
    void stop();

    QString address() const { return m_address; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // Gives the account another password; false with the reason.
    bool setPassword(const QString &password, QString *error);
    QString workgroup() const { return QStringLiteral("RENDERFARM"); }
    QString serverName() const { return QStringLiteral("RENDERSRV"); }
    // A free loopback port where nothing listens.
    static int closedPort();
    // Runs Samba's net against the server; its standard output.
    QByteArray net(const QStringList &arguments) const;
    // Writes a program "net" into the folder that runs Samba's net with the
    // farmhand service's name changed to its stand-in's: with the folder first in
    // PATH, what the console asks of a Windows node's farmhand service
    // changes a state this server keeps. False with the reason.
    static bool writeFarmhandNet(const QString &folder, QString *error);
    static QString farmhandStandIn() { return QStringLiteral("Spooler"); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_smbd;
    QString m_user;
    QString m_password = QStringLiteral("farm-Secret-7");
    QString m_address = QStringLiteral("127.0.0.1");
    int m_port = 0;
};
