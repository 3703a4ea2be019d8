#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

#include <QList>

struct DispatcherMessage;

namespace RClientLib {
class RPool;
}

// The farm's pools: their download, the upload of the edited set and the
// notice that another session changed them.
class PoolsTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(PoolsTopic)

public:
    PoolsTopic(DispatcherLink &link, Console &console);
    ~PoolsTopic() override;

    // Sends the pools the console shows, one record per acknowledgement.
    void uploadPools();
    void clearPoolsUpload();
    void resetUpload() { m_uploadIndex = 0; }
    void linkEnded();

private:
    void handle(const DispatcherMessage &message);

    QList<RClientLib::RPool *> m_upload;
    int m_uploadIndex = 0;
};
