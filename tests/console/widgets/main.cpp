#include "WidgetTests.h"

#include <QApplication>
#include <QTest>
#include <TestProfile.h>

int main(int argc, char **argv)
{
    TestProfile profile;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QCoreApplication::setOrganizationName(QStringLiteral("Rovane"));
    QCoreApplication::setApplicationName(QStringLiteral("ConsoleWidgetsTest"));

    int failures = 0;
    {
        SkinnedDialogTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        MessageBoxTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        InputDialogTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        SkinnedDockTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        SmallDialogsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        SkinsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
