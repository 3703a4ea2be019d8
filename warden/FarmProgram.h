#pragma once

#include <QString>

// The two farm programs the warden looks after, and what tells them apart.
struct FarmProgram
{
    enum Kind { Dispatcher, Farmhand };

    Kind kind;
    QString serviceName;      // "Rovane_Dispatcher_8"
    QString executableName;   // in the application folder
    QString word;             // "Dispatcher", in titles and messages
    QString configFileName;   // "dispatcher.conf"
    QString logFileName;      // in the activity logs folder
    QString defaultLogFolder; // below the application folder

    QString executablePath(const QString &applicationFolder) const
    {
        return applicationFolder + QLatin1Char('/') + executableName;
    }
    QString configPath(const QString &applicationFolder) const
    {
        return applicationFolder + QLatin1Char('/') + configFileName;
    }

    static const FarmProgram &dispatcher();
    static const FarmProgram &farmhand();
    static const FarmProgram &of(Kind kind) { return kind == Dispatcher ? dispatcher() : farmhand(); }
};
