#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

struct DispatcherMessage;

// The farm's render nodes: the hosts download of the connection steps and
// of a resynchronisation, and the live instance changes.
class NodesTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(NodesTopic)

public:
    NodesTopic(DispatcherLink &link, Console &console);

    void linkEnded();

private:
    void handleDownload(const DispatcherMessage &message);
    void handleLiveChange(const DispatcherMessage &message);
};
