#include "TestProfile.h"

#include "LayoutsTests.h"

#include <QApplication>
#include <QtTest>

// Several test classes share one binary; each runs in turn with the same
// isolated profile.
int main(int argc, char **argv)
{
    TestProfile profile;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QCoreApplication::setOrganizationName(QStringLiteral("RovaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_layouts"));

    int failures = 0;
    for (QObject *test : createLayoutsTests(&app))
        failures += QTest::qExec(test, argc, argv);
    return failures == 0 ? 0 : 1;
}
