#pragma once

#include "NodesSession.h"

#include <QSkinnedDialog.h>

#include <QList>
#include <QSize>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class NodePrompts;

struct hostRegistration
{
    QString name;
    QString address;
    int platform = 1;
};

// Register one machine by address, or a range of consecutive IPv4
// addresses; there is no network browsing here, so addresses are typed.
class registerHostsDialog : public QSkinnedDialog
{
    Q_OBJECT

public:
    static constexpr int MaxHostsPerRegistration = 255;
    static constexpr QSize FormSize{468, 468};

    explicit registerHostsDialog(QWidget *parent = nullptr);

    void setPrompts(NodePrompts *prompts) { m_prompts = prompts; }
    QList<hostRegistration> getHosts() const;
    // One 876 per machine: name, address and platform lines.
    static void sendRegistrations(NodesSession *session, const QList<hostRegistration> &hosts);

    QCheckBox *singleHost, *ipSequence;
    QLineEdit *ipAddress, *fromIp, *toIp;
    QComboBox *platform, *sequencePlatform;

private slots:
    void preAccept();
    void changeMode();

private:
    void refuse(const QString &text);

    QGroupBox *m_singleGroup, *m_sequenceGroup;
    NodePrompts *m_prompts = nullptr;
    int m_mode = -1;
};
