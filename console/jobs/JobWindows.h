#pragma once

#include <QString>

#include <functional>

class QWidget;
class chunk;
class job;

// What a job needs of its chunks window. The queue view's window implements
// it; the job creates the window through the factory the console installs
// (job::setWindowFactories) and destroys it with itself.
class JobChunksWindow
{
public:
    virtual ~JobChunksWindow() = default;

    virtual QWidget *chunksWidget() = 0;
    virtual void setChunksTitle(const QString &title) = 0;
    virtual void clearTree() = 0;
    // Refreshes the row of a chunk the window shows; other chunks are ignored.
    virtual void updateChunk(chunk *updated) = 0;
};

// Window makers installed once by the console: each makes the window of one
// job with the console's main window as parent. Without them a job opens no
// window.
struct JobWindowFactories
{
    std::function<JobChunksWindow *(job *)> chunksView;
    std::function<QWidget *(job *)> framesCheck;
};
