/*
 * Drives the X screen through command-line tools (xwininfo, xdotool, xrandr, xprop), reading
 * numbers out of their printed text, and waits until Qt's view of the screen or a window agrees
 * with the X server's. change resizes the nested server's window on the outer display named by
 * ROVANE_SCREEN_HOST, then polls Qt's primary screen until its size and work area match.
 * clientOnScreen reads a top-level window's place from xwininfo; frameOnScreen widens it by the
 * window manager's frame extents; settled polls clientOnScreen until it repeats and equals Qt's
 * geometry.
 */
#include "ScreenSize.h"

#include "TestWaits.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace ScreenSize {

namespace {

// One limit serves both each tool run and the polling in change.
constexpr int Timeout = TestWaits::ConditionMs;

// What the program printed; false when it failed.
bool run(const QString &program, const QStringList &arguments, QString *output,
         const QByteArray &display = QByteArray())
{
    // An empty display inherits the environment, so the tool talks to the display the test itself
    // uses; output is only written when the run succeeds.
    QProcess process;
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(Timeout) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

// Reads the first "name: number" in the text, e.g. "Width: 1280" gives 1280; the name is escaped
// because names hold spaces and hyphens, negatives are allowed for windows off the screen's left
// or top, and an absent name gives 0.
int field(const QString &text, const QString &name)
{
    const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

bool canChange()
{
    // Both are needed: the outer display to reach, and the window there that holds the nested
    // screen.
    return !qEnvironmentVariableIsEmpty("ROVANE_SCREEN_HOST") && !qEnvironmentVariableIsEmpty("ROVANE_SCREEN_WINDOW");
}

QSize current()
{
    QString info;
    // A failed run leaves the text empty, so the size comes out as 0x0.
    run(QStringLiteral("xwininfo"), {QStringLiteral("-root")}, &info);
    return QSize(field(info, QStringLiteral("Width")), field(info, QStringLiteral("Height")));
}

bool change(const QSize &size, QString *error)
{
    if (!canChange()) {
        *error = QStringLiteral("the screen cannot change its size (no ROVANE_SCREEN)");
        return false;
    }
    // The nested server's screen takes the size of its window on the outer one.
    const QString window = qEnvironmentVariable("ROVANE_SCREEN_WINDOW");
    QString ignored;
    // Runs on the outer display, where the nested screen's window lives.
    if (!run(QStringLiteral("xdotool"),
             {QStringLiteral("windowsize"), window, QString::number(size.width()), QString::number(size.height())},
             &ignored, qgetenv("ROVANE_SCREEN_HOST"))) {
        *error = QStringLiteral("xdotool could not resize the screen's window");
        return false;
    }
    // A query of the outputs has the nested server tell its clients, as a
    // monitor's change does; the window manager's work area follows, with no
    // panels the whole screen.
    run(QStringLiteral("xrandr"), {QStringLiteral("--query")}, &ignored);
    // Both the full geometry and the work area must reach the size, since the work area follows
    // later through the window manager.
    const bool known = QTest::qWaitFor(
        [&] {
            const QScreen *screen = QGuiApplication::primaryScreen();
            return screen && screen->geometry().size() == size && screen->availableGeometry().size() == size;
        },
        Timeout);
    if (!known) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // QString::arg fills the lowest-numbered placeholder left, so the seventh and eighth
        // values land at %7x%8 after "the X server".
        const QSize x = current();
        *error = QStringLiteral("Qt has the screen at %1x%2 (work area %3x%4), the X server at %7x%8, not %5x%6")
                     .arg(screen ? screen->geometry().width() : 0)
                     .arg(screen ? screen->geometry().height() : 0)
                     .arg(screen ? screen->availableGeometry().width() : 0)
                     .arg(screen ? screen->availableGeometry().height() : 0)
                     .arg(size.width())
                     .arg(size.height())
                     .arg(x.width())
                     .arg(x.height());
    }
    return known;
}

QRect clientOnScreen(const QWidget *window)
{
    QString info;
    // window() makes the query use the top-level native window even when given a child; a failed
    // run gives a null rect.
    if (!run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->window()->winId())},
             &info))
        return QRect();
    return QRect(field(info, QStringLiteral("Absolute upper-left X")),
                 field(info, QStringLiteral("Absolute upper-left Y")), field(info, QStringLiteral("Width")),
                 field(info, QStringLiteral("Height")));
}

bool settled(const QWidget *window, int timeoutMs)
{
    // Each look runs xwininfo, so looks are spaced by that run plus qWaitFor's own interval.
    constexpr int StillLooks = 3;
    const QWidget *top = window->window();
    QRect last;
    int still = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect now = clientOnScreen(top);
            // Any difference from the previous look or from Qt's geometry resets the count, so
            // three equal looks in a row are needed.
            still = now == last && now == top->geometry() ? still + 1 : 0;
            last = now;
            return still >= StillLooks;
        },
        timeoutMs);
}

QRect frameOnScreen(const QWidget *window)
{
    const QString id = QString::number(window->window()->winId());
    const QRect client = clientOnScreen(window);
    // No readable client area gives null rather than a frame built on zeros.
    if (client.isNull())
        return QRect();
    // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
    QString extents;
    // Output reads like "_NET_FRAME_EXTENTS(CARDINAL) = 2, 2, 24, 2", captured as left, right,
    // top, bottom.
    run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}, &extents);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    // Without extents (no frame set, or xprop failed) the client area stands alone.
    if (!match.hasMatch())
        return client;
    // Example: client (100,130) 640x480 with extents 2,2,24,2 becomes (98,106) 644x506.
    return client.adjusted(-match.captured(1).toInt(), -match.captured(3).toInt(), match.captured(2).toInt(),
                           match.captured(4).toInt());
}

} // namespace ScreenSize
