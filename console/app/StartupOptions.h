#pragma once

#include <QString>
#include <QStringList>

// The options read at start-up; -connect and its companions are read later
// by the console itself.
struct StartupOptions
{
    QString templatesDir;
    bool noResources = false;
    bool allowMultipleInstances = false;

    // Every argument, the program path included, is examined.
    static StartupOptions parse(const QStringList &arguments);
    // The text handed to a running console: each argument followed by a blank.
    static QString messageText(const QStringList &arguments);

    // The variable that may hold the password of -connect, so that it shows
    // on no command line (where every user of the machine can read it).
    static const char *const PasswordVariable;
    // The command line with the password of PasswordVariable added as
    // -pass, unless -pass is given. The variable is removed at once, so that
    // neither Python nor any program the console starts inherits it, and its
    // value is cleared from the environment block of the process's start.
    static QStringList withPasswordFromEnvironment(QStringList arguments);
};
