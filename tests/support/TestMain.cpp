/*
 * Runs several test objects or runner functions in turn in one process and adds up the failure
 * counts that QTest::qExec returns.
 */
#include "TestMain.h"

#include <algorithm>

int runTestObjects(const QList<QObject *> &tests, int argc, char **argv)
{
    int failures = 0;
    for (QObject *test : tests)
        failures += QTest::qExec(test, argc, argv);
    return failures;
}

int runTestRunners(std::initializer_list<TestRunner> runners, int argc, char **argv)
{
    int failures = 0;
    for (TestRunner run : runners)
        failures += run(argc, argv);
    // For example, 130 failures give 127.
    return std::min(failures, 127);
}
