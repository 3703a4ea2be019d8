#pragma once

struct QueueContext;

// Installs the makers of a job's chunks window and frames check window,
// made with the context's window parent. Every queue view installs its own
// context; the console hands the same one to all of them.
void installQueueWindows(const QueueContext &context);
