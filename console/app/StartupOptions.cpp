#include "StartupOptions.h"

#include <QtGlobal>

#include <cstring>

extern char **environ;

const char *const StartupOptions::PasswordVariable = "ROVANE_CONSOLE_PASSWORD";

namespace {
// The variable's value, its bytes cleared where the environment holds them
// and the variable unset: only the caller's copy is left. An entry the
// process was started with lies in the block the kernel laid out at start,
// which /proc/PID/environ shows for the process's whole life: unsetting only
// drops the entry's pointer from environ, so its bytes are cleared in place.
QString takeVariable(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    const QByteArray prefix = QByteArray(name) + '=';
    for (char **entry = environ; entry && *entry; ++entry) {
        const size_t length = std::strlen(*entry);
        if (length >= size_t(prefix.size())
            && std::memcmp(*entry, prefix.constData(), size_t(prefix.size())) == 0)
            std::memset(*entry + prefix.size(), 0, length - size_t(prefix.size()));
    }
    qunsetenv(name);
    return value;
}
} // namespace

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
    // Unset alone, it would stay readable in /proc/PID/environ by the user's
    // other programs as long as the console runs.
    const QString password = takeVariable(PasswordVariable);
    if (!arguments.contains(QStringLiteral("-pass")))
        arguments << QStringLiteral("-pass") << password;
    return arguments;
}
