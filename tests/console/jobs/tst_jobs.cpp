#include "JobsTestSupport.h"

#include <TestProfile.h>

#include <QApplication>

int main(int argc, char **argv)
{
    TestProfile profile;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failures = 0;
    failures += runJobObjectsTests(argc, argv);
    failures += runJobsModelTests(argc, argv);
    failures += runJobsProxyTests(argc, argv);
    failures += runJobFilesTests(argc, argv);
    return failures;
}
