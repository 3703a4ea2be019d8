#pragma once

#include "ChildProcess.h"
#include "MemoryFile.h"
#include "RServiceManager.h"

#include <QByteArray>

#include <initializer_list>
#include <optional>

namespace RService {

// How the console reaches Windows machines: the account it logs in with
// and the SMB port they answer on (0: the standard ones). The console makes
// one from its preferences and hands it to everything that reaches a
// Windows machine: service control, the network browser, the share picker.
struct WindowsLogin
{
    QString login; // "user", "DOMAIN\user" or "user@domain"
    QString password;
    int port = 0;
};

// The service control manager of a Windows machine, reached over SMB with
// Samba's `net rpc service`. The login goes to net in memory files, never
// on its command line, in its environment or on disk. Each call
// runs one net; while it runs, the wait hook is called about ten times a
// second (on the calling thread): when it answers false, net is killed and
// the call fails.
class SambaServiceManager : public ServiceManager
{
public:
    SambaServiceManager(const QString &address, const WindowsLogin &login, const QString &netProgram,
                        int timeoutMs = 60000);

    void setWaitHook(WaitHook hook) override { m_hook = std::move(hook); }

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return QString(); }
    Result query(const QString &service) const override;
    Result start(const QString &service) const override;
    Result stop(const QString &service) const override;
    // Installing services on other machines is not offered.
    Result create(const ServiceDefinition &) const override;
    Result remove(const QString &) const override;
    Result queryDefinition(const QString &, ServiceDefinition *) const override;

private:
    Result run(const QString &verb, const QString &service) const;

    QString m_address;
    WindowsLogin m_login;
    QString m_net;
    int m_timeoutMs;
    WaitHook m_hook;
};

// What net said about a service, as a result: the state of "status" (from
// the service's own line), or the failure (from the exit code and the
// error lines).
Result sambaServiceAnswer(const QString &service, int exitCode, const QByteArray &output,
                          const QByteArray &errors);

// What a Samba program wrote that says why: its last lines, cut when long,
// control characters shown as blanks.
QString sambaSaidBy(const QByteArray &output, const QByteArray &errors);
// The error codes a Samba program's error lines name, last first
// ("Connection failed: NT_STATUS_LOGON_FAILURE", "[WERR_ACCESS_DENIED]").
QStringList sambaErrorCodes(const QByteArray &errors);
// Whether an error code is one of the marks; a mark ending in '_' names a
// family ("NT_STATUS_ACCOUNT_").
bool isSambaCode(const QString &code, std::initializer_list<const char *> marks);
// Whether an error code says the login was refused: a wrong or unknown
// user or password, a locked or expired account, access denied.
bool isSambaLoginRefusal(const QString &code);

// A login as Windows takes it: "DOMAIN\user" and "user@domain" give the
// domain apart. All empty when it cannot be used: no user, or a line break
// or a NUL in the login or the password.
struct WindowsAccount
{
    QString domain;
    QString user;
    QString password;
};
WindowsAccount splitWindowsLogin(const WindowsLogin &login);

// What net is given of a login: its authentication file ("-A"), and, for
// a password that file would change (its format drops the blanks a value
// begins with), the password alone, which net reads whole from the file
// PASSWD_FILE names. The authentication file is empty when the login
// cannot be used, and `refusal` then says why where the login is set but
// net cannot take it.
struct SambaCredentials
{
    QByteArray authenticationFile;
    QByteArray passwordFile; // empty: the password is in the authentication file
    QString refusal;
};
SambaCredentials sambaCredentials(const WindowsLogin &login);

// A login handed to a Samba program (net, smbclient) in memory files it
// opens by their /dev/fd names: never on its command line or in its
// environment, nowhere on disk, and gone with the program and the console
// whatever way they end. Without an authentication file (no user) the
// program gets none.
class SambaLoginFiles
{
public:
    explicit SambaLoginFiles(const SambaCredentials &credentials);
    bool isValid() const;
    // Passes the files to the program and sets its environment: messages
    // untranslated (they are read), no password but this login's. Gives the
    // arguments that name the authentication file.
    QStringList handTo(ChildProcess &program) const;

private:
    std::optional<MemoryFile> m_authentication;
    std::optional<MemoryFile> m_password;
};

// Where the user sets the login the console uses on the nodes, as one
// sentence: every message about a missing or refused login ends with it.
QString nodeLoginPlaceText();

// Samba's net program, or empty when it is not installed.
QString sambaNetProgram();
QString sambaNetMissingText();

// The service manager of a Windows machine by address: the Samba one, or an
// unavailable one saying what is missing.
std::unique_ptr<ServiceManager> openWindowsManager(const QString &address, const WindowsLogin &login);

} // namespace RService
