/*
 * Builds and runs one remote shell command against a node. isPlainAddress and remoteShellArguments
 * check the address and settings and turn the template into an argument list.
 * RemoteShellRun::start makes the password memory file when the template asks for it, builds the
 * arguments, starts the program and closes its input. The caller then polls hasFinished or
 * waitForFinished, reads output(), and asks endFailure() why a finished run failed; discard, also
 * run by the destructor, kills a program still running.
 */
#include "RemoteShell.h"
#include "ServicesLog.h"
#include "ArgumentTemplate.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>

namespace RService {

namespace {
const QString UserMark = QStringLiteral("%USER%");
const QString PasswordMark = QStringLiteral("%PASSWORD%");
const QString PasswordFileMark = QStringLiteral("%PASSWORDFILE%");
const QString AddressMark = QStringLiteral("%IP%");
const QString CommandMark = QStringLiteral("%CMD%");

// Messages go through Qt translation under the "RService" context.
QString shellText(const char *text)
{
    return QCoreApplication::translate("RService", text);
}
} // namespace

bool isPlainAddress(const QString &address)
{
    // Empty text, or text over 64 characters, is refused before any parsing.
    if (address.isEmpty() || address.size() > 64)
        return false;
    // A '%' starts a scope id, which must be 1 to 15 letters, digits, '_', '.' or '-':
    // "fe80::1%eth0" passes, "fe80::1%" fails.
    const int scope = address.indexOf(QLatin1Char('%'));
    if (scope >= 0) {
        static const QRegularExpression interfaceName(QStringLiteral("^[A-Za-z0-9_.-]{1,15}$"));
        if (!interfaceName.match(address.mid(scope + 1)).hasMatch())
            return false;
    }
    for (const QChar c : address) {
        if (c.isSpace())
            return false;
    }
    // The whole text must parse as an IPv4 or IPv6 address, so a host name such as "node1" is
    // refused.
    return QHostAddress().setAddress(address);
}

QStringList remoteShellArguments(const RemoteShellSettings &settings, const QString &address,
                                 const QString &script, const QString &verb,
                                 const QString &passwordFile, QString *refusal)
{
    // Stores the reason when the caller asked for one and returns the empty list that callers read
    // as a refusal.
    auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return QStringList();
    };
    if (settings.program.isEmpty())
        return refuse(shellText("No remote shell program is configured."));
    // The address comes from the dispatcher: only a real address goes in.
    if (!isPlainAddress(address))
        return refuse(shellText("The host address %1 is not an IP address.").arg(address));
    // Repeated spaces give no empty elements, and no element can itself contain a space.
    QStringList elements = settings.argumentTemplate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Refused only when the password is non-empty; with an empty one the mark is simply filled
    // with empty text.
    if (elements.contains(PasswordMark) && !settings.password.isEmpty())
        return refuse(shellText("The remote shell arguments would put the password on the command "
                                "line, where other users can read it: use %PASSWORDFILE% instead."));
    elements = fillPlaceholders(elements, {{UserMark, settings.login},
                                           {PasswordMark, settings.password},
                                           {PasswordFileMark, passwordFile},
                                           {AddressMark, address},
                                           {CommandMark, script}},
                                PlaceholderPlaces::FirstWholeElement);
    elements.append(verb);
    // Clears a reason left from an earlier call, so success leaves it empty.
    if (refusal)
        refusal->clear();
    return elements;
}

RemoteShellRun::RemoteShellRun(const RemoteShellSettings &settings, const QString &address,
                               const QString &script, const QString &verb)
    : m_settings(settings)
    , m_address(address)
    , m_script(script)
    , m_verb(verb)
    , m_said(new BoundedProcessOutput(&m_process, MostOutput))
{
    // Keeps the error output apart from the answer on standard output, so endFailure can quote it.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

RemoteShellRun::~RemoteShellRun()
{
    discard();
}

bool RemoteShellRun::start(int timeoutMs)
{
    QString passwordFile;
    // Splits the template the same way as remoteShellArguments. The file is kept in the member so
    // it lives as long as the process that reads it.
    if (m_settings.argumentTemplate.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(PasswordFileMark)) {
        m_passwordFile.emplace(m_settings.password.toUtf8());
        if (!m_passwordFile->isValid()) {
            m_failure = shellText("Cannot hand the password file to the remote shell.");
            return false;
        }
        m_process.pass(*m_passwordFile);
        passwordFile = m_passwordFile->path();
    }
    QString refusal;
    const QStringList arguments = remoteShellArguments(m_settings, m_address, m_script, m_verb,
                                                       passwordFile, &refusal);
    // On success the list always holds at least the verb, so empty means refused.
    if (arguments.isEmpty()) {
        m_failure = refusal;
        return false;
    }
    m_process.start(m_settings.program, arguments, QIODevice::ReadWrite);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_failure = shellText("Cannot start %1: %2").arg(m_settings.program, m_process.errorString());
        qCWarning(lcServices) << "remote shell" << m_settings.program << "did not start:" << m_process.errorString();
        return false;
    }
    // A program that reads its input gets end of file at once instead of waiting.
    m_process.closeWriteChannel();
    return true;
}

bool RemoteShellRun::hasFinished() const
{
    return m_process.state() == QProcess::NotRunning;
}

bool RemoteShellRun::waitForFinished(int timeoutMs)
{
    if (hasFinished())
        return true;
    // The second check covers a wait that fails because the process stopped in the meantime.
    return m_process.waitForFinished(timeoutMs) || hasFinished();
}

QByteArray RemoteShellRun::output()
{
    return m_said->standardOutput();
}

QString RemoteShellRun::endFailure()
{
    if (!hasFinished())
        return QString();
    // Checked first: a run ended for writing too much would otherwise be reported only by its exit
    // code or crash.
    if (m_said->overflowed())
        return m_said->overflowText(m_settings.program);
    QString why;
    if (m_process.exitStatus() == QProcess::CrashExit)
        why = shellText("%1 crashed").arg(m_settings.program);
    else if (m_process.exitCode() != 0)
        why = shellText("%1 ended with exit code %2").arg(m_settings.program).arg(m_process.exitCode());
    else
        return QString();
    // The last lines of the error output say why; a long one is cut.
    QString said = QString::fromLocal8Bit(m_said->standardError()).trimmed();
    // 1000 characters of error output show as "..." followed by the last 300.
    constexpr int MostShown = 300;
    if (said.size() > MostShown)
        said = QStringLiteral("...") + said.right(MostShown);
    return said.isEmpty() ? why + QLatin1Char('.') : why + QStringLiteral(": ") + said;
}

void RemoteShellRun::discard()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Gives the killed program up to 5 seconds to end.
        m_process.waitForFinished(5000);
    }
}

} // namespace RService
