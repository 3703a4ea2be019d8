#pragma once

#include <QString>
#include <QTreeWidget>
#include <QVector>

// The rights an account may hold, one 64-bit mask per account.
namespace rights {
constexpr unsigned long long AllRights = 0x10000000ULL;
constexpr unsigned long long ChangeNodeConfiguration = 0x10000ULL;
constexpr unsigned long long ConfigureDispatcher = 0x20000ULL;
constexpr unsigned long long ChangeDispatcherStatus = 0x30000ULL;
constexpr unsigned long long ConfigureAccounts = 0x200000000000ULL;
constexpr unsigned long long ConfigurePools = 0x400000000000ULL;
// What a new user starts with.
constexpr unsigned long long NewUserDefault = 0xBFF21D00009ULL;

struct row
{
    const char *label;
    unsigned long long mask;
};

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
