#include "QueueWindows.h"

#include "QueueContext.h"
#include "chunksView.h"
#include "framesCheckWindow.h"

#include <jobs/job.h>

void installQueueWindows(const QueueContext &context)
{
    JobWindowFactories factories;
    factories.chunksView = [context](job *item) -> JobChunksWindow * {
        return new chunksView(item, context, context.windowParent);
    };
    factories.framesCheck = [context](job *item) -> QWidget * {
        return new framesCheckWindow(item, context.session, context.windowParent);
    };
    job::setWindowFactories(factories);
}
