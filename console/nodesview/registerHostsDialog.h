#pragma once

#include "NodesSession.h"

#include <QSkinnedDialog.h>

#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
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
};

struct networkDiscovery
{
    bool ok = true;
    QString error; // why the network could not be enumerated
    QList<discoveredHost> hosts;
};

// Enumerates the network; runs off the GUI thread.
using NetworkEnumerator = std::function<networkDiscovery()>;

// Register one machine by address, a range of consecutive IPv4 addresses,
// or machines the network browser sees.
class registerHostsDialog : public QSkinnedDialog
{
    Q_OBJECT

public:
    static constexpr int MaxHostsPerRegistration = 255;
    static constexpr QSize FormSize{468, 468};

    // Without an enumerator, the Windows network browser and DNS-SD are asked.
    explicit registerHostsDialog(QWidget *parent = nullptr, NetworkEnumerator enumerate = {});

    // The Windows network browser's workgroups and machines, with the
    // machines announced through DNS-SD; names resolved to addresses.
    static networkDiscovery browseNetwork();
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

    QGroupBox *m_singleGroup, *m_sequenceGroup, *m_discoveryGroup;
    NodePrompts *m_prompts = nullptr;
    NetworkEnumerator m_enumerate;
    int m_mode = -1;
    int m_discoveryRound = 0;
    bool m_discovering = false;
};
