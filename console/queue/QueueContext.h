#pragma once

#include "QueueServices.h"

#include <jobs/JobWindows.h>

class DispatcherSession;
class JobsFeed;
class QWidget;
class ViewHost;
class consolePreferences;
class jobsBaseModel;

// What the queue views, their bars, delegates and windows are handed by
// whoever makes them (the console, or a test with its fakes). Every pointer
// is set and outlives the views; the jobs model may be null.
struct QueueContext
{
    DispatcherSession *session = nullptr;
    consolePreferences *preferences = nullptr;
    jobsBaseModel *jobs = nullptr;
    ViewHost *host = nullptr;
    JobsFeed *feed = nullptr;
    // The parent of the chunks and frames check windows of a job.
    QWidget *windowParent = nullptr;
    // The makers of those windows, the same for every view of a console.
    JobWindowFactories jobWindows;
    // The choosers, panels, scripts and logs of the rest of the console.
    QueueServices *services = nullptr;
};
