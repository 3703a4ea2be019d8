/*
 * Runs the job object, model, proxy and files test suites together.
 */
#include "JobsTestSupport.h"

#include <TestMain.h>

ROVANE_TEST_MAIN_MULTI(runJobObjectsTests, runJobsModelTests, runJobsProxyTests,
                       runJobFilesTests)
