/*
 * Copies one host's CPU and RAM usage texts, as UTF-8, onto each of its instances and notifies for
 * each instance, then for the host. An unknown address changes nothing.
 */
#include "InstanceDirectory.h"

#include <rclientlib/RNode.h>

void InstanceDirectory::applyUsage(const QString &ip, const QString &cpuUsage,
                                   const QString &ramUsage)
{
    QList<RClientLib::RNode *> members;
    if (!hostInstances(ip, members))
        return;
    const QByteArray cpu = cpuUsage.toUtf8();
    const QByteArray ram = ramUsage.toUtf8();
    for (RClientLib::RNode *instance : members) {
        instance->setRamUsage(ram);
        instance->setCpuUsage(cpu);
        instanceChanged(instance);
    }
    hostChanged(ip);
}
