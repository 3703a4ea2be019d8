#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

struct DispatcherMessage;

// The farm's event log (its download and live entries), the history
// browser's pages and the live statistics.
class ReportsTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(ReportsTopic)

public:
    ReportsTopic(DispatcherLink &link, Console &console);

    void linkEnded();

private:
    void handleDownload(const DispatcherMessage &message);
    void handleLiveLog(const DispatcherMessage &message);
    void handleHistory(const DispatcherMessage &message);
};
