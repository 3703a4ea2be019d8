// One start of a program that keeps one instance per user, as the console
// and the warden start: it hands its message to the running instance, or
// listens after a pause (the console loads its fonts, splash and style
// there). It goes once it reads a line on its standard input, so that the
// test lets several starts go at one moment. It writes "handed over",
// "alone" or "listening" on its standard output; a listener then writes
// "received <message>" for each message and ends when its input closes.
// TIMEOUT_MS, when given, replaces the hand-over's 5000 ms; "hold" keeps a
// listener busy, its event loop not running, until it reads another line.
//
// singlestart KEY MESSAGE PAUSE_MS [TIMEOUT_MS [hold]]
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace {
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4 || arguments.size() > 6)
        return 2;
    const int timeoutMs = arguments.size() > 4 ? arguments.at(4).toInt() : 5000;
    const bool hold = arguments.size() > 5 && arguments.at(5) == QLatin1String("hold");
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;

    SingleInstance single(arguments.at(1));
    if (single.sendMessage(arguments.at(2), timeoutMs)) {
        say(QStringLiteral("handed over"));
        return 0;
    }
    QThread::msleep(arguments.at(3).toULong());
    if (!single.listen()) {
        say(QStringLiteral("alone"));
        return 0;
    }
    say(QStringLiteral("listening"));
    if (hold && !std::fgets(go, sizeof go, stdin))
        return 2;
    QObject::connect(&single, &SingleInstance::messageReceived, &application,
                     [](const QString &message) { say(QStringLiteral("received ") + message); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&]() {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            application.quit();
    });
    return application.exec();
}
