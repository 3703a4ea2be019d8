/*
 * One test program joining the six warden test groups listed below.
 */
#include "WardenFixture.h"

#include "TestMain.h"

ROVANE_TEST_MAIN_MULTI(runWardenConfigTests, runWardenServicesTests, runWardenLinkTests, runWardenScanTests,
                       runWardenStartupTests,
                       runBoundedOutputTests)
