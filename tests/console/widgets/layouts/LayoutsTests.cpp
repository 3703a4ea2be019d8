/*
 * Gathers the layouts binary's test objects and builds fixture paths under the source tree named
 * by ROVANE_SOURCE_DIR.
 */
#include "LayoutsTests.h"

QList<QObject *> createLayoutsTests(QObject *parent)
{
    return {createXmlReadingTest(parent), createHeaderColumnsTest(parent), createFlowLayoutTest(parent), createFilterBarLayoutTest(parent),
            createWorkspacesTest(parent), createActivityWidgetsTest(parent),
            createHeaderManagerTest(parent)};
}

QString layoutsTestData(const QString &name)
{
    return qEnvironmentVariable("ROVANE_SOURCE_DIR") + QStringLiteral("/tests/console/widgets/layouts/data/") + name;
}
