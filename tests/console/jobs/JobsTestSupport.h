#pragma once

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QString>

// QScopedPointer cleanup for reference-counted jobs.
struct ReleaseJob
{
    static void cleanup(job *item)
    {
        if (item)
            item->Release();
    }
};

// A job record for the tests; the caller owns the one reference.
job *makeJob(int id, int parentId, int type = 0,
             int status = RClientLib::JobStatus::OnQueue);

// Checks every invariant of the model's tree against a recount from
// scratch: rows, parent links, parent ids, the id look-up, status sets and
// folder aggregates. Returns an empty text when all hold.
QString checkModel(const jobsBaseModel &model);

// Test entry points, one per test class.
int runJobObjectsTests(int argc, char **argv);
int runJobsModelTests(int argc, char **argv);
int runJobsProxyTests(int argc, char **argv);
int runJobFilesTests(int argc, char **argv);
