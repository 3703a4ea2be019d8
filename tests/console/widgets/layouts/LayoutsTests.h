#pragma once

#include <QList>
#include <QObject>

// Every test class of the binary, parented to `parent`, in run order.
QList<QObject *> createLayoutsTests(QObject *parent);

QObject *createXmlReadingTest(QObject *parent);
QObject *createHeaderColumnsTest(QObject *parent);
QObject *createFlowLayoutTest(QObject *parent);
QObject *createFilterBarLayoutTest(QObject *parent);
QObject *createWorkspacesTest(QObject *parent);
QObject *createHeaderManagerTest(QObject *parent);
QObject *createActivityWidgetsTest(QObject *parent);

// The path of a fixture under data/.
QString layoutsTestData(const QString &name);
