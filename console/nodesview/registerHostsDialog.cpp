#include "registerHostsDialog.h"

#include "NodesSession.h"

#include <QSkinnedMessageBox.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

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

registerHostsDialog::registerHostsDialog(QWidget *parent) : QSkinnedDialog(parent)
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

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    layout->addWidget(singleHost);
    layout->addWidget(m_singleGroup);
    layout->addWidget(ipSequence);
    layout->addWidget(m_sequenceGroup);
    layout->addStretch();
    layout->addWidget(buttons);
    innerDialog->resize(FormSize);

    changeMode();
    connect(buttons, &QDialogButtonBox::accepted, this, &registerHostsDialog::preAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fillRegistrationPlatforms(platform);
    fillRegistrationPlatforms(sequencePlatform);
    connect(singleHost, &QCheckBox::clicked, this, &registerHostsDialog::changeMode);
    connect(ipSequence, &QCheckBox::clicked, this, &registerHostsDialog::changeMode);
    // On the form, so that the frame's header shows it.
    innerDialog->setWindowTitle(tr("Register host(s)"));
    setResizable(false);
    applySkin();
}

void registerHostsDialog::changeMode()
{
    const int mode = singleHost->isChecked() ? 0 : 1;
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_singleGroup->setEnabled(mode == 0);
    m_sequenceGroup->setEnabled(mode == 1);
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
    } else {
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
