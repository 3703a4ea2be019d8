#pragma once

#include <rclientlib/RFarmConstants.h>

#include <QString>
#include <QTreeWidget>
#include <QVector>

// The rights an account may hold, one 64-bit mask per account; the bits
// and the rows are the farm's (RFarmConstants.h).
namespace rights {
using RClientLib::Rights::AllRights;
using RClientLib::Rights::ChangeDispatcherStatus;
using RClientLib::Rights::ChangeNodeConfiguration;
using RClientLib::Rights::ConfigureAccounts;
using RClientLib::Rights::ConfigureDispatcher;
using RClientLib::Rights::ConfigurePools;
// What a new user starts with.
constexpr unsigned long long NewUserDefault = [] {
    using namespace RClientLib::Rights;
    return ManageOwnJobs | DeleteOwnJobs | ArchiveOwnJobs | SendJobs | ChangeOwnPassword
           | LoginOverTcp | LoginOnWebServer | ReceiveNodes | ReceiveNodesUpdates | ReceiveJobs
           | ReceiveOwnJobsUpdates | ReceiveOthersJobsUpdates | ReceiveOwnChunks
           | ReceiveOthersChunks | ReceiveOwnChunksUpdates | ReceiveOthersChunksUpdates
           | ReceiveLogs | ReceiveLogsUpdates;
}();

using row = RClientLib::Rights::Row;

// The rows of the rights tree, top to bottom.
const QVector<row> &table();
// Every bit that some row shows.
unsigned long long shownBits();
// The row that stands for bits 16 and 17 together.
constexpr int DispatcherStatusRow = 24;
} // namespace rights

class userRightItem : public QTreeWidgetItem
{
public:
    userRightItem(QTreeWidget *tree, const QString &label);
};

// The rights tree of the details dialog: one row per right, a check column
// per mask (1 Allow, 2 Deny). Bits that no row shows are kept as loaded, and
// the paired "Change Dispatcher status" row only writes bits 16 and 17 when
// the user toggled it (it shows partly checked when one of them is set).
class rightsTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit rightsTree(int maskColumns, QWidget *parent = nullptr);

    void setRightsChecks(unsigned long long mask, int column);
    unsigned long long collectRights(int column) const;

private:
    unsigned long long m_loaded[3] = {0, 0, 0};
    Qt::CheckState m_pairLoaded[3] = {Qt::Unchecked, Qt::Unchecked, Qt::Unchecked};
};
