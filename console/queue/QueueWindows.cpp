#include "QueueWindows.h"

#include "chunksView.h"
#include "framesCheckWindow.h"

#include <Console.h>
#include <jobs/job.h>

void installQueueWindows()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    JobWindowFactories factories;
    factories.chunksView = [](job *item) -> JobChunksWindow * {
        return new chunksView(item, g_console);
    };
    factories.framesCheck = [](job *item) -> QWidget * {
        return new framesCheckWindow(item, g_console);
    };
    job::setWindowFactories(factories);
}
