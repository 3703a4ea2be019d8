#pragma once

#include "DetachedWork.h"
#include "SambaServiceManager.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

namespace RService {

// What the Windows network browser sees: workgroups and domains, the
// machines in them, the shares of a machine. Each call blocks until the
// network answered (run it off the GUI thread). Workgroups and machines
// come through libsmbclient, one listing at a time in the process; where
// the console was built without it those calls fail and say which package
// is missing. A machine's shares come from a smbclient program of their
// own, so that a machine that never answers holds up no other listing and
// an abandoned listing ends at once.
struct SmbEntry
{
    enum Kind { Workgroup, Machine, Share };
    Kind kind = Machine;
    QString name;
    QString comment;
    QString address; // machines found through DNS-SD come with theirs
};

struct SmbListing
{
    bool ok = false;
    QString error; // why not, when not ok
    QList<SmbEntry> entries;
};

class SmbBrowser
{
public:
    static constexpr int DefaultTimeoutMs = 15000;

    // A listing abandoned (see runDetached) while it waited for its turn
    // never asks the network; a share listing abandoned while it waits for
    // the machine ends then, and its smbclient with it.
    explicit SmbBrowser(const WindowsLogin &login, int timeoutMs = DefaultTimeoutMs,
                        AbandonFlag abandoned = {});

    // The workgroups and domains announced on the network.
    SmbListing workgroups() const;
    // The machines of a workgroup or domain.
    SmbListing machines(const QString &workgroup) const;
    // The disk shares of a machine, by name or address (hidden ones left
    // out).
    SmbListing shares(const QString &machine) const;

    static bool isAvailable();
    static QString unavailableText();

private:
    SmbListing list(const QString &url, SmbEntry::Kind wanted) const;

    bool isAbandoned() const;
    bool isLoginMissing() const;
    QString failureText(int error) const;

    WindowsLogin m_login;
    int m_timeoutMs;
    AbandonFlag m_abandoned;
};

// A share list of thousands of shares is a few hundred KB.
constexpr qint64 MaxShareListOutput = 4 * 1024 * 1024;

// Samba's smbclient program, which lists a machine's shares, or empty when
// it is not installed.
QString sambaSmbclientProgram();
QString sambaSmbclientMissingText();

// The disk shares in what `smbclient -g -L` printed ("Disk|name|comment"
// lines), hidden ones left out.
QList<SmbEntry> parseShareList(const QByteArray &output);

// Why smbclient could not list a machine's shares, from its error lines:
// the browser's own words for a refusal, a refused or unanswered
// connection, an unreachable or unknown machine, else what it said.
// A refusal says where the login is set, and with `loginMissing` that it
// is missing.
QString shareListFailureText(int exitCode, const QByteArray &output, const QByteArray &errors, bool loginMissing);

// A browse list of 100,000 machines is about 10 MB.
constexpr qint64 MaxDnsSdOutput = 16 * 1024 * 1024;

// Machines announcing SMB through DNS-SD (`_smb._tcp`), as the Avahi daemon
// knows them; none, and no error, when avahi-browse is missing. An
// avahi-browse that writes more than `outputLimit` is ended: the machines
// of what it wrote until then are kept, and the error says why.
SmbListing dnsSdMachines(int timeoutMs = 5000, qint64 outputLimit = MaxDnsSdOutput);
// What avahi-browse printed (parsable, resolved) as machines, once each:
// those with a valid host name and IPv4 address only.
QList<SmbEntry> parseAvahiBrowse(const QByteArray &output);

} // namespace RService
