/*
 * Builds RNode records for the node model tests from a NodeSpec of defaults. node() sets id,
 * address, status and a name, nodeRecord() copies each spec field into an RNode, and nodeFields()
 * splits the marshalled node into its lines.
 */
#pragma once

#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RNode.h>

#include <QByteArray>
#include <QList>

// Node records as the dispatcher sends them, for the node model tests.
struct NodeSpec
{
    int id = 1;
    QByteArray name = "node";
    QByteArray ip = "10.0.0.1";
    int status = RClientLib::NodeStatus::Idle;
    int platform = 1;
    QByteArray cpu;
    QByteArray ram;
    int threads = 0;
    quint64 affinity = 0;
    qint64 startTime = 0;
    QList<QPair<quint64, quint64>> drives; // total, free
};

inline RClientLib::RNode nodeRecord(const NodeSpec &spec)
{
    RClientLib::RNode node;
    node.setNodeId(spec.id);
    node.setInstanceName(spec.name);
    // The host name is the instance name plus "-host", for example "node3-host".
    node.setHostName(spec.name + "-host");
    node.setHostIP(spec.ip);
    node.setStatus(spec.status);
    node.setHostPlatform(spec.platform);
    node.setCpuUsage(spec.cpu);
    node.setRamUsage(spec.ram);
    node.setLogicalThreadsCount(spec.threads);
    node.setProcsAffinityMask(spec.affinity);
    node.setProcessStartTime(spec.startTime);
    QVector<RClientLib::RDrive> drives;
    // Each drive carries only its total and free sizes.
    for (const auto &d : spec.drives) {
        RClientLib::RDrive drive;
        drive.setMountPointTotalSize(d.first);
        drive.setMountPointFreeSpace(d.second);
        drives.append(drive);
    }
    node.setPhysicalDisks(drives);
    return node;
}

// The payload lines of a node message.
inline QList<QByteArray> nodeFields(const NodeSpec &spec)
{
    return nodeRecord(spec).Marshall().split('\n');
}

inline NodeSpec node(int id, const QByteArray &ip, int status = RClientLib::NodeStatus::Idle,
                     const QByteArray &name = {})
{
    NodeSpec spec;
    spec.id = id;
    spec.ip = ip;
    spec.status = status;
    // An empty name becomes "node" plus the id. For example, id 7 gives "node7" and, through
    // nodeRecord, host "node7-host".
    spec.name = name.isEmpty() ? "node" + QByteArray::number(id) : name;
    return spec;
}
