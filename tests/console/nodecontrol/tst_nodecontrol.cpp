/*
 * Declares the node settings record and host socket suite runners and passes both to the shared
 * multi-suite test main.
 */
#include "TestMain.h"

int runNodeSettingsRecordTests(int argc, char **argv);
int runHostSocketTests(int argc, char **argv);

ROVANE_TEST_MAIN_MULTI(runNodeSettingsRecordTests, runHostSocketTests)
