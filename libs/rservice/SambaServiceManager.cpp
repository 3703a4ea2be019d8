/*
 * Controls Windows services over SMB by running Samba's `net rpc service`.
 * SambaServiceManager::run checks the address, the service name and the login, then builds the net
 * arguments and calls runSambaProgram. It maps how net ended to a Result, and sambaServiceAnswer
 * reads a normal exit as a state or as an Error taken from NT_STATUS/WERR codes. sambaCredentials
 * turns the login into authentication-file text, with a separate password file for passwords that
 * begin with a blank. SambaLoginFiles holds these as memory files and hands them to the child with
 * a scrubbed environment. Creating, removing and reading service definitions always fail as not
 * available.
 */
#include "SambaServiceManager.h"

#include "MemoryFile.h"
#include "RemoteShell.h"
#include "SambaProgram.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

namespace RService {

namespace {
// A status answer is a few KB: more is a net gone wrong.
constexpr qint64 MostNetOutput = 64 * 1024;
// net reads the password file PASSWD_FILE names into 128 bytes with the
// end of the text.
constexpr int MostPasswordFileBytes = 127;

QString sambaText(const char *text)
{
    return QCoreApplication::translate("RService", text);
}

// The first code that matches a group decides; a mark ending in '_' is a family, so
// "NT_STATUS_CONNECTION_REFUSED" gives NotAvailable, and any code not listed gives Failed.
Error errorOfCode(const QString &code)
{
    if (isSambaLoginRefusal(code))
        return Error::AccessDenied;
    if (isSambaCode(code, {"WERR_SERVICE_DOES_NOT_EXIST"}))
        return Error::NotInstalled;
    if (isSambaCode(code, {"WERR_INVALID_NAME", "WERR_INVALID_SERVICE_CONTROL"}))
        return Error::InvalidArgument;
    if (isSambaCode(code, {"NT_STATUS_CONNECTION_", "NT_STATUS_HOST_UNREACHABLE", "NT_STATUS_NETWORK_UNREACHABLE",
                     "NT_STATUS_IO_TIMEOUT", "NT_STATUS_BAD_NETWORK_NAME", "NT_STATUS_PORT_UNREACHABLE",
                     "NT_STATUS_INVALID_ADDRESS"}))
        return Error::NotAvailable;
    return Error::Failed;
}

// The state on the service's own line, "<service> service is <state>.",
// the first one: what follows it (the display name, the program) is the
// remote machine's text.
State stateLineOf(const QString &service, const QByteArray &output)
{
    // For service "Spooler" the lead is "Spooler service is ", so the line "Spooler service is
    // running." matches.
    const QByteArray lead = service.toLatin1() + " service is ";
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith(lead) || !line.endsWith('.'))
            continue;
        // Drops the lead and the final '.': "Spooler service is stop pending." leaves "stop
        // pending".
        const QByteArray state = line.mid(lead.size(), line.size() - lead.size() - 1);
        if (state == "running")
            return State::Running;
        if (state == "stopped")
            return State::Stopped;
        if (state == "start pending")
            return State::StartPending;
        if (state == "stop pending")
            return State::StopPending;
        // The first matching line decides, even when its state is not one of the four known ones;
        // later lines are not looked at.
        return State::Unknown;
    }
    return State::Unknown;
}
} // namespace

// Joins errors before output, shows every control character as a blank (the joining '\n' too),
// trims the ends, and keeps only the last 300 characters. For example, 500 characters become "..."
// plus the last 300, 303 in all.
QString sambaSaidBy(const QByteArray &output, const QByteArray &errors)
{
    // Sized: a NUL byte does not end the text. Line breaks and other
    // control characters show as blanks.
    const QByteArray all = errors + '\n' + output;
    QString said = QString::fromLocal8Bit(all.constData(), all.size());
    for (QChar &c : said) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    said = said.trimmed();
    constexpr int MostShown = 300;
    if (said.size() > MostShown)
        said = QStringLiteral("...") + said.right(MostShown);
    return said;
}

// Each match is put at the front, so "NT_STATUS_IO_TIMEOUT ... WERR_ACCESS_DENIED" gives
// [WERR_ACCESS_DENIED, NT_STATUS_IO_TIMEOUT]; repeated codes are kept; no match gives an empty
// list.
QStringList sambaErrorCodes(const QByteArray &errors)
{
    static const QRegularExpression code(QStringLiteral("\\b(?:NT_STATUS|WERR)_[A-Z0-9_]+\\b"));
    QStringList codes;
    QRegularExpressionMatchIterator found = code.globalMatch(QString::fromLatin1(errors.constData(), errors.size()));
    while (found.hasNext())
        codes.prepend(found.next().captured());
    return codes;
}

bool isSambaCode(const QString &code, std::initializer_list<const char *> marks)
{
    for (const char *mark : marks) {
        const QLatin1String text(mark);
        // "NT_STATUS_ACCOUNT_LOCKED_OUT" matches the mark "NT_STATUS_ACCOUNT_" by prefix; a mark
        // without a trailing '_' must match the whole code.
        if (text.endsWith(QLatin1Char('_')) ? code.startsWith(text) : code == text)
            return true;
    }
    return false;
}

bool isSambaLoginRefusal(const QString &code)
{
    return isSambaCode(code, {"NT_STATUS_LOGON_FAILURE", "NT_STATUS_ACCESS_DENIED", "WERR_ACCESS_DENIED",
                              "NT_STATUS_WRONG_PASSWORD", "NT_STATUS_ACCOUNT_", "NT_STATUS_PASSWORD_",
                              "NT_STATUS_NO_SUCH_USER", "NT_STATUS_LOGON_TYPE_NOT_GRANTED"});
}

QString nodeLoginPlaceText()
{
    return sambaText("The login and password the console uses on the nodes are set in File > Preferences > "
                     "Remote Control, under \"Render node services control\".");
}

QString sambaNetProgram()
{
    // Searches PATH; empty when net is not found.
    return QStandardPaths::findExecutable(QStringLiteral("net"));
}

QString sambaNetMissingText()
{
    return sambaText("Windows service control needs Samba's net program, from the package samba-common-bin.");
}

WindowsAccount splitWindowsLogin(const WindowsLogin &login)
{
    // A line break would add lines of its own to a login file; the C
    // strings of Samba's libraries end at a NUL.
    for (const QChar cut : {QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('\0')}) {
        if (login.login.contains(cut) || login.password.contains(cut))
            return {};
    }
    WindowsAccount account;
    // Only the login is trimmed; the password is kept byte for byte, blanks included.
    account.user = login.login.trimmed();
    const int slash = account.user.indexOf(QLatin1Char('\\'));
    // "CORP\render" gives domain CORP and user render. A backslash at position 0 is not taken as a
    // separator: "\render" keeps the backslash in the user.
    if (slash > 0) {
        account.domain = account.user.left(slash);
        account.user = account.user.mid(slash + 1);
    } else if (account.user.contains(QLatin1Char('@'))) {
        // Splits at the last '@': "a@b@corp" gives domain "corp" and user "a@b".
        account.domain = account.user.section(QLatin1Char('@'), -1);
        account.user = account.user.section(QLatin1Char('@'), 0, -2);
    }
    // "CORP\" or "@corp" leaves no user, and the whole account is then empty, password included.
    if (account.user.isEmpty())
        return {};
    account.password = login.password;
    return account;
}

SambaCredentials sambaCredentials(const WindowsLogin &login)
{
    SambaCredentials credentials;
    const WindowsAccount account = splitWindowsLogin(login);
    // An unusable login gives all fields empty with no refusal; run() reports that case itself
    // before net is started.
    if (account.user.isEmpty())
        return credentials;
    credentials.authenticationFile = "username = " + account.user.toUtf8() + '\n';
    if (!account.domain.isEmpty())
        credentials.authenticationFile += "domain = " + account.domain.toUtf8() + '\n';
    const QByteArray password = account.password.toUtf8();
    // The authentication file's format drops the blanks a value begins with.
    if (!password.startsWith(' ') && !password.startsWith('\t')) {
        credentials.authenticationFile += "password = " + password + '\n';
        return credentials;
    }
    // A 130-byte password that begins with a space is refused, with the text naming 127 and 130;
    // the authentication file is cleared so nothing is handed over.
    if (password.size() > MostPasswordFileBytes) {
        credentials.authenticationFile.clear();
        credentials.refusal = sambaText("Samba's net cannot take this Windows password: it reads a password that "
                                        "begins with a blank only up to %1 bytes long, and this one has %2.")
                                  .arg(MostPasswordFileBytes)
                                  .arg(password.size());
        return credentials;
    }
    // The raw bytes, with no line end; the authentication file then carries only the user and
    // domain.
    credentials.passwordFile = password;
    return credentials;
}

SambaLoginFiles::SambaLoginFiles(const SambaCredentials &credentials)
{
    // Empty texts get no memory file, so isValid() checks only the files that exist.
    if (!credentials.authenticationFile.isEmpty())
        m_authentication.emplace(credentials.authenticationFile);
    if (!credentials.passwordFile.isEmpty())
        m_password.emplace(credentials.passwordFile);
}

bool SambaLoginFiles::isValid() const
{
    return (!m_authentication || m_authentication->isValid()) && (!m_password || m_password->isValid());
}

QStringList SambaLoginFiles::handTo(ChildProcess &program) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Untranslated messages keep the parsed texts ("service is running", "Could not connect") in
    // the form the parsers expect.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Samba's programs take a password from these too.
    environment.remove(QStringLiteral("PASSWD"));
    environment.remove(QStringLiteral("PASSWD_FD"));
    environment.remove(QStringLiteral("PASSWD_FILE"));
    if (m_password) {
        // It names the file only; the program reads the password from it
        // whole.
        program.pass(*m_password);
        // The path names the memory file the program was just passed, so pass() has to come first
        // for the name to be open in the child.
        environment.insert(QStringLiteral("PASSWD_FILE"), m_password->path());
    }
    program.setProcessEnvironment(environment);
    if (!m_authentication)
        return {};
    program.pass(*m_authentication);
    // For example, {"-A", path}; runSambaProgram appends these to its arguments.
    return {QStringLiteral("-A"), m_authentication->path()};
}

// With exit code 0, the answer is a success even when no state line is found (State::Unknown).
// Otherwise the first listed code, which is the last one net printed, picks the error. For
// example, exit 255 with only "Could not connect to server" and no code gives NotAvailable with
// the joined text. Exit 1 with nothing written gives "net ended with exit code 1".
Result sambaServiceAnswer(const QString &service, int exitCode, const QByteArray &output,
                          const QByteArray &errors)
{
    // Only net's exit status tells a failure, and only its error lines tell
    // which: the output holds the remote machine's own texts.
    if (exitCode == 0) {
        Result result;
        result.state = stateLineOf(service, output);
        return result;
    }
    const QString said = sambaSaidBy(output, errors);
    const QStringList codes = sambaErrorCodes(errors);
    const Error error = codes.isEmpty() ? Error::Failed : errorOfCode(codes.first());
    if (error == Error::NotAvailable || (codes.isEmpty() && errors.contains("Could not connect")))
        return Result::failure(Error::NotAvailable,
                               sambaText("The service control manager cannot be reached: %1").arg(said));
    if (error == Error::Failed && said.isEmpty())
        return Result::failure(Error::Failed, sambaText("net ended with exit code %1").arg(exitCode));
    return Result::failure(error, said);
}

SambaServiceManager::SambaServiceManager(const QString &address, const WindowsLogin &login,
                                         const QString &netProgram, int timeoutMs)
    : m_address(address)
    , m_login(login)
    , m_net(netProgram)
    , m_timeoutMs(timeoutMs)
{
}

Result SambaServiceManager::query(const QString &service) const
{
    return run(QStringLiteral("status"), service);
}

Result SambaServiceManager::start(const QString &service) const
{
    return run(QStringLiteral("start"), service);
}

Result SambaServiceManager::stop(const QString &service) const
{
    return run(QStringLiteral("stop"), service);
}

Result SambaServiceManager::create(const ServiceDefinition &) const
{
    // Fails for any definition; no net is run.
    return Result::failure(Error::NotAvailable, servicesNotAvailableText());
}

Result SambaServiceManager::remove(const QString &) const
{
    return Result::failure(Error::NotAvailable, servicesNotAvailableText());
}

Result SambaServiceManager::queryDefinition(const QString &, ServiceDefinition *) const
{
    return Result::failure(Error::NotAvailable, servicesNotAvailableText());
}

Result SambaServiceManager::run(const QString &verb, const QString &service) const
{
    // The address comes from the dispatcher: only a real address reaches net.
    QHostAddress parsed;
    // Both checks must accept the address, and net gets the parsed form from toString().
    if (!isPlainAddress(m_address) || !parsed.setAddress(m_address))
        return Result::failure(Error::NotAvailable,
                               sambaText("The host address %1 is not an IP address.").arg(m_address));
    if (!isValidServiceName(service))
        return Result::failure(Error::InvalidArgument, errorText(Error::InvalidArgument));
    // Catches an unusable login before any process starts; a login net cannot take is refused
    // later by runSambaProgram.
    if (splitWindowsLogin(m_login).user.isEmpty())
        return Result::failure(Error::AccessDenied,
                               sambaText("No usable login for Windows nodes is set.") + QLatin1Char(' ')
                                   + nodeLoginPlaceText());
    const QStringList arguments{QStringLiteral("rpc"), QStringLiteral("service"), verb, service,
                                QStringLiteral("-I"), parsed.toString()};
    const SambaProgramRun net = runSambaProgram(m_net, arguments, m_login, MostNetOutput, m_timeoutMs, m_hook);
    switch (net.ended) {
    case SambaProgramRun::Ended::Exited:
        return sambaServiceAnswer(service, net.exitCode, net.output, net.errors);
    case SambaProgramRun::Ended::NotStarted:
        return Result::failure(Error::NotAvailable, net.failure);
    case SambaProgramRun::Ended::TimedOut:
        return Result::failure(Error::TimedOut, errorText(Error::TimedOut));
    case SambaProgramRun::Ended::Stopped:
        return Result::failure(Error::Failed, sambaText("Cancelled."));
    // These carry their text in net.failure from runSambaProgram and are all reported as Failed.
    case SambaProgramRun::Ended::LoginRefused:
    case SambaProgramRun::Ended::Overflowed:
    case SambaProgramRun::Ended::Crashed:
        break;
    }
    return Result::failure(Error::Failed, net.failure);
}

std::unique_ptr<ServiceManager> openWindowsManager(const QString &address, const WindowsLogin &login)
{
    const QString net = sambaNetProgram();
    // The caller still gets a manager, one that reports why net is missing; the Samba one uses its
    // default time-out.
    if (net.isEmpty())
        return std::make_unique<UnavailableServiceManager>(sambaNetMissingText());
    return std::make_unique<SambaServiceManager>(address, login, net);
}

} // namespace RService
