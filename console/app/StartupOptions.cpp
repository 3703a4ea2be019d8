#include "StartupOptions.h"

#include <QtGlobal>

const char *const StartupOptions::PasswordVariable = "ROVANE_CONSOLE_PASSWORD";

StartupOptions StartupOptions::parse(const QStringList &arguments)
{
    StartupOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-templatesdir")) {
            // The folder is looked at as an option too, so no skipping.
            if (i + 1 < arguments.size())
                options.templatesDir = arguments.at(i + 1);
        } else if (argument == QLatin1String("-noresources")) {
            options.noResources = true;
        } else if (argument == QLatin1String("-allowmultipleinstances")) {
            options.allowMultipleInstances = true;
        }
    }
    return options;
}

QString StartupOptions::messageText(const QStringList &arguments)
{
    QString text;
    for (const QString &argument : arguments)
        text += argument + QLatin1Char(' ');
    return text;
}

QStringList StartupOptions::withPasswordFromEnvironment(QStringList arguments)
{
    if (!qEnvironmentVariableIsSet(PasswordVariable))
        return arguments;
    const QString password = qEnvironmentVariable(PasswordVariable);
    qunsetenv(PasswordVariable);
    if (!arguments.contains(QStringLiteral("-pass")))
        arguments << QStringLiteral("-pass") << password;
    return arguments;
}
