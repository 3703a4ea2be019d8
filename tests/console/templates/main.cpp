/*
 * Declares the entry function of each console template test suite, each defined in its own test
 * file, and hands all six to ROVANE_TEST_MAIN_MULTI to build one test program.
 */
#include "TestMain.h"

int runCodeEditorTests(int argc, char **argv);
int runPythonConsoleTests(int argc, char **argv);
int runScriptsTests(int argc, char **argv);
int runTemplatesModelTests(int argc, char **argv);
int runTemplatesEditorTests(int argc, char **argv);
int runTemplatePushTests(int argc, char **argv);

ROVANE_TEST_MAIN_MULTI(runCodeEditorTests, runPythonConsoleTests, runScriptsTests, runTemplatesModelTests,
                       runTemplatesEditorTests, runTemplatePushTests)
