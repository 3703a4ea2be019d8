#pragma once

struct QueueContext;

// Installs the makers of a job's chunks window and frames check window,
// made with the context's window parent. The console installs them once, at
// set-up, with the context it hands its queue views; the views install
// nothing, so opening one never changes whose windows a job opens.
void installQueueWindows(const QueueContext &context);
