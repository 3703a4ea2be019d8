#pragma once

#include <rframework/CRObject.h>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class instance;
class logsInspector;

// The machine at one IP address: the group of its instances in the hosts
// tree, and the state of its farmhand service. The hosts model holds its
// one reference while at least one instance has its address.
class host : public QObject, public CRRefCountedObject
{
    Q_OBJECT

public:
    enum Icon { HostUpIcon, HostConnectingIcon, HostDownIcon, ServicesUpIcon, ServiceStopIcon,
                ServicesStartingIcon, HostUnknownIcon, BrokenIcon, NoRightsIcon, IconCount };
    // Farmhand service states.
    enum ServiceStatus { Running, StartPending, Stopped, NotInstalled, AccessDenied,
                         NotQueried, Cancelled };

    explicit host(QObject *parent = nullptr);
    // Disposes of the host's remote log browser.
    ~host() override;

    static void loadIcons(const std::function<QIcon(const QString &name)> &load);
    static QIcon icon(Icon which);

    void setHostIP(const QString &ip) { m_ip = ip; }
    void setHostName(const QString &name) { m_name = name; }
    // Any status but access denied forgets why the host refused.
    void setServiceStatus(int status)
    {
        m_serviceStatus = status;
        if (status != AccessDenied)
            m_serviceRefusal.clear();
    }
    // What the host said when it refused the service query.
    void setServiceRefusal(const QString &reason) { m_serviceRefusal = reason; }
    void setPlatform(int platform) { m_platform = platform; }
    QString getHostIP() const { return m_ip; }
    QString getHostName() const { return m_name; }
    int getServiceStatus() const { return m_serviceStatus; }
    int getPlatform() const { return m_platform; }

    // The host's instances in arrival order (not owning).
    const QList<instance *> &instances() const { return m_instances; }
    instance *firstInstance() const { return m_instances.isEmpty() ? nullptr : m_instances.first(); }

    // The host's remote log browser (built with the browser, console/remote):
    // opens it, or with create false only reuses an open one; with
    // openExternal the named process log goes to the text viewer.
    logsInspector *openRemoteLogs(bool create, const QString &logName, bool openExternal);
    void deallocInspector();
    logsInspector *remoteLogs() const;

    QVariant displayData(int column) const;
    // No direct connection to the machine: nothing is known of it.
    static constexpr int NoConnection = -1;
    // `connectionState` is the state of the console's direct connection to
    // the machine (QAbstractSocket::SocketState, or NoConnection), for the
    // column 0 icon.
    QVariant decorationData(int column, int connectionState = NoConnection) const;
    // The Service column's tooltip: why the service cannot be controlled,
    // where that is known; empty otherwise.
    QString serviceToolTip() const;
    // A refused service query, as told to the user: the cause and where
    // the login is set.
    static QString serviceRefusalText(const QString &reason);

private:
    friend class hostsBaseModel;

    QList<instance *> m_instances;
    QString m_ip;
    QString m_name;
    int m_serviceStatus = NotQueried;
    QString m_serviceRefusal;
    int m_platform = 0;
    int m_row = -1;
    QPointer<QObject> m_inspector;
};
