#include "registerHostsDialog.h"

#include "NodesSession.h"

#include <QSkinnedMessageBox.h>

#include <rservice/SmbBrowser.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <QtConcurrent>

namespace {

void fillRegistrationPlatforms(QComboBox *box)
{
    box->addItem(QIcon(), registerHostsDialog::tr("Windows"), 1);
    box->addItem(QIcon(), registerHostsDialog::tr("Mac"), 4);
    box->addItem(QIcon(), registerHostsDialog::tr("Linux"), 2);
}

bool parseIpv4(const QString &text, quint32 &value)
{
    QHostAddress address;
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    value = address.toIPv4Address();
    return true;
}

} // namespace

registerHostsDialog::registerHostsDialog(QWidget *parent, NetworkEnumerator enumerate)
    : QSkinnedDialog(parent)
    , m_enumerate(enumerate ? std::move(enumerate) : NetworkEnumerator(&registerHostsDialog::browseNetwork))
{
    innerDialog->setObjectName(QStringLiteral("registerHostsDialogClass"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    singleHost = new QCheckBox(tr("Single host"), innerDialog);
    singleHost->setAutoExclusive(true);
    singleHost->setChecked(true);
    m_singleGroup = new QGroupBox(innerDialog);
    auto *singleGrid = new QGridLayout(m_singleGroup);
    ipAddress = new QLineEdit(QStringLiteral("127.0.0.1"), m_singleGroup);
    platform = new QComboBox(m_singleGroup);
    singleGrid->addWidget(new QLabel(tr("IP Address:"), m_singleGroup), 0, 0);
    singleGrid->addWidget(ipAddress, 0, 1);
    singleGrid->addWidget(new QLabel(tr("Platform:"), m_singleGroup), 1, 0);
    singleGrid->addWidget(platform, 1, 1);

    ipSequence = new QCheckBox(tr("IP sequence"), innerDialog);
    ipSequence->setAutoExclusive(true);
    m_sequenceGroup = new QGroupBox(innerDialog);
    auto *sequenceGrid = new QGridLayout(m_sequenceGroup);
    fromIp = new QLineEdit(QStringLiteral("127.0.0.1"), m_sequenceGroup);
    toIp = new QLineEdit(QStringLiteral("127.0.0.1"), m_sequenceGroup);
    sequencePlatform = new QComboBox(m_sequenceGroup);
    sequenceGrid->addWidget(new QLabel(tr("From IP:"), m_sequenceGroup), 0, 0);
    sequenceGrid->addWidget(fromIp, 0, 1);
    sequenceGrid->addWidget(new QLabel(tr("To IP:"), m_sequenceGroup), 1, 0);
    sequenceGrid->addWidget(toIp, 1, 1);
    sequenceGrid->addWidget(new QLabel(tr("Platform:"), m_sequenceGroup), 2, 0);
    sequenceGrid->addWidget(sequencePlatform, 2, 1);

    networkDiscoveryBox = new QCheckBox(tr("Network discovery"), innerDialog);
    networkDiscoveryBox->setObjectName(QStringLiteral("networkDiscovery"));
    networkDiscoveryBox->setAutoExclusive(true);
    m_discoveryGroup = new QGroupBox(innerDialog);
    auto *discoveryLayout = new QVBoxLayout(m_discoveryGroup);
    treeWidget = new QTreeWidget(m_discoveryGroup);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setColumnCount(2);
    // The tree takes the room the form has left, whatever its own wish.
    treeWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    discoveryLayout->addWidget(treeWidget);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    layout->addWidget(singleHost);
    layout->addWidget(m_singleGroup);
    layout->addWidget(ipSequence);
    layout->addWidget(m_sequenceGroup);
    layout->addWidget(networkDiscoveryBox);
    layout->addWidget(m_discoveryGroup, 1);
    layout->addWidget(buttons);
    innerDialog->resize(FormSize);

    changeMode();
    connect(buttons, &QDialogButtonBox::accepted, this, &registerHostsDialog::preAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fillRegistrationPlatforms(platform);
    fillRegistrationPlatforms(sequencePlatform);
    treeWidget->setHeaderLabels({tr("Host name"), tr("Ip address")});
    connect(singleHost, &QCheckBox::clicked, this, &registerHostsDialog::changeMode);
    connect(ipSequence, &QCheckBox::clicked, this, &registerHostsDialog::changeMode);
    connect(networkDiscoveryBox, &QCheckBox::clicked, this, &registerHostsDialog::changeMode);
    // On the form, so that the frame's header shows it.
    innerDialog->setWindowTitle(tr("Register host(s)"));
    setResizable(false);
    applySkin();
}

void registerHostsDialog::changeMode()
{
    const int mode = singleHost->isChecked() ? 0 : ipSequence->isChecked() ? 1 : 2;
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_singleGroup->setEnabled(mode == 0);
    m_sequenceGroup->setEnabled(mode == 1);
    m_discoveryGroup->setEnabled(mode == 2);
    if (mode == 2)
        discoverNetworkHosts();
}

networkDiscovery registerHostsDialog::browseNetwork()
{
    networkDiscovery found;
    const RService::SmbBrowser browser(RService::WindowsNetworkAccess::current());
    const RService::SmbListing groups = browser.workgroups();
    for (const RService::SmbEntry &group : groups.entries) {
        const RService::SmbListing machines = browser.machines(group.name);
        for (const RService::SmbEntry &machine : machines.entries)
            found.hosts.append({group.name, machine.name, QString()});
    }
    const QList<RService::SmbEntry> announced = RService::dnsSdMachines();
    for (const RService::SmbEntry &machine : announced)
        found.hosts.append({tr("DNS-SD"), machine.name, machine.address});
    // Where DNS-SD found machines, a network without Windows browsing is no
    // failure.
    if (!groups.ok && announced.isEmpty()) {
        found.ok = false;
        found.error = groups.error;
    }
    return found;
}

void registerHostsDialog::discoverNetworkHosts()
{
    treeWidget->clear();
    const int round = ++m_discoveryRound;
    m_discovering = true;
    auto *watcher = new QFutureWatcher<networkDiscovery>(this);
    connect(watcher, &QFutureWatcher<networkDiscovery>::finished, this, [this, watcher, round]() {
        watcher->deleteLater();
        // A later entry into the mode asked again: this answer is stale.
        if (round != m_discoveryRound)
            return;
        m_discovering = false;
        const networkDiscovery found = watcher->result();
        if (!found.ok) {
            refuse(tr("Error while enumerating network resources!")
                   + (found.error.isEmpty() ? QString() : QLatin1Char('\n') + found.error));
            return;
        }
        fillTree(found);
    });
    const NetworkEnumerator enumerate = m_enumerate;
    watcher->setFuture(QtConcurrent::run([enumerate]() {
        networkDiscovery found = enumerate();
        // Names and addresses come from the network and go to the dispatcher
        // as lines of their own: a name with a control character is left
        // out, an address that is none is resolved again.
        QList<discoveredHost> kept;
        for (discoveredHost host : qAsConst(found.hosts)) {
            while (host.name.startsWith(QLatin1Char('\\')))
                host.name.remove(0, 1);
            if (host.name.isEmpty()
                || std::any_of(host.name.begin(), host.name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
                continue;
            QHostAddress given;
            if (given.setAddress(host.address) && given.protocol() == QAbstractSocket::IPv4Protocol) {
                host.address = given.toString();
                kept.append(host);
                continue;
            }
            host.address = QStringLiteral("Undefined");
            for (const QHostAddress &address : QHostInfo::fromName(host.name).addresses()) {
                if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                    host.address = address.toString();
                    break;
                }
            }
            kept.append(host);
        }
        found.hosts = kept;
        return found;
    }));
}

void registerHostsDialog::fillTree(const networkDiscovery &found)
{
    for (const discoveredHost &host : found.hosts) {
        if (host.name.isEmpty())
            continue;
        QTreeWidgetItem *group = nullptr;
        for (int i = 0; i < treeWidget->topLevelItemCount() && !group; ++i)
            if (treeWidget->topLevelItem(i)->text(0) == host.group)
                group = treeWidget->topLevelItem(i);
        if (!group) {
            group = new QTreeWidgetItem(treeWidget, {host.group});
            group->setFlags(Qt::ItemIsEnabled);
        }
        auto *item = new QTreeWidgetItem(group, {host.name, host.address});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    treeWidget->expandAll();
    treeWidget->resizeColumnToContents(0);
}

void registerHostsDialog::refuse(const QString &text)
{
    if (m_prompts)
        m_prompts->critical(this, text);
    else
        QSkinnedMessageBox::critical(this, QStringLiteral("Rovane 8.6.11"), text);
}

void registerHostsDialog::preAccept()
{
    quint32 from = 0, to = 0;
    if (m_mode == 0) {
        if (!parseIpv4(ipAddress->text(), from)) {
            refuse(tr("Invalid Ip address specified!"));
            return;
        }
    } else if (m_mode == 1) {
        if (!parseIpv4(fromIp->text(), from) || !parseIpv4(toIp->text(), to) || from >= to) {
            refuse(tr("Invalid starting and ending Ip addresses specified!"));
            return;
        }
        if (to - from > quint32(MaxHostsPerRegistration - 1)) {
            refuse(tr("You cannot register more than 255 nodes in a single operation!"));
            return;
        }
    }
    accept();
}

QList<hostRegistration> registerHostsDialog::getHosts() const
{
    QList<hostRegistration> hosts;
    quint32 from = 0, to = 0;
    if (m_mode == 0) {
        // The address as a parsed one, never the raw text: it goes to the
        // dispatcher as a line of its own.
        if (parseIpv4(ipAddress->text(), from)) {
            const QString text = QHostAddress(from).toString();
            hosts.append({text, text, platform->currentData().toInt()});
        }
        return hosts;
    }
    if (m_mode == 2) {
        // Every discovered machine is taken for a Windows one.
        for (int group = 0; group < treeWidget->topLevelItemCount(); ++group) {
            const QTreeWidgetItem *parent = treeWidget->topLevelItem(group);
            for (int row = 0; row < parent->childCount(); ++row) {
                const QTreeWidgetItem *item = parent->child(row);
                if (item->checkState(0) == Qt::Checked)
                    hosts.append({item->text(0), item->text(1), 1});
            }
        }
        return hosts;
    }
    if (!parseIpv4(fromIp->text(), from) || !parseIpv4(toIp->text(), to) || from >= to
        || to - from > quint32(MaxHostsPerRegistration - 1))
        return hosts;
    for (quint64 value = from; value <= to; ++value) {
        const QString text = QHostAddress(quint32(value)).toString();
        hosts.append({text, text, sequencePlatform->currentData().toInt()});
    }
    return hosts;
}

void registerHostsDialog::sendRegistrations(NodesSession *session,
                                            const QList<hostRegistration> &hosts)
{
    for (const hostRegistration &entry : hosts)
        session->sendRequest(MessageCode::RegisterHost, entry.name.toUtf8() + '\n' + entry.address.toUtf8() + '\n'
                                      + QByteArray::number(entry.platform) + '\n');
}
