/*
 * Builds the two job window makers. Each maker calls the context getter when a window opens, so a
 * window gets the context current at that moment rather than the one at set-up.
 */
#include "QueueWindows.h"

#include "QueueContext.h"
#include "chunksView.h"
#include "framesCheckWindow.h"

#include <utility>

JobWindowFactories queueWindows(std::function<QueueContext()> context)
{
    JobWindowFactories factories;
    factories.chunksView = [context](job *item) -> JobChunksWindow * {
        const QueueContext now = context();
        return new chunksView(item, now, now.windowParent);
    };
    // The first maker keeps a copy of the getter, so this one can take it by move.
    factories.framesCheck = [context = std::move(context)](job *item) -> QWidget * {
        const QueueContext now = context();
        return new framesCheckWindow(item, now.session, now.jobs, now.windowParent);
    };
    return factories;
}
