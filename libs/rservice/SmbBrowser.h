#pragma once

#include "SambaServiceManager.h"

#include <QList>
#include <QString>

#include <functional>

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
    explicit SmbBrowser(const WindowsLogin &login, int timeoutMs = 15000);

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

    WindowsLogin m_login;
    int m_timeoutMs;
};

// Machines announcing SMB through DNS-SD (`_smb._tcp`), as the Avahi daemon
// knows them; empty when avahi-browse or the daemon is missing.
QList<SmbEntry> dnsSdMachines(int timeoutMs = 5000);
// What avahi-browse printed (parsable, resolved) as machines, once each.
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
