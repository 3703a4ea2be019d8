/*
 * Builds a dialog that shows one node's reported details as captioned rows in group boxes, plus a
 * table of its disks. addRow registers each value label under its object name in m_values. fill
 * then sets the labels by those names, and value reads them back. The node is read once, while the
 * dialog is built. With a null node every value label keeps its placeholder "x" and the disks
 * table stays empty.
 */
#include "InstanceDetails.h"

#include <rclientlib/RDrive.h>
#include <rclientlib/RNode.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One decimal of a share; a total of 0 has no share and reads 0.
QString detailsPercent(quint64 part, quint64 total)
{
    // A zero total gives 0.0% instead of a division by zero. For example, 1 of 3 gives 33.3%.
    if (total == 0)
        return QStringLiteral("0.0%");
    const float share = float(part) * 100.0f / float(total);
    return QString::number(double(share), 'f', 1) + QLatin1Char('%');
}

// Gibibytes up to the next tenth.
QString detailsGigabytes(quint64 bytes)
{
    // Bytes divided by 2^30 are rounded up to a tenth, so 3 GiB plus one byte gives ceil(30.000…)
    // / 10 = 3.1 GB. The 'g' format drops trailing zeros, so 8 GiB reads "8 GB".
    const double tenths = std::ceil(double(bytes) / 1073741824.0 * 10.0) / 10.0;
    return QStringLiteral("%1 GB").arg(QString::number(tenths, 'g', 6));
}

} // namespace

InstanceDetails::InstanceDetails(const RClientLib::RNode *node, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("InstanceDetails"));
    innerDialog->setWindowModality(Qt::ApplicationModal);
    innerDialog->resize(353, 487);
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    // Each group gets a grid layout, which addRow reaches through the box's layout().
    auto group = [this, layout](const QString &title) {
        auto *box = new QGroupBox(title, innerDialog);
        auto *grid = new QGridLayout(box);
        grid->setSpacing(6);
        grid->setContentsMargins(11, 11, 11, 11);
        layout->addWidget(box);
        return box;
    };
    QGroupBox *system = group(tr("System and network"));
    addRow(system, 0, tr("Instance name:"), "instanceName");
    addRow(system, 1, tr("Host name:"), "hostName");
    addRow(system, 2, tr("Operative system version:"), "osVersion")->setWordWrap(true);
    QGroupBox *processors = group(tr("Processors and threads"));
    addRow(processors, 0, tr("Physical processors:"), "physicalProcs");
    addRow(processors, 1, tr("Physical cores per processor:"), "physicalCores");
    addRow(processors, 2, tr("Processor type:"), "procType");
    addRow(processors, 3, tr("Processor speed:"), "procSpeed");
    addRow(processors, 4, tr("Logical processors:"), "logicalThreads");
    addRow(processors, 5, tr("Hyperthreading:"), "hasHyperthreading");
    addRow(processors, 6, tr("Instance affinity mask:"), "instanceAffinityMask");
    QGroupBox *ram = group(tr("Ram"));
    addRow(ram, 0, tr("Physical RAM amount:"), "physicalRam");
    addRow(ram, 1, tr("Allocated physical RAM amount:"), "usedPhysicalRam");
    addRow(ram, 2, tr("Swap space amount:"), "swapSpace");
    addRow(ram, 3, tr("Allocated swap space amount:"), "usedSwapSpace");

    auto *disks = new QGroupBox(tr("Disks"), innerDialog);
    auto *disksLayout = new QVBoxLayout(disks);
    m_drives = new QTreeWidget(disks);
    m_drives->setObjectName(QStringLiteral("drives"));
    m_drives->setRootIsDecorated(false);
    m_drives->setHeaderLabels({tr("Name"), tr("Mount point"), tr("Size"), tr("Free")});
    for (int column = 1; column < 4; ++column)
        m_drives->headerItem()->setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
    disksLayout->addWidget(m_drives);
    layout->addWidget(disks);

    if (node)
        fill(node);
    applySkin();
    // The header exists once skinned.
    setWindowTitle(node ? tr("Details of instance %1").arg(QString::fromUtf8(node->getInstanceName()))
                        : tr("Details of instance"));
}

QLabel *InstanceDetails::addRow(QWidget *group, int row, const QString &caption, const char *name)
{
    // The static_cast relies on the group being one made by the group lambda, whose layout is a
    // QGridLayout.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    grid->addWidget(new QLabel(caption, group), row, 0);
    // The "x" stays shown until fill replaces it.
    auto *value = new QLabel(QStringLiteral("x"), group);
    value->setObjectName(QLatin1String(name));
    grid->addWidget(value, row, 1);
    // Names must be unique, because a second label with the same name would replace the first in
    // m_values.
    m_values.insert(QLatin1String(name), value);
    return value;
}

QString InstanceDetails::value(const QString &name) const
{
    const QLabel *label = m_values.value(name);
    return label ? label->text() : QString();
}

void InstanceDetails::fill(const RClientLib::RNode *node)
{
    auto set = [this](const char *name, const QString &text) {
        // Every name used here was registered by the constructor's addRow calls, so the lookup
        // finds a label.
        m_values.value(QLatin1String(name))->setText(text);
    };
    set("instanceName", QString::fromUtf8(node->getInstanceName()));
    set("hostName", QString::fromUtf8(node->getHostName()));
    set("osVersion", QString::fromUtf8(node->getPlatformDescription()));
    set("procType", QString::fromUtf8(node->getPhysicalCoreType()));
    set("physicalProcs", QString::number(node->getPhysicalCpusCount()));
    set("physicalCores", QString::number(node->getPhysicalCoresCount()));
    set("logicalThreads", QString::number(node->getLogicalThreadsCount()));
    set("procSpeed", QStringLiteral("%1 Ghz").arg(QString::number(node->getPhysicalCoreSpeed(), 'g', 6)));
    // Hyperthreading reads No only when cores per processor times processors equals the logical
    // threads. For example, 2 × 8 with 16 threads gives No, and with 32 threads gives Yes.
    const qint64 cores = qint64(node->getPhysicalCoresCount()) * node->getPhysicalCpusCount();
    set("hasHyperthreading", cores == node->getLogicalThreadsCount() ? tr("No") : tr("Yes"));
    set("instanceAffinityMask", QStringLiteral("0x00"));

    // The RAM text is read as space-separated byte counts: physical total, physical used, swap
    // total and swap used. With fewer than four fields, all four rows read "0". For example,
    // "8589934592 4294967296 0 0" gives 8 GB, 50.0%, 0 GB and 0.0%.
    const QStringList parts = QString::fromUtf8(node->getRamUsage()).split(QLatin1Char(' '));
    if (parts.size() < 4) {
        for (const char *name : {"physicalRam", "usedPhysicalRam", "swapSpace", "usedSwapSpace"})
            set(name, QStringLiteral("0"));
    } else {
        quint64 v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = parts.at(i).toULongLong();
        set("physicalRam", detailsGigabytes(v[0]));
        set("usedPhysicalRam", detailsPercent(v[1], v[0]));
        set("swapSpace", detailsGigabytes(v[2]));
        set("usedSwapSpace", detailsPercent(v[3], v[2]));
    }

    // There is one table row per disk, and its Free column is the free share of the mount point's
    // total size.
    for (const RClientLib::RDrive &drive : node->getPhysicalDisks()) {
        auto *row = new QTreeWidgetItem(m_drives);
        row->setText(0, QString::fromLatin1(drive.getName()));
        row->setText(1, QString::fromLatin1(drive.getMountPoint()));
        row->setText(2, QStringLiteral("%1 GB").arg(
                            QString::number(double(drive.getMountPointTotalSize()) / 1000000.0, 'g', 6)));
        row->setText(3, detailsPercent(drive.getMountPointFreeSpace(), drive.getMountPointTotalSize()));
    }
}
