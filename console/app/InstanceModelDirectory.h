#pragma once

#include "InstanceDirectory.h"

class instancesBaseModel;

// The console's instance directory over its instances model and the hosts
// model that model keeps.
class InstanceModelDirectory : public InstanceDirectory
{
public:
    explicit InstanceModelDirectory(instancesBaseModel *model);

    QList<RClientLib::RNode *> instances() const override;
    RClientLib::RNode *instanceById(int nodeId) const override;
    RClientLib::RNode *instanceByName(const QString &name) const override;
    bool hostInstances(const QString &ip, QList<RClientLib::RNode *> &out) const override;
    int nodeIdAt(const QModelIndex &sourceIndex) const override;
    void instanceChanged(RClientLib::RNode *instance) override;
    void hostChanged(const QString &ip) override;

private:
    instancesBaseModel *m_model;
};
