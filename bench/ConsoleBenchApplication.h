#pragma once

#include <TestProfile.h>

#include <QApplication>

// What a benchmark of the whole console starts with: a profile of its own,
// so that no user's settings are read or written, the offscreen platform
// unless QT_QPA_PLATFORM names another, and the application, its fonts at
// 96 dpi whatever the screen says.
class ConsoleBenchApplication
{
public:
    ConsoleBenchApplication(int &argc, char **argv);

private:
    // Chooses the platform before the application is made.
    struct OffscreenUnlessChosen
    {
        OffscreenUnlessChosen();
    };

    TestProfile m_profile;
    OffscreenUnlessChosen m_platform;
    QApplication m_app;
};
