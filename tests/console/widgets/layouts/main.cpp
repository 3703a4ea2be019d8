/*
 * Runs every layouts test, then deletes them all through their shared stack parent.
 */
#include "LayoutsTests.h"

#include <TestMain.h>

namespace {
int runLayoutsTests(int argc, char **argv)
{
    QObject owner;
    return runTestObjects(createLayoutsTests(&owner), argc, argv);
}
} // namespace

ROVANE_TEST_MAIN_MULTI(runLayoutsTests)
