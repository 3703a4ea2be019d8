#include "FuzzRegistry.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

namespace Fuzz {

namespace {
QMap<QString, Function> &registry()
{
    static QMap<QString, Function> functions;
    return functions;
}
} // namespace

Registration::Registration(const char *name, Function function)
{
    registry().insert(QString::fromLatin1(name), function);
}

const QMap<QString, Function> &targets()
{
    return registry();
}

void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

void prepareEnvironment()
{
    // Anything a reader might write stays out of the user's profile, and
    // the warnings bad input draws by the thousand stay quiet.
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type == QtFatalMsg)
            std::abort();
    });
}

} // namespace Fuzz
