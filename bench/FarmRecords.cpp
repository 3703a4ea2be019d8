/*
 * Builds a generated farm and turns its records into marshalled, zero-terminated payloads: the job
 * list with folders first, random updates of plain jobs, and instance records repeated to any
 * count.
 */
#include "FarmRecords.h"

#include <SimFarm.h>

#include <QRandomGenerator>

#include <rclientlib/RFarmConstants.h>

namespace JobStatus = RClientLib::JobStatus;

using RClientLib::RJob;
using RClientLib::RNode;

namespace FarmRecords {

namespace {

QByteArray withZero(QByteArray text)
{
    text.append('\0');
    return text;
}

} // namespace

// The owners, templates and clock value are fixed; each job gets at most two chunks, and no logs
// are generated.
void generate(SimFarm *farm, int plainJobs, int hosts)
{
    SimFarmSettings settings;
    settings.jobs = plainJobs;
    settings.hosts = hosts;
    settings.maxChunksPerJob = 2;
    settings.logs = 0;
    settings.templateIds = QList<int>{1, 2, 3, 4};
    settings.owners = QStringList{QStringLiteral("admin"), QStringLiteral("anna"), QStringLiteral("bruno"),
                                  QStringLiteral("chloe")};
    settings.now = 1700000000;
    farm->generate(settings);
}

QVector<QByteArray> jobPayloads(const SimFarm &farm)
{
    QVector<QByteArray> folders;
    QVector<QByteArray> jobs;
    for (int id : farm.jobIds()) {
        const RJob record = farm.job(id);
        (record.getJobType() == 1 ? folders : jobs).append(withZero(record.Marshall()));
    }
    return folders + jobs;
}

QVector<QByteArray> jobUpdates(const SimFarm &farm, int count)
{
    QVector<int> plain;
    for (int id : farm.jobIds())
        if (!farm.isFolder(id))
            plain.append(id);
    // The fixed seed gives the same updates each time for a given farm and count.
    QRandomGenerator random(7);
    QVector<QByteArray> updates;
    updates.reserve(count);
    for (int i = 0; i < count; ++i) {
        RJob record = farm.job(plain.at(int(random.bounded(quint32(plain.size())))));
        // One update in seven completes its job; the rest move it on.
        const double progress = random.bounded(7) == 0 ? 100.0 : double(random.bounded(1000)) / 10.0;
        record.setProgress(progress);
        record.setStatus(progress >= 100.0 ? JobStatus::Completed : JobStatus::InProgress);
        // Completed jobs have no working nodes; others have 1 to 8.
        record.setWorkingNodes(progress >= 100.0 ? 0 : 1 + int(random.bounded(8)));
        record.setUpdateTime(1700000000 + i);
        updates.append(withZero(record.Marshall()));
    }
    return updates;
}

QVector<QByteArray> instancePayloads(const SimFarm &farm, int count)
{
    QVector<RNode> nodes;
    for (int id : farm.nodeIds())
        nodes.append(farm.node(id));
    QVector<QByteArray> records;
    // An empty farm gives no records and avoids the modulo by zero below.
    if (nodes.isEmpty())
        return records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        RNode node = nodes.at(i % nodes.size());
        node.setNodeId(i + 1);
        node.setHostName("node" + QByteArray::number(i / 2 + 1));
        node.setHostIP("10.1." + QByteArray::number((i / 2) / 250) + '.' + QByteArray::number((i / 2) % 250 + 1));
        node.setInstanceName("node" + QByteArray::number(i / 2 + 1) + '_' + QByteArray::number(i % 2 + 1));
        records.append(withZero(node.Marshall()));
    }
    return records;
}

} // namespace FarmRecords
