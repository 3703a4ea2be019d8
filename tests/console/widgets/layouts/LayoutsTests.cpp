#include "LayoutsTests.h"

QList<QObject *> createLayoutsTests(QObject *parent)
{
    return {createXmlReadingTest(parent), createHeaderColumnsTest(parent), createFlowLayoutTest(parent),
            createWorkspacesTest(parent), createActivityWidgetsTest(parent),
            createHeaderManagerTest(parent)};
}

QString layoutsTestData(const QString &name)
{
    return QStringLiteral(LAYOUTS_TEST_DATA "/") + name;
}
