#pragma once

#include <QStyledItemDelegate>

class instance;

// Usage columns drawn as bars: the figure of an instance row, or the
// average of its instances for a host row.
class hostUsageBarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Percent of the row (0..100), or a negative value for none.
    double rowPercent(const QModelIndex &index) const;

protected:
    virtual double percentOf(const instance *node) const = 0;
    virtual QColor barColor(double percent) const;
};

class hostCpuUsageDelegate : public hostUsageBarDelegate
{
    Q_OBJECT
public:
    using hostUsageBarDelegate::hostUsageBarDelegate;
protected:
    double percentOf(const instance *node) const override;
};

class hostRamUsageDelegate : public hostUsageBarDelegate
{
    Q_OBJECT
public:
    using hostUsageBarDelegate::hostUsageBarDelegate;
protected:
    double percentOf(const instance *node) const override;
};

class hostProgressDelegate : public hostUsageBarDelegate
{
    Q_OBJECT
public:
    using hostUsageBarDelegate::hostUsageBarDelegate;
protected:
    double percentOf(const instance *node) const override;
    QColor barColor(double percent) const override;
};

class hostDisksUsageDelegate : public hostUsageBarDelegate
{
    Q_OBJECT
public:
    using hostUsageBarDelegate::hostUsageBarDelegate;
protected:
    double percentOf(const instance *node) const override;
};

// The affinity mask as one cell per logical thread, used ones filled.
class hostAffinityMaskDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
