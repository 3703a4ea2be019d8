#pragma once

#include "NodesSession.h"

#include <QSkinnedDialog.h>

#include <rservice/DetachedWork.h>
#include <rservice/SambaServiceManager.h>

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class NodePrompts;

struct hostRegistration
{
    QString name;
    QString address;
    int platform = 1;
};

// A machine the network browser sees; an empty address is resolved from
// the name.
struct discoveredHost
{
    QString group; // the workgroup or domain, or where else it was seen
    QString name;
    QString address;
    // 1 Windows, 4 Mac, 2 Linux, 0 unknown: the user chooses.
    int platform = 1;
};

struct networkDiscovery
{
    bool ok = true;
    QString error; // why the network could not be enumerated
    QStringList warnings; // what was found only in part, and why
    QList<discoveredHost> hosts;
};

// Enumerates the network; runs on a thread of its own, and may stop early
// once the flag is set.
using NetworkEnumerator = std::function<networkDiscovery(const RService::AbandonFlag &abandoned)>;

// Register one machine by address, a range of consecutive IPv4 addresses,
// or machines the network browser sees.
class registerHostsDialog : public QSkinnedDialog
{
    Q_OBJECT

public:
    static constexpr int MaxHostsPerRegistration = 255;
    static constexpr QSize FormSize{468, 468};
    enum Column { NameColumn, AddressColumn, PlatformColumn };

    // Without an enumerator, the Windows network browser (logging in with
    // `windows`) and DNS-SD are asked.
    explicit registerHostsDialog(const RService::WindowsLogin &windows, QWidget *parent = nullptr,
                                 NetworkEnumerator enumerate = {});

    // The Windows network browser's workgroups and machines, their names
    // resolved, with the machines announced through DNS-SD.
    static networkDiscovery browseNetwork(const RService::WindowsLogin &windows,
                                          const RService::AbandonFlag &abandoned);
    // Only machines with plain names (leading backslashes taken off); an
    // address that is no IPv4 address becomes "Undefined".
    static networkDiscovery keepValidHosts(networkDiscovery found);
    // Fills the tree with what the enumerator sees, off the GUI thread.
    void discoverNetworkHosts();
    // Whether a discovery is still running.
    bool isDiscovering() const { return m_discovering; }

    void setPrompts(NodePrompts *prompts) { m_prompts = prompts; }
    QList<hostRegistration> getHosts() const;
    // One 876 per machine: name, address and platform lines.
    static void sendRegistrations(NodesSession *session, const QList<hostRegistration> &hosts);

    QCheckBox *singleHost, *ipSequence, *networkDiscoveryBox;
    QTreeWidget *treeWidget;
    QLineEdit *ipAddress, *fromIp, *toIp;
    QComboBox *platform, *sequencePlatform;

private slots:
    void preAccept();
    void changeMode();

private:
    void refuse(const QString &text);

    void fillTree(const networkDiscovery &found);
    // A line of its own in the tree that tells, rather than a machine.
    void addNote(const QString &text);
    QList<QTreeWidgetItem *> machineItems() const;
    int platformOf(QTreeWidgetItem *item) const;

    QGroupBox *m_singleGroup, *m_sequenceGroup, *m_discoveryGroup;
    NodePrompts *m_prompts = nullptr;
    NetworkEnumerator m_enumerate;
    int m_mode = -1;
    RService::AbandonFlag m_discovery;
    bool m_discovering = false;
};
