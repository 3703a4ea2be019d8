/*
 * Builds what a machine row of the hosts tree shows: the text of each column, its icons and the
 * service tooltip. The icons live in one static table shared by all hosts and filled by loadIcons;
 * until it runs, every icon is empty. Columns about the hardware and the running client are read
 * from the first instance filed under the host, so the row follows whichever instance came first,
 * while the affinity column merges the masks of every instance. The name column's icon follows the
 * console's connection state, and the service column's icon and tooltip follow the last service
 * status set.
 */
#include "host.h"

#include "instance.h"
#include "nodeColumns.h"

#include <rservice/SambaServiceManager.h>

#include <QAbstractSocket>

using namespace nodeColumns;

// Indexed by the Icon enum; filled only by loadIcons.
static QIcon s_hostIcons[host::IconCount];

host::host(QObject *parent) : QObject(parent) {}

host::~host()
{
    // The QPointer reads null once the browser has been destroyed elsewhere, so only a live one is
    // scheduled for deletion.
    if (QObject *inspector = m_inspector.data())
        inspector->deleteLater();
}

void host::loadIcons(const std::function<QIcon(const QString &name)> &load)
{
    // Listed in the order of the Icon enum; the two must be reordered together.
    static const char *const names[IconCount] = {
        "instances/hostup",     "instances/hostconnecting", "instances/hostdown",
        "instances/servicesup", "instances/servicestop",    "instances/servicesstarting",
        "instances/hostunknown", "instances/broken",        "instances/norights"};
    for (int i = 0; i < IconCount; ++i)
        s_hostIcons[i] = load ? load(QString::fromLatin1(names[i])) : QIcon();
}

QIcon host::icon(Icon which)
{
    // An index outside the table gives an empty icon instead of reading past it.
    return which >= 0 && which < IconCount ? s_hostIcons[which] : QIcon();
}

QVariant host::displayData(int column) const
{
    switch (column) {
    case InstanceName:
        return m_name;
    case IpAddress:
        return m_ip;
    case Platform:
        return platformText(m_platform);
    case Procs:
    case MemoryUsage:
    case CpuUsage:
    case MacAddresses:
    case ProcessorsSpeed:
    case ProcessorsCores:
    case ProcessorsUnits:
    case AverageDisksUsage:
    case Notes:
    case ProcessorsType:
    case OsDescription: {
        // These columns come from the first instance; a host with none shows them empty.
        const instance *first = firstInstance();
        return first ? first->displayData(column) : QVariant();
    }
    case Version: {
        const instance *first = firstInstance();
        return first ? QVariant(QString::fromUtf8(first->getClientVersion())) : QVariant();
    }
    case AffinityMask: {
        if (m_instances.isEmpty())
            return QVariant();
        // Every thread any instance of the machine may use, low 32 bits.
        quint64 mask = 0;
        for (const instance *node : m_instances)
            mask |= node->getProcsAffinityMask();
        // For example, instances with masks 0x3 and 0xC give 15; bits 32 and up are dropped by the
        // quint32 cast.
        return int(quint32(mask));
    }
    default:
        return QVariant();
    }
}

QString host::serviceRefusalText(const QString &reason)
{
    // An empty reason gives the general sentence without a colon.
    const QString cause = reason.isEmpty() ? tr("Insufficient rights on the remote host.")
                                           : tr("Insufficient rights on the remote host: %1").arg(reason);
    return cause + QLatin1Char('\n') + RService::nodeLoginPlaceText();
}

QString host::serviceToolTip() const
{
    // Only a refused query has a tooltip.
    return m_serviceStatus == AccessDenied ? serviceRefusalText(m_serviceRefusal) : QString();
}

QVariant host::decorationData(int column, int connectionState) const
{
    if (column == InstanceName) {
        // Connections are made on demand: without one the console has not
        // tried the machine, which is not the same as finding it down.
        if (connectionState == NoConnection)
            return QVariant();
        // Any other socket state, such as host lookup or closing, shows the host as down.
        switch (connectionState) {
        case QAbstractSocket::ConnectingState:
            return s_hostIcons[HostConnectingIcon];
        case QAbstractSocket::ConnectedState:
            return s_hostIcons[HostUpIcon];
        default:
            return s_hostIcons[HostDownIcon];
        }
    }
    if (column == Service) {
        switch (m_serviceStatus) {
        case Running:
            return s_hostIcons[ServicesUpIcon];
        case StartPending:
            return s_hostIcons[ServicesStartingIcon];
        case Stopped:
            return s_hostIcons[ServiceStopIcon];
        case NotInstalled:
            return s_hostIcons[BrokenIcon];
        case AccessDenied:
            return s_hostIcons[NoRightsIcon];
        // NotQueried, Cancelled and any unknown value show the unknown icon.
        default:
            return s_hostIcons[HostUnknownIcon];
        }
    }
    return QVariant();
}
