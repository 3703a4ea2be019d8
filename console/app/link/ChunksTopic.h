#pragma once

#include "LinkTopic.h"

struct DispatcherMessage;

// The chunks and the chunk history of one job, downloaded for its chunks
// window, and the live chunk messages of that window.
class ChunksTopic : public LinkTopic
{
public:
    ChunksTopic(DispatcherLink &link, Console &console);

private:
    void handleChunks(const DispatcherMessage &message);
    void handleHistory(const DispatcherMessage &message);
};
