/*
 * Builds the host registration form and turns the accepted form into registration requests. Its
 * three mutually exclusive modes are one address, a range of addresses, or machines found on the
 * network. The mode boxes drive changeMode, which enables one group and, on entering discovery,
 * starts discoverNetworkHosts. There the enumerator (the Windows network browser plus DNS-SD,
 * unless a test supplies one) runs through RService::runDetached with an abandon flag, and its
 * result is filtered by keepValidHosts and handed to fillTree. preAccept checks the current mode's
 * input before accepting; getHosts reads the list from the widgets again, and sendRegistrations
 * sends it.
 */
#include "registerHostsDialog.h"

#include <widgets/RovaneTexts.h>

#include "NodesSession.h"

#include <QSkinnedMessageBox.h>

#include <rservice/NetworkNames.h>
#include <rservice/SmbBrowser.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Put in place of the address of a machine whose name gave none; fillTree disables those rows, and
// getHosts skips them as invalid addresses.
const char *const UndefinedAddress = "Undefined";
// Holds a discovered machine's platform code on its name column.
constexpr int PlatformRole = Qt::UserRole + 1;
// The code of a platform not yet chosen: preAccept refuses a ticked machine with it, and getHosts
// skips it.
constexpr int UnknownPlatform = 0;

void fillRegistrationPlatforms(QComboBox *box)
{
    // The codes are 1 Windows, 4 Mac, 2 Linux; the list order differs from the codes, and Windows,
    // first, is the default.
    box->addItem(QIcon(), registerHostsDialog::tr("Windows"), 1);
    box->addItem(QIcon(), registerHostsDialog::tr("Mac"), 4);
    box->addItem(QIcon(), registerHostsDialog::tr("Linux"), 2);
}

bool parseIpv4(const QString &text, quint32 &value)
{
    QHostAddress address;
    // Trimmed first; IPv6 text or a name is refused, as only an IPv4 address passes.
    if (!address.setAddress(text.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    value = address.toIPv4Address();
    return true;
}

// A workgroup's name is only shown: any printable text of a sensible length.
bool isPlainText(const QString &text)
{
    constexpr int MaxGroupNameLength = 64;
    // Iterating by QChar sees a character beyond the basic plane as surrogate halves, so such a
    // character rejects the whole name.
    return !text.isEmpty() && text.size() <= MaxGroupNameLength
           && std::all_of(text.begin(), text.end(), [](QChar c) {
                  return c.isPrint() && c.category() != QChar::Other_Format && !c.isSurrogate();
              });
}

QString ipv4Of(const QString &name)
{
    // A blocking name lookup; the first IPv4 address wins, and a failed lookup or an IPv6-only
    // answer gives an empty string.
    for (const QHostAddress &address : QHostInfo::fromName(name).addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return QString();
}

} // namespace

registerHostsDialog::registerHostsDialog(const RService::WindowsLogin &windows, QWidget *parent,
                                         NetworkEnumerator enumerate)
    : QSkinnedDialog(parent)
    , m_enumerate(enumerate ? std::move(enumerate) : NetworkEnumerator([windows](const RService::AbandonFlag &abandoned) {
          // The default enumerator keeps its own copy of the Windows login.
          return browseNetwork(windows, abandoned);
      }))
{
    innerDialog->setObjectName(QStringLiteral("registerHostsDialogClass"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    singleHost = new QCheckBox(tr("Single host"), innerDialog);
    // Auto-exclusive boxes under the same parent behave like radio buttons: ticking one unticks
    // the others, and the ticked one cannot be unticked.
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
    treeWidget->setColumnCount(3);
    // The tree takes the room the form has left, whatever its own wish.
    treeWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    discoveryLayout->addWidget(treeWidget);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    layout->addWidget(singleHost);
    layout->addWidget(m_singleGroup);
    layout->addWidget(ipSequence);
    layout->addWidget(m_sequenceGroup);
    layout->addWidget(networkDiscoveryBox);
    // The stretch of 1 gives the discovery group all the extra height.
    layout->addWidget(m_discoveryGroup, 1);
    layout->addWidget(buttons);
    innerDialog->resize(FormSize);

    // No search starts here, as the discovery box is not ticked.
    changeMode();
    connect(buttons, &QDialogButtonBox::accepted, this, &registerHostsDialog::preAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fillRegistrationPlatforms(platform);
    fillRegistrationPlatforms(sequencePlatform);
    treeWidget->setHeaderLabels({tr("Host name"), tr("Ip address"), tr("Platform")});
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
    // 0 single host, 1 IP sequence, 2 network discovery.
    const int mode = singleHost->isChecked() ? 0 : ipSequence->isChecked() ? 1 : 2;
    // Clicking the box of the current mode changes nothing; a new search needs leaving discovery
    // and entering it again.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_singleGroup->setEnabled(mode == 0);
    m_sequenceGroup->setEnabled(mode == 1);
    m_discoveryGroup->setEnabled(mode == 2);
    if (mode == 2)
        discoverNetworkHosts();
}

networkDiscovery registerHostsDialog::browseNetwork(const RService::WindowsLogin &windows,
                                                    const RService::AbandonFlag &abandoned)
{
    networkDiscovery found;
    // Each lookup uses the browser's default timeout and the same abandon flag.
    const RService::SmbBrowser browser(windows, RService::SmbBrowser::DefaultTimeoutMs, abandoned);
    const RService::SmbListing groups = browser.workgroups();
    for (const RService::SmbEntry &group : groups.entries) {
        // Checked between workgroups, so an abandoned search returns the machines found so far.
        if (*abandoned)
            return found;
        const RService::SmbListing machines = browser.machines(group.name);
        for (const RService::SmbEntry &machine : machines.entries)
            found.hosts.append({group.name, machine.name, QString(), 1});
    }
    // The Windows network browser gives names only.
    for (discoveredHost &host : found.hosts) {
        if (*abandoned)
            return found;
        // An invalid name keeps its empty address and so ends up as UndefinedAddress in
        // keepValidHosts.
        if (RService::isValidHostName(host.name))
            host.address = ipv4Of(host.name);
    }
    if (*abandoned)
        return found;
    // What a DNS-SD announcement of SMB says tells nothing of the system:
    // the user chooses.
    const RService::SmbListing announced = RService::dnsSdMachines();
    for (const RService::SmbEntry &machine : announced.entries)
        found.hosts.append({tr("DNS-SD"), machine.name, machine.address, UnknownPlatform});
    if (!announced.ok)
        found.warnings.append(tr("DNS-SD: %1.").arg(announced.error));
    // Where DNS-SD found machines, a network without Windows browsing is no
    // failure.
    if (!groups.ok && announced.entries.isEmpty()) {
        found.ok = false;
        // The error reported is the one of the Windows browsing.
        found.error = groups.error;
    }
    return found;
}

networkDiscovery registerHostsDialog::keepValidHosts(networkDiscovery found)
{
    // Names and addresses come from the network and go to the dispatcher as
    // lines of their own.
    QList<discoveredHost> kept;
    for (discoveredHost host : qAsConst(found.hosts)) {
        // Example: "\\\\PC1" becomes "PC1".
        while (host.name.startsWith(QLatin1Char('\\')))
            host.name.remove(0, 1);
        // A machine with an invalid name or an unprintable or overlong group is dropped, not
        // shown.
        if (!RService::isValidHostName(host.name) || !isPlainText(host.group))
            continue;
        // Whatever machineIpv4Address does not accept becomes empty here and then
        // UndefinedAddress.
        host.address = RService::machineIpv4Address(host.address);
        if (host.address.isEmpty())
            host.address = QLatin1String(UndefinedAddress);
        kept.append(host);
    }
    found.hosts = kept;
    return found;
}

void registerHostsDialog::discoverNetworkHosts()
{
    treeWidget->clear();
    // A later entry into the mode asks again: an earlier answer is stale.
    if (m_discovery)
        *m_discovery = true;
    m_discovering = true;
    addNote(tr("Looking for machines on the network..."));
    // The enumerator is copied into the work function, so that function needs no access to the
    // dialog.
    const NetworkEnumerator enumerate = m_enumerate;
    m_discovery = RService::runDetached(
        this,
        [enumerate](const RService::AbandonFlag &abandoned) {
            return keepValidHosts(enumerate(abandoned));
        },
        [this](const networkDiscovery &found) {
            m_discovering = false;
            // Clearing removes the "Looking for machines" note.
            treeWidget->clear();
            // The error is shown, but whatever was found (for instance by DNS-SD) is still listed.
            if (!found.ok)
                refuse(tr("Error while enumerating network resources!")
                       + (found.error.isEmpty() ? QString() : QLatin1Char('\n') + found.error));
            fillTree(found);
        });
}

void registerHostsDialog::fillTree(const networkDiscovery &found)
{
    for (const discoveredHost &host : found.hosts) {
        QTreeWidgetItem *group = nullptr;
        // A group row is found by its text, so hosts of one group gather under one row, made on
        // its first host.
        for (int i = 0; i < treeWidget->topLevelItemCount() && !group; ++i)
            if (treeWidget->topLevelItem(i)->text(NameColumn) == host.group)
                group = treeWidget->topLevelItem(i);
        if (!group) {
            group = new QTreeWidgetItem(treeWidget, {host.group});
            // Group rows can be neither selected nor ticked.
            group->setFlags(Qt::ItemIsEnabled);
        }
        auto *item = new QTreeWidgetItem(group, {host.name, host.address});
        item->setData(NameColumn, PlatformRole, host.platform);
        if (host.address == QLatin1String(UndefinedAddress)) {
            // Without an address there is nothing the dispatcher could reach.
            item->setFlags(Qt::NoItemFlags);
            item->setToolTip(NameColumn, tr("The name %1 did not resolve to an address.").arg(host.name));
            item->setToolTip(AddressColumn, item->toolTip(NameColumn));
            continue;
        }
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(NameColumn, Qt::Unchecked);
        if (host.platform != UnknownPlatform) {
            const int index = platform->findData(host.platform);
            // A known platform is shown as the text of the matching entry in the single-host
            // platform list.
            item->setText(PlatformColumn, platform->itemText(index));
            continue;
        }
        auto *choice = new QComboBox(treeWidget);
        choice->setObjectName(QStringLiteral("discoveredPlatform"));
        choice->addItem(tr("Choose..."), UnknownPlatform);
        fillRegistrationPlatforms(choice);
        connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [item, choice]() {
            // Each pick writes its code into the row; picking "Choose..." again puts back
            // UnknownPlatform.
            item->setData(NameColumn, PlatformRole, choice->currentData());
        });
        treeWidget->setItemWidget(item, PlatformColumn, choice);
    }
    treeWidget->expandAll();
    treeWidget->resizeColumnToContents(NameColumn);
    treeWidget->resizeColumnToContents(AddressColumn);
    // Notes are top-level rows without children, so only machine rows count. A group holding only
    // unresolved machines still counts.
    if (machineItems().isEmpty())
        addNote(tr("No machine was found.\nChoose \"Single host\" or \"IP sequence\" to give addresses."));
    for (const QString &warning : found.warnings)
        addNote(warning);
}

void registerHostsDialog::addNote(const QString &text)
{
    // A line each, as the tree does not wrap.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        auto *note = new QTreeWidgetItem(treeWidget, {line});
        note->setFlags(Qt::ItemIsEnabled);
        note->setFirstColumnSpanned(true);
        // The tooltip of each line shows the whole note.
        note->setToolTip(NameColumn, text);
    }
    // The notes show whole, never behind a scroll bar: where the skin's
    // text is large the dialog grows for them, within its screen.
    constexpr int NoteRows = 3;
    // Header, frame and the first three top-level rows (notes included) set a minimum height; it
    // only ever grows.
    int height = treeWidget->header()->sizeHint().height() + 2 * treeWidget->frameWidth();
    for (int row = 0; row < qMin(NoteRows, treeWidget->topLevelItemCount()); ++row)
        height += treeWidget->sizeHintForRow(row);
    if (height > treeWidget->minimumHeight())
        treeWidget->setMinimumHeight(height);
}

QList<QTreeWidgetItem *> registerHostsDialog::machineItems() const
{
    // Only the children of top-level rows: group rows and notes are left out, while disabled
    // unresolved machines are included.
    QList<QTreeWidgetItem *> items;
    for (int group = 0; group < treeWidget->topLevelItemCount(); ++group) {
        QTreeWidgetItem *parent = treeWidget->topLevelItem(group);
        for (int row = 0; row < parent->childCount(); ++row)
            items.append(parent->child(row));
    }
    return items;
}

int registerHostsDialog::platformOf(QTreeWidgetItem *item) const
{
    // 0 (UnknownPlatform) when no platform was stored on the row.
    return item->data(NameColumn, PlatformRole).toInt();
}

void registerHostsDialog::refuse(const QString &text)
{
    // A test's prompts take the box when they are set.
    if (m_prompts)
        m_prompts->critical(this, text);
    else
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), text);
}

void registerHostsDialog::preAccept()
{
    // The dialog stays open after each refusal; accept is reached only when the current mode's
    // checks pass.
    quint32 from = 0, to = 0;
    if (m_mode == 0) {
        if (!parseIpv4(ipAddress->text(), from)) {
            refuse(tr("Invalid Ip address specified!"));
            return;
        }
    } else if (m_mode == 2) {
        QList<QTreeWidgetItem *> ticked;
        for (QTreeWidgetItem *item : machineItems())
            if (item->checkState(NameColumn) == Qt::Checked)
                ticked.append(item);
        if (ticked.isEmpty()) {
            refuse(tr("No machine is ticked. Tick the machines to register, or choose \"Single host\" or "
                      "\"IP sequence\" to give machines by address."));
            return;
        }
        for (QTreeWidgetItem *item : qAsConst(ticked)) {
            // The first ticked machine without a platform is named, and the check stops there.
            if (platformOf(item) == UnknownPlatform) {
                refuse(tr("Choose the platform of %1.").arg(item->text(NameColumn)));
                return;
            }
        }
    } else if (m_mode == 1) {
        // An equal start and end are refused as well; one address belongs to "Single host".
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
        // Only a machine with an address and a platform can be registered.
        for (QTreeWidgetItem *item : machineItems()) {
            // The address check also drops rows holding UndefinedAddress.
            if (item->checkState(NameColumn) == Qt::Checked && RService::isValidIpv4Address(item->text(AddressColumn))
                && platformOf(item) != UnknownPlatform)
                hosts.append({item->text(NameColumn), item->text(AddressColumn), platformOf(item)});
        }
        return hosts;
    }
    // The checks of preAccept again; if they fail, the list is empty.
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
    // One RegisterHost request per host: name, address and platform number, each ended by a
    // newline. An empty list sends nothing.
    for (const hostRegistration &entry : hosts)
        session->sendRequest(MessageCode::RegisterHost, entry.name.toUtf8() + '\n' + entry.address.toUtf8() + '\n'
                                      + QByteArray::number(entry.platform) + '\n');
}
