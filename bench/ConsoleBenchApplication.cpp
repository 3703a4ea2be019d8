/*
 * Members are built in declaration order: the profile first, then the platform variable, then the
 * application.
 */
#include "ConsoleBenchApplication.h"

ConsoleBenchApplication::OffscreenUnlessChosen::OffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

ConsoleBenchApplication::ConsoleBenchApplication(int &argc, char **argv) : m_app(argc, argv)
{
    m_app.setAttribute(Qt::AA_Use96Dpi, true);
}
