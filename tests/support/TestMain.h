#pragma once

#include "TestProfile.h"

#include <QApplication>
#include <QList>
#include <QTest>

#include <initializer_list>

// Runs one test class in an executable that holds several.
template <typename TestClass> int runTestClass(int argc, char **argv)
{
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

// Runs test objects made elsewhere, in order; returns their failures summed.
int runTestObjects(const QList<QObject *> &tests, int argc, char **argv);

using TestRunner = int (*)(int argc, char **argv);

// Runs every runner in order and gives the exit status: the failures summed,
// held below 128 so a large count cannot wrap round to success.
int runTestRunners(std::initializer_list<TestRunner> runners, int argc, char **argv);

// A test main for an executable with several test classes: like
// ROVANE_TEST_MAIN (isolated profile, offscreen) plus the organization name a
// default QSettings needs to write; then every runner in turn,
// e.g. ROVANE_TEST_MAIN_MULTI(runTestClass<FirstTest>, runSecondTests).
#define ROVANE_TEST_MAIN_MULTI(...)                                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestProfile profile;                                                                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        if (qEnvironmentVariableIsEmpty("ROVANE_DPI"))                                             \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                               \
        QCoreApplication::setOrganizationName(QStringLiteral("RovaneTests"));                      \
        return runTestRunners({__VA_ARGS__}, argc, argv);                                          \
    }
