#pragma once

#include <rclientlib/RDriveMap.h>
#include <rclientlib/RPriorityOverride.h>
#include <rclientlib/RTimeRule.h>
#include <rservice/SambaServiceManager.h>
#include <widgets/QSkinnedDialog.h>

#include <QDateTime>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;

// Editors of one list entry of the node settings: each gets a borrowed
// object before exec() and writes into it only when accepted.

// One checkable button per processor, 1 to 64; bit n-1 of the mask is
// processor n.
class affinityCalculatorDlg : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit affinityCalculatorDlg(QWidget *parent = nullptr);
    void setMask(quint64 mask);
    quint64 getMask() const { return m_mask; }

private slots:
    void preAccept();

private:
    quint64 m_mask = 0;
};

class editPriorityOverride : public QDialog
{
    Q_OBJECT
public:
    explicit editPriorityOverride(QWidget *parent = nullptr);
    void setOverride(RClientLib::RPriorityOverride *priorityOverride);
    void accept() override;

private slots:
    void calculateAffinity();

private:
    // Tells the user and gives the field the keyboard when it does not hold
    // a number of its range.
    bool refusesOutOfRange(QLineEdit *field, const QString &name);

    RClientLib::RPriorityOverride *m_override = nullptr;
    QLineEdit *m_instanceId;
    QLineEdit *m_priority;
    QComboBox *m_procPriority;
    QLineEdit *m_affinityMask;
};

class editTimeRule : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit editTimeRule(QWidget *parent = nullptr);
    void setRule(RClientLib::RTimeRule *rule);
    void accept() override;
    // A rule's stored instant in local time: rules keep seconds in an
    // unsigned 32-bit range, so only the low 32 bits count.
    static QDateTime instant(long long seconds);

private slots:
    void typeChanged();

private:
    RClientLib::RTimeRule *m_rule = nullptr;
    QComboBox *m_ruleType;
    QComboBox *m_startingDay;
    QComboBox *m_endingDay;
    QDateEdit *m_startingDate;
    QDateEdit *m_endingDate;
    QTimeEdit *m_startingHour;
    QTimeEdit *m_endingHour;
    QComboBox *m_clientStatus;
    QLabel *m_dayLabels[2];
    QLabel *m_dateLabels[2];
};

class AddNetworkDrive : public QSkinnedDialog
{
    Q_OBJECT
public:
    // usedLetters: the drives of the other mappings, offered no more;
    // windows: how the share picker reaches the machines it lists.
    AddNetworkDrive(const QStringList &usedLetters, const RService::WindowsLogin &windows,
                    QWidget *parent = nullptr);
    void setMap(const RClientLib::RDriveMap &map);
    RClientLib::RDriveMap map() const;
    // An edited map keeps its drive.
    void lockDrive(bool locked);

private slots:
    void preAccept();
    // "...": picks a share from the network, or leaves the path as typed.
    void selectPath();

private:
    QComboBox *m_localDrive;
    QLineEdit *m_networkPath;
    QComboBox *m_connection;
    QComboBox *m_disconnection;
    RService::WindowsLogin m_windows;
};
