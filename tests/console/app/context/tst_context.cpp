/*
 * Sets the engine's Python path once for all TestContext tests, failing them with its error text
 * if that fails.
 */
#include "tst_context.h"

#include "TestProfile.h"

#include <rtemplate/RManager.h>

#include <QApplication>
#include <QtTest>

void TestContext::initTestCase()
{
    QVERIFY2(RTemplateEngine::RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RTemplateEngine::RManager::initializationError()));
}

ROVANE_TEST_MAIN(TestContext)
