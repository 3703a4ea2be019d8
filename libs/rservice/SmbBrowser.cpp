/*
 * Lists what a Windows network offers: workgroups and machines through libsmbclient when it was
 * built in, a machine's disk shares through a smbclient child process, and machines announced over
 * DNS-SD through avahi-browse. SmbBrowser holds a login, a timeout and an optional abandon flag,
 * which is checked before any network work and again while smbclient runs. Each listing returns an
 * SmbListing whose ok flag and error text say how it ended. The parsing and failure-text helpers
 * are free functions, so the raw output of smbclient and avahi-browse can be handled apart from
 * running those programs.
 */
#include "SmbBrowser.h"

#include "BoundedProcessOutput.h"
#include "ChildProcess.h"
#include "NetworkNames.h"
#include "SambaProgram.h"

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

namespace {
QString browserText(const char *text)
{
    // Translated in the "RService" context, like every user-facing text in this file.
    return QCoreApplication::translate("RService", text);
}

QString missingLoginText()
{
    return browserText("the Windows login or password is missing.") + QLatin1Char(' ') + nodeLoginPlaceText();
}

// A machine name or address goes to smbclient as one argument: nothing
// that would make it an option, a path or more than one line.
bool isMachineName(const QString &name)
{
    // For example, "-L" fails the dash test, " pc1" fails the trim test and "pc1/c" fails the
    // loop; at most 255 characters pass.
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('-')) || name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

#ifdef ROVANE_HAVE_SMBCLIENT
struct Credentials
{
    QByteArray user, domain, password;
};

// Writes at most size - 1 bytes and always ends them with a NUL: "abc" with size 3 becomes "ab".
// Does nothing when size is zero or negative.
void copyInto(char *target, int size, const QByteArray &value)
{
    if (size <= 0)
        return;
    const int length = std::min(size - 1, int(value.size()));
    std::memcpy(target, value.constData(), size_t(length));
    target[length] = '\0';
}

// The authentication callback libsmbclient calls with its own buffers; it reads the Credentials
// that list() set as the context's user data. The workgroup buffer is left untouched when the
// login names no domain.
void provideCredentials(SMBCCTX *context, const char *, const char *, char *workgroup, int workgroupSize,
                        char *user, int userSize, char *password, int passwordSize)
{
    const auto *credentials = static_cast<const Credentials *>(smbc_getOptionUserData(context));
    // Without user data all three buffers stay as they were.
    if (!credentials)
        return;
    if (!credentials->domain.isEmpty())
        copyInto(workgroup, workgroupSize, credentials->domain);
    copyInto(user, userSize, credentials->user);
    copyInto(password, passwordSize, credentials->password);
}

// The common network errors get the browser's own words; any other errno falls back to strerror's
// text in the local encoding.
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
    // An empty flag counts as never abandoned.
    return m_abandoned && *m_abandoned;
}

bool SmbBrowser::isAvailable()
{
#ifdef ROVANE_HAVE_SMBCLIENT
    // Decided at build time by ROVANE_HAVE_SMBCLIENT, not by probing the library when the program
    // runs.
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

bool SmbBrowser::isLoginMissing() const
{
    // Both the user and the password must be present; the domain is optional.
    const WindowsAccount account = splitWindowsLogin(m_login);
    return account.user.isEmpty() || account.password.isEmpty();
}

QString SmbBrowser::failureText(int error) const
{
#ifdef ROVANE_HAVE_SMBCLIENT
    // A server that wants a login answers one without a password with
    // "invalid argument" or a refusal.
    const bool refused = error == EINVAL || error == EACCES || error == EPERM;
    // Only a refusal with an incomplete login becomes the missing-login text; EINVAL with a
    // complete login goes to errnoText, which gives strerror's text.
    if (refused && isLoginMissing())
        return missingLoginText();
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
    // Percent-encoding turns a '/' in the name into %2F, so list's check sees a single path
    // element.
    return list(QStringLiteral("smb://") + QString::fromLatin1(QUrl::toPercentEncoding(workgroup)),
                SmbEntry::Machine);
}

SmbListing SmbBrowser::shares(const QString &machine) const
{
    SmbListing listing;
    // The name, the program and abandonment are each checked before any process starts; each
    // failure returns an error with ok still false.
    if (!isMachineName(machine)) {
        listing.error = browserText("invalid name");
        return listing;
    }
    const QString smbclient = sambaSmbclientProgram();
    if (smbclient.isEmpty()) {
        listing.error = sambaSmbclientMissingText();
        return listing;
    }
    if (isAbandoned()) {
        listing.error = browserText("abandoned");
        return listing;
    }
    // The name is joined to --list= so it stays one argument, and -g asks for the
    // "type|name|comment" lines parseShareList reads. The predicate answers whether to keep
    // waiting and turns false once the listing is abandoned.
    const SambaProgramRun run =
        runSambaProgram(smbclient, {QStringLiteral("-g"), QStringLiteral("--list=") + machine}, m_login,
                        MaxShareListOutput, m_timeoutMs, [this]() { return !isAbandoned(); });
    // Only a normal exit goes on; a timeout, a stop or any other end becomes the listing's error.
    switch (run.ended) {
    case SambaProgramRun::Ended::Exited:
        break;
    case SambaProgramRun::Ended::TimedOut:
        listing.error = browserText("no answer in time");
        return listing;
    case SambaProgramRun::Ended::Stopped:
        listing.error = browserText("abandoned");
        return listing;
    default:
        listing.error = run.failure;
        return listing;
    }
    // A non-zero exit is explained from both output streams, with the login state deciding between
    // the refusal texts.
    if (run.exitCode != 0) {
        listing.error = shareListFailureText(run.exitCode, run.output, run.errors, isLoginMissing());
        return listing;
    }
    listing.ok = true;
    // ok holds even when no share passes the filter.
    listing.entries = parseShareList(run.output);
    return listing;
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
    // These bytes stay on this stack frame until the context is freed before returning, so the
    // pointer given as user data outlives every callback.
    Credentials credentials{account.user.toUtf8(), account.domain.toUtf8(), account.password.toUtf8()};
    // libsmbclient keeps state of its own between contexts: one listing at a
    // time in the process.
    // Never destroyed: a listing stuck on a silent server may still hold it
    // while the program ends.
    static std::mutex &oneAtATime = *new std::mutex;
    // Held through the whole listing, network wait included, so a second caller blocks here until
    // the first is done.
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
    // The same millisecond timeout as the share listing.
    smbc_setTimeout(context, m_timeoutMs);
    // A port of zero or less keeps libsmbclient's default.
    if (m_login.port > 0)
        smbc_setPort(context, uint16_t(m_login.port));
    // With a user given, automatic anonymous login is turned off, so a refused login fails instead
    // of being retried without credentials.
    smbc_setOptionNoAutoAnonymousLogin(context, !credentials.user.isEmpty());
    // On a failed init the context is freed with shutdown flag 1 before returning.
    if (!smbc_init_context(context)) {
        listing.error = errnoText(errno);
        smbc_free_context(context, 1);
        return listing;
    }
    const QByteArray encoded = url.toUtf8();
    SMBCFILE *folder = smbc_getFunctionOpendir(context)(context, encoded.constData());
    if (!folder) {
        // errno is saved at once, before failureText or any other call can change it.
        const int error = errno;
        // No master browser answered: a network without Windows browsing,
        // which has no workgroup to list rather than a failure.
        if (wanted == SmbEntry::Workgroup && error == ENOENT)
            listing.ok = true;
        else
            listing.error = failureText(error);
    } else {
        listing.ok = true;
        // readdir returns null at the end of the folder, which ends the loop.
        while (struct smbc_dirent *entry = smbc_getFunctionReaddir(context)(context, folder)) {
            const unsigned type = entry->smbc_type;
            const bool fits = (wanted == SmbEntry::Workgroup && type == SMBC_WORKGROUP)
                              || (wanted == SmbEntry::Machine && type == SMBC_SERVER)
                              || (wanted == SmbEntry::Share && type == SMBC_FILE_SHARE);
            const QString name = QString::fromUtf8(entry->name);
            // Entries of another type, empty names and shares ending in '$' (hidden ones) are
            // skipped.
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
    // Reached on both opendir outcomes, so the context is freed whether or not a folder was
    // opened.
    smbc_free_context(context, 1);
#else
    Q_UNUSED(url)
    Q_UNUSED(wanted)
    listing.error = unavailableText();
#endif
    return listing;
}

QString sambaSmbclientProgram()
{
    // Searched on PATH; empty when not found, which shares() reports as the missing program.
    return QStandardPaths::findExecutable(QStringLiteral("smbclient"));
}

QString sambaSmbclientMissingText()
{
    return browserText("Listing a machine's shares needs Samba's smbclient program, from the package smbclient.");
}

// Example: "Disk|Data|a|b" gives the share "Data" with comment "a|b", while "IPC|IPC$|x" is
// skipped because its type is not Disk.
QList<SmbEntry> parseShareList(const QByteArray &output)
{
    // "type|name|comment"; a share's name holds no '|', its comment may.
    // Share names are the same in any case: the first of them is kept.
    QList<SmbEntry> shares;
    QSet<QString> seen;
    for (const QByteArray &line : output.split('\n')) {
        // A line without '|' gives -1 + 1 = 0, which the check below skips.
        const int nameStart = line.indexOf('|') + 1;
        const int nameEnd = line.indexOf('|', nameStart);
        // The type before the first '|' must be exactly Disk; a line with only one '|' has no name
        // end and is skipped.
        if (nameStart <= 0 || nameEnd < 0 || line.left(nameStart - 1) != "Disk")
            continue;
        SmbEntry share;
        share.kind = SmbEntry::Share;
        share.name = QString::fromUtf8(line.constData() + nameStart, nameEnd - nameStart);
        // After "Data", a later "DATA" or "data" is dropped: the lower-case form is the key.
        if (!isValidShareName(share.name) || share.name.endsWith(QLatin1Char('$'))
            || seen.contains(share.name.toLower()))
            continue;
        seen.insert(share.name.toLower());
        QByteArray comment = line.mid(nameEnd + 1);
        // A Windows line end leaves '\r' on the comment, which is removed here.
        if (comment.endsWith('\r'))
            comment.chop(1);
        share.comment = QString::fromUtf8(comment);
        shares.append(share);
    }
    return shares;
}

QString shareListFailureText(int exitCode, const QByteArray &output, const QByteArray &errors, bool loginMissing)
{
    // The refusal of a session is written on the standard output.
    QStringList codes = sambaErrorCodes(errors);
    if (codes.isEmpty())
        codes = sambaErrorCodes(output);
    const QString code = codes.value(0);
    // A refusal points to where the login is set, and says it is missing when the user or password
    // is empty.
    if (isSambaLoginRefusal(code))
        return loginMissing ? missingLoginText()
                            : browserText("access denied.") + QLatin1Char(' ') + nodeLoginPlaceText();
    if (code == QLatin1String("NT_STATUS_CONNECTION_REFUSED"))
        return browserText("connection refused");
    if (code == QLatin1String("NT_STATUS_IO_TIMEOUT"))
        return browserText("no answer in time");
    if (isSambaCode(code, {"NT_STATUS_HOST_UNREACHABLE", "NT_STATUS_NETWORK_UNREACHABLE", "NT_STATUS_PORT_UNREACHABLE"}))
        return browserText("unreachable");
    // A name that resolves to no address fails its connection as
    // "unsuccessful".
    if (isSambaCode(code, {"NT_STATUS_BAD_NETWORK_NAME", "NT_STATUS_OBJECT_NAME_NOT_FOUND"})
        || (code == QLatin1String("NT_STATUS_UNSUCCESSFUL") && errors.contains("do_connect: Connection to ")))
        return browserText("not found");
    // The last resort is whatever sambaSaidBy takes from the output, then only the exit code.
    const QString said = sambaSaidBy(output, errors);
    return said.isEmpty() ? browserText("smbclient ended with exit code %1").arg(exitCode) : said;
}

// Only "=" lines, the resolved records, are read; "+" and "-" lines and others are skipped. Fields
// 2, 6 and 7 are the protocol, the host and the address.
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
        // A view into output without copying; it is valid only while output is, which outlasts the
        // loop.
        const QByteArray line = QByteArray::fromRawData(output.constData() + start, end - start);
        // A last line with no newline runs to the end of output, and start then passes size, which
        // ends the loop.
        start = end + 1;
        if (!line.startsWith("=;"))
            continue;
        const QList<QByteArray> fields = line.split(';');
        // At least nine fields make index 7 safe to read; IPv6 records are skipped, so each host
        // comes once through IPv4.
        if (fields.size() < 9 || fields.at(2) != "IPv4")
            continue;
        // Anything but plain ASCII letters, digits, hyphens and dots fails the
        // name's check, whatever the bytes decode to.
        // (With their whole length: a NUL byte does not end them early.)
        QString host = QString::fromLatin1(fields.at(6).constData(), fields.at(6).size());
        // "pc1.local" becomes "pc1".
        if (host.endsWith(QLatin1String(".local")))
            host.chop(6);
        const QString address =
            machineIpv4Address(QString::fromLatin1(fields.at(7).constData(), fields.at(7).size()));
        // Host names are the same in any case.
        if (!isValidHostName(host) || address.isEmpty() || seen.contains(host.toLower()))
            continue;
        // Dedup by lower case: "PC1" after "pc1" is dropped.
        seen.insert(host.toLower());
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
    // A machine without Avahi simply has no DNS-SD machines: ok and an empty list.
    if (browse.isEmpty()) {
        listing.ok = true;
        return listing;
    }
    ChildProcess avahi;
    // Only standard output is read; error messages are discarded.
    avahi.setStandardErrorFile(QProcess::nullDevice());
    auto *read = new BoundedProcessOutput(&avahi, outputLimit);
    // --terminate makes avahi-browse exit after its current list instead of watching for changes;
    // --resolve adds the host and address the parser needs.
    avahi.start(browse, {QStringLiteral("--parsable"), QStringLiteral("--resolve"), QStringLiteral("--terminate"),
                         QStringLiteral("--no-db-lookup"), QStringLiteral("_smb._tcp")},
                QIODevice::ReadOnly);
    // What it announced until the end of the wait is kept.
    if (avahi.waitForStarted(timeoutMs))
        avahi.waitFor(timeoutMs, {});
    QByteArray output = read->standardOutput();
    // A line cut by the bound or the end of the wait is no machine.
    output.truncate(output.lastIndexOf('\n') + 1);
    listing.entries = parseAvahiBrowse(output);
    // On overflow the machines parsed so far are still returned, but ok stays false and the error
    // says why.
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
