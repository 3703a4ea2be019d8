#pragma once

#include <jobs/JobWindows.h>

#include <functional>

struct QueueContext;

// The makers of a job's chunks window and frames check window, each made
// with the context `context` answers when the window opens, over its window
// parent. A console makes them once and hands them to its own views, link
// and scripts, so a job never opens its windows with another console's
// context.
JobWindowFactories queueWindows(std::function<QueueContext()> context);
