#include "WardenStartup.h"

#include <QApplication>

// Builds the application and returns whatever the warden's start-up returns.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return WardenStartup::run(app);
}
