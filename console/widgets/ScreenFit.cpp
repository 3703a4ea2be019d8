/*
 * Keeps windows inside a screen's work area. within clamps a rectangle, workAreaFor picks the
 * screen that shows most of a frame, and fit applies both to a top-level window. ScreenChangeFit
 * fits once after a burst of screen changes. FramedScreenFit fits once a newly shown window has
 * been exposed.
 */
#include "ScreenFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {

QRect within(const QRect &frame, const QRect &area)
{
    if (!area.isValid() || !frame.isValid())
        return frame;
    // The size is bounded first so that the clamps always have room. For example, a 300x200 frame
    // at (900,700) in a 1024x768 area at the origin moves to (724,568), since 1023-300+1 = 724 and
    // 767-200+1 = 568.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    fitted.moveLeft(std::max(area.left(), std::min(fitted.left(), area.right() - fitted.width() + 1)));
    fitted.moveTop(std::max(area.top(), std::min(fitted.top(), area.bottom() - fitted.height() + 1)));
    return fitted;
}

QRect workAreaFor(const QRect &frame)
{
    const QScreen *best = nullptr;
    qint64 bestShown = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->geometry().intersected(frame);
        // The product is 64-bit so that large areas cannot overflow an int. The strict > keeps the
        // first of screens that show equal areas.
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > bestShown) {
            best = screen;
            bestShown = area;
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

void fit(QWidget *window)
{
    if (!window->isWindow() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = within(frame, workAreaFor(frame));
    if (fitted == frame)
        return;
    // What the frame adds to the window stays outside it.
    const QSize margins = frame.size() - window->geometry().size();
    // resize takes the size without the frame. With a 1000x800 frame around a 990x770 window and
    // an 800x600 fit, the window becomes 790x570.
    window->resize(fitted.size() - margins);
    window->move(fitted.topLeft());
}

} // namespace ScreenFit

ScreenChangeFit::ScreenChangeFit(QWidget *window) : QObject(window), m_window(window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        watch(screen);
    auto *application = static_cast<QGuiApplication *>(QCoreApplication::instance());
    connect(application, &QGuiApplication::screenAdded, this, &ScreenChangeFit::watch);
    // The windows of a screen that goes move to another one.
    connect(application, &QGuiApplication::screenRemoved, this, &ScreenChangeFit::fitLater);
}

void ScreenChangeFit::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenChangeFit::fitLater);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenChangeFit::fitLater);
}

void ScreenChangeFit::fitLater()
{
    if (m_pending)
        return;
    m_pending = true;
    // All changes in one event-loop turn share a single fit, which runs after they have all been
    // processed.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        if (m_window->isVisible() && !m_window->isMinimized())
            ScreenFit::fit(m_window);
    });
}

FramedScreenFit::FramedScreenFit(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    new ScreenChangeFit(window);
}

bool FramedScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show) {
        QWindow *handle = m_window->windowHandle();
        if (handle && handle != m_handle) {
            if (m_handle)
                m_handle->removeEventFilter(this);
            m_handle = handle;
            handle->installEventFilter(this);
        }
        // The fit waits for the first Expose after this show, when the window system has placed
        // the frame.
        m_pending = true;
    } else if (watched == m_handle && event->type() == QEvent::Expose && m_pending && m_handle->isExposed()) {
        m_pending = false;
        ScreenFit::fit(m_window);
    }
    return false;
}
