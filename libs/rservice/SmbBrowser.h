#pragma once

#include "DetachedWork.h"
#include "SambaServiceManager.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace RService {

// What the Windows network browser sees: workgroups and domains, the
// machines in them, the shares of a machine. Through libsmbclient, each
// call blocking until the network answered (run it off the GUI thread);
// where the console was built without libsmbclient every call fails and
// says which package is missing.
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
    // never asks the network.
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
    QString failureText(int error) const;

    WindowsLogin m_login;
    int m_timeoutMs;
    AbandonFlag m_abandoned;
};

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

// The login and SMB port the console's Windows network features use: the
// remote shell's login and password and the "network/smbPort" setting. The
// console sets it at start-up; unset, the current user without a password.
struct WindowsNetworkAccess
{
    static std::function<WindowsLogin()> login;
    static WindowsLogin current();
};

} // namespace RService
