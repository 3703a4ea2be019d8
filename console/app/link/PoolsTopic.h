#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

#include <memory>

class adminSession;
class poolsUpload;
struct DispatcherMessage;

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
    // A new connection: an upload of the one before is dropped.
    void cancelUpload();
    void linkEnded();

private:
    void handle(const DispatcherMessage &message);

    std::unique_ptr<adminSession> m_session;
    std::unique_ptr<poolsUpload> m_upload;
};
