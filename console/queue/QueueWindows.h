#pragma once

// Installs the makers of a job's chunks window and frames check window
// (each with the console's main window as parent). Called by every queue
// view; only the first call does anything.
void installQueueWindows();
