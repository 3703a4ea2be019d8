#include "SmbBrowser.h"

#include "BoundedProcessOutput.h"
#include "NetworkNames.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#ifdef ROVANE_HAVE_SMBCLIENT
#include <libsmbclient.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#endif

namespace RService {

std::function<WindowsLogin()> WindowsNetworkAccess::login;

WindowsLogin WindowsNetworkAccess::current()
{
    if (login)
        return login();
    WindowsLogin fallback;
    fallback.login = QString::fromLocal8Bit(qgetenv("USER"));
    fallback.port = configuredSmbPort();
    return fallback;
}

namespace {
QString browserText(const char *text)
{
    return QCoreApplication::translate("RService", text);
}

#ifdef ROVANE_HAVE_SMBCLIENT
struct Credentials
{
    QByteArray user, domain, password;
};

void copyInto(char *target, int size, const QByteArray &value)
{
    if (size <= 0)
        return;
    const int length = std::min(size - 1, int(value.size()));
    std::memcpy(target, value.constData(), size_t(length));
    target[length] = '\0';
}

void provideCredentials(SMBCCTX *context, const char *, const char *, char *workgroup, int workgroupSize,
                        char *user, int userSize, char *password, int passwordSize)
{
    const auto *credentials = static_cast<const Credentials *>(smbc_getOptionUserData(context));
    if (!credentials)
        return;
    if (!credentials->domain.isEmpty())
        copyInto(workgroup, workgroupSize, credentials->domain);
    copyInto(user, userSize, credentials->user);
    copyInto(password, passwordSize, credentials->password);
}

QString errnoText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return browserText("access denied");
    case ENOENT:
        return browserText("not found");
    case ECONNREFUSED:
        return browserText("connection refused");
    case ETIMEDOUT:
        return browserText("no answer in time");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return browserText("unreachable");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
#endif
} // namespace

SmbBrowser::SmbBrowser(const WindowsLogin &login, int timeoutMs, AbandonFlag abandoned)
    : m_login(login)
    , m_timeoutMs(timeoutMs)
    , m_abandoned(std::move(abandoned))
{
}

bool SmbBrowser::isAbandoned() const
{
    return m_abandoned && *m_abandoned;
}

bool SmbBrowser::isAvailable()
{
#ifdef ROVANE_HAVE_SMBCLIENT
    return true;
#else
    return false;
#endif
}

QString SmbBrowser::unavailableText()
{
    return browserText("Browsing the Windows network needs libsmbclient: this console was built without it "
                       "(install the package libsmbclient-dev and build again).");
}

QString SmbBrowser::failureText(int error) const
{
#ifdef ROVANE_HAVE_SMBCLIENT
    // A server that wants a login answers one without a password with
    // "invalid argument" or a refusal.
    const bool refused = error == EINVAL || error == EACCES || error == EPERM;
    const WindowsAccount account = splitWindowsLogin(m_login);
    if (refused && (account.user.isEmpty() || account.password.isEmpty()))
        return browserText("the Windows login or password is missing (set them in File > Preferences > "
                           "Remote Control, under \"Render node services control\")");
    return errnoText(error);
#else
    Q_UNUSED(error)
    return unavailableText();
#endif
}

SmbListing SmbBrowser::workgroups() const
{
    return list(QStringLiteral("smb://"), SmbEntry::Workgroup);
}

SmbListing SmbBrowser::machines(const QString &workgroup) const
{
    return list(QStringLiteral("smb://") + QString::fromLatin1(QUrl::toPercentEncoding(workgroup)),
                SmbEntry::Machine);
}

SmbListing SmbBrowser::shares(const QString &machine) const
{
    return list(QStringLiteral("smb://") + QString::fromLatin1(QUrl::toPercentEncoding(machine, ".:")),
                SmbEntry::Share);
}

SmbListing SmbBrowser::list(const QString &url, SmbEntry::Kind wanted) const
{
    SmbListing listing;
#ifdef ROVANE_HAVE_SMBCLIENT
    // A name the network gave us goes into the address as one element only.
    if (url.mid(6).contains(QLatin1Char('/'))) {
        listing.error = browserText("invalid name");
        return listing;
    }
    const WindowsAccount account = splitWindowsLogin(m_login);
    Credentials credentials{account.user.toUtf8(), account.domain.toUtf8(), account.password.toUtf8()};
    // libsmbclient keeps state of its own between contexts: one listing at a
    // time in the process.
    // Never destroyed: a listing stuck on a silent server may still hold it
    // while the program ends.
    static std::mutex &oneAtATime = *new std::mutex;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    // Whoever asked may have gone while this listing waited for its turn.
    if (isAbandoned()) {
        listing.error = browserText("abandoned");
        return listing;
    }
    SMBCCTX *context = smbc_new_context();
    if (!context) {
        listing.error = errnoText(errno);
        return listing;
    }
    smbc_setOptionUserData(context, &credentials);
    smbc_setFunctionAuthDataWithContext(context, provideCredentials);
    smbc_setTimeout(context, m_timeoutMs);
    if (m_login.port > 0)
        smbc_setPort(context, uint16_t(m_login.port));
    smbc_setOptionNoAutoAnonymousLogin(context, !credentials.user.isEmpty());
    if (!smbc_init_context(context)) {
        listing.error = errnoText(errno);
        smbc_free_context(context, 1);
        return listing;
    }
    const QByteArray encoded = url.toUtf8();
    SMBCFILE *folder = smbc_getFunctionOpendir(context)(context, encoded.constData());
    if (!folder) {
        listing.error = failureText(errno);
    } else {
        listing.ok = true;
        while (struct smbc_dirent *entry = smbc_getFunctionReaddir(context)(context, folder)) {
            const unsigned type = entry->smbc_type;
            const bool fits = (wanted == SmbEntry::Workgroup && type == SMBC_WORKGROUP)
                              || (wanted == SmbEntry::Machine && type == SMBC_SERVER)
                              || (wanted == SmbEntry::Share && type == SMBC_FILE_SHARE);
            const QString name = QString::fromUtf8(entry->name);
            if (!fits || name.isEmpty() || (wanted == SmbEntry::Share && name.endsWith(QLatin1Char('$'))))
                continue;
            SmbEntry item;
            item.kind = wanted;
            item.name = name;
            item.comment = QString::fromUtf8(entry->comment);
            listing.entries.append(item);
        }
        smbc_getFunctionClosedir(context)(context, folder);
    }
    smbc_free_context(context, 1);
#else
    Q_UNUSED(url)
    Q_UNUSED(wanted)
    listing.error = unavailableText();
#endif
    return listing;
}

QList<SmbEntry> parseAvahiBrowse(const QByteArray &output)
{
    // "=;interface;protocol;name;type;domain;host;address;port;txt"
    QList<SmbEntry> machines;
    QSet<QString> seen;
    int start = 0;
    while (start < output.size()) {
        int end = output.indexOf('\n', start);
        if (end < 0)
            end = output.size();
        const QByteArray line = QByteArray::fromRawData(output.constData() + start, end - start);
        start = end + 1;
        if (!line.startsWith("=;"))
            continue;
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() < 9 || fields.at(2) != "IPv4")
            continue;
        // Anything but plain ASCII letters, digits, hyphens and dots fails the
        // name's check, whatever the bytes decode to.
        // (With their whole length: a NUL byte does not end them early.)
        QString host = QString::fromLatin1(fields.at(6).constData(), fields.at(6).size());
        if (host.endsWith(QLatin1String(".local")))
            host.chop(6);
        const QString address = QString::fromLatin1(fields.at(7).constData(), fields.at(7).size());
        if (!isValidHostName(host) || !isValidIpv4Address(address) || seen.contains(host))
            continue;
        seen.insert(host);
        SmbEntry machine;
        machine.kind = SmbEntry::Machine;
        machine.name = host;
        machine.address = address;
        machines.append(machine);
    }
    return machines;
}

SmbListing dnsSdMachines(int timeoutMs, qint64 outputLimit)
{
    SmbListing listing;
    const QString browse = QStandardPaths::findExecutable(QStringLiteral("avahi-browse"));
    if (browse.isEmpty()) {
        listing.ok = true;
        return listing;
    }
    QProcess avahi;
    avahi.setStandardErrorFile(QProcess::nullDevice());
    auto *read = new BoundedProcessOutput(&avahi, outputLimit);
    avahi.start(browse, {QStringLiteral("--parsable"), QStringLiteral("--resolve"), QStringLiteral("--terminate"),
                         QStringLiteral("--no-db-lookup"), QStringLiteral("_smb._tcp")});
    if (!avahi.waitForFinished(timeoutMs)) {
        avahi.kill();
        avahi.waitForFinished(2000);
    }
    QByteArray output = read->standardOutput();
    // A line cut by the bound or the end of the wait is no machine.
    output.truncate(output.lastIndexOf('\n') + 1);
    listing.entries = parseAvahiBrowse(output);
    if (read->overflowed()) {
        listing.error = browserText("avahi-browse wrote more than %1 MB and was stopped: the machines it "
                                    "announced after that are not listed")
                            .arg(outputLimit / (1024 * 1024));
        return listing;
    }
    listing.ok = true;
    return listing;
}

} // namespace RService
