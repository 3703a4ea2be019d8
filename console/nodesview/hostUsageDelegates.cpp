#include "hostUsageDelegates.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/nodeUsage.h>

#include <QAbstractProxyModel>
#include <QPainter>
#include <QtMath>

namespace {

QModelIndex usageSourceIndex(QModelIndex index)
{
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        index = proxy->mapToSource(index);
    return index;
}

QList<const instance *> usageRowInstances(const QModelIndex &index)
{
    const QModelIndex source = usageSourceIndex(index);
    QList<const instance *> nodes;
    if (const host *machine = hostsBaseModel::hostAt(source)) {
        for (const instance *node : machine->instances())
            nodes.append(node);
    } else if (const instance *node = instancesBaseModel::instanceAt(source)) {
        nodes.append(node);
    }
    return nodes;
}

} // namespace

double hostUsageBarDelegate::rowPercent(const QModelIndex &index) const
{
    const QList<const instance *> nodes = usageRowInstances(index);
    double sum = 0;
    int counted = 0;
    for (const instance *node : nodes) {
        const double value = percentOf(node);
        if (value < 0)
            continue;
        sum += value;
        ++counted;
    }
    return counted ? qBound(0.0, sum / counted, 100.0) : -1;
}

QColor hostUsageBarDelegate::barColor(double percent) const
{
    if (percent >= 90)
        return QColor(200, 60, 50);
    if (percent >= 70)
        return QColor(220, 160, 40);
    return QColor(70, 160, 80);
}

void hostUsageBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index);

    const double percent = rowPercent(index);
    if (percent < 0)
        return;
    const QRect frame = option.rect.adjusted(2, 3, -2, -3);
    if (frame.width() <= 2 || frame.height() <= 2)
        return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(option.palette.color(QPalette::Base));
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    QRect bar = frame.adjusted(1, 1, -1, -1);
    bar.setWidth(qRound(bar.width() * percent / 100.0));
    painter->fillRect(bar, barColor(percent));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(frame, Qt::AlignCenter, QString::number(qRound(percent)) + QLatin1Char('%'));
    painter->restore();
}

double hostCpuUsageDelegate::percentOf(const instance *node) const
{
    if (node->getCpuUsage().isEmpty())
        return -1;
    return nodeUsage::averageCpu(node->getCpuUsage());
}

double hostRamUsageDelegate::percentOf(const instance *node) const
{
    if (node->getRamUsage().isEmpty())
        return -1;
    double ram = 0, swap = 0;
    nodeUsage::ramPercents(node->getRamUsage(), ram, swap);
    return ram;
}

double hostProgressDelegate::percentOf(const instance *node) const
{
    if (!node->isBusy())
        return -1;
    return node->getCurrentJobTotalProgress();
}

QColor hostProgressDelegate::barColor(double) const
{
    return QColor(70, 120, 190);
}

double hostDisksUsageDelegate::percentOf(const instance *node) const
{
    if (node->getPhysicalDisks().isEmpty())
        return -1;
    return node->getAverageDisksUsage();
}

void hostAffinityMaskDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index);

    const QList<const instance *> nodes = usageRowInstances(index);
    if (nodes.size() != 1)
        return;
    // A mask holds 64 threads at most: no shift of 64 or more.
    const int threads = qMin(nodeUsage::boundedThreads(nodes.first()->getLogicalThreadsCount()), 64);
    if (threads <= 0)
        return;
    const quint64 mask = nodes.first()->getProcsAffinityMask();
    const QRect frame = option.rect.adjusted(2, 4, -2, -4);
    const double cell = double(frame.width()) / threads;
    if (cell < 1 || frame.height() <= 0)
        return;
    painter->save();
    for (int i = 0; i < threads; ++i) {
        const QRectF box(frame.left() + i * cell, frame.top(), qMax(1.0, cell - 1), frame.height());
        const bool used = mask == 0 || (mask >> i) & 1ULL;
        painter->fillRect(box, used ? QColor(70, 120, 190) : option.palette.color(QPalette::Mid));
    }
    painter->restore();
}
