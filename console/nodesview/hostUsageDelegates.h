#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QStyledItemDelegate>

// Colours of the usage bars: green (0) to yellow (50) to red (100) for use,
// yellow (0) to green (50) and on to red (100) for disks; shiftColor
// lightens or darkens every channel by the same amount.
namespace nodeBarColors {
QColor usageRampColor(float value);
QColor disksRampColor(float value);
QColor shiftColor(const QColor &color, int amount);
} // namespace nodeBarColors

// The usage columns of a nodes view painted as bars and boxes rather than
// text. Each reads the cell's display text and the node behind the row;
// offline nodes and nodes without rights get outlines only.
class hostUsageDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The cell's normal background, selection and focus, without its text.
    void drawPlainCell(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index) const;
};

class hostProgressDelegate : public hostUsageDelegate
{
    Q_OBJECT
public:
    explicit hostProgressDelegate(QObject *parent = nullptr);
    // 0 bar only, 1 percentage only, 2 both.
    void setViewMode(int mode) { m_mode = mode; }
    int viewMode() const { return m_mode; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QLinearGradient m_brush;
    int m_mode = 0;
};

class hostRamUsageDelegate : public hostUsageDelegate
{
    Q_OBJECT
public:
    using hostUsageDelegate::hostUsageDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class hostCpuUsageDelegate : public hostUsageDelegate
{
    Q_OBJECT
public:
    using hostUsageDelegate::hostUsageDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class hostDisksUsageDelegate : public hostUsageDelegate
{
    Q_OBJECT
public:
    using hostUsageDelegate::hostUsageDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// The affinity mask as one box per logical thread, usable ones in green.
class hostAffinityMaskDelegate : public hostUsageDelegate
{
    Q_OBJECT
public:
    explicit hostAffinityMaskDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QLinearGradient m_onBrush;
    QLinearGradient m_offBrush;
};
