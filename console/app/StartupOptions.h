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
};
