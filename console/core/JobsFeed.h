#pragma once

// The jobs flow of the console's data-flow filter, which a queue view's
// bar switches. The console implements it.
class JobsFeed
{
public:
    virtual ~JobsFeed() = default;

    // Sets the jobs bit of the filter and tells the dispatcher.
    virtual void changeJobsNetFilter(bool enabled) = 0;
    // Downloads the whole queue again.
    virtual void resyncJobs() = 0;
};
