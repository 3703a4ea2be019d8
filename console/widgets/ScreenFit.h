#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QScreen;
class QWidget;
class QWindow;

// A window restored to a place or size kept from another screen (a larger
// one, or one no longer there), or opening larger than its screen, would
// show with its title bar or its buttons out of reach. Such a window is
// brought within the work area of its screen: moved first, made smaller
// only where it cannot fit.
namespace ScreenFit {

// `frame` moved, and shrunk where it is larger, to lie within `area`.
QRect within(const QRect &frame, const QRect &area);
// The work area of the screen that shows most of `frame`; the primary
// screen's when none shows any of it. Null without screens.
QRect workAreaFor(const QRect &frame);
// Brings the top-level `window`, frame included as far as the window system
// has told it, within the work area of its screen. A maximised or
// full-screen window is left to the window manager.
void fit(QWidget *window);

} // namespace ScreenFit

// A window already shown when its screen changes (a lower resolution, a
// monitor gone, a work area that shrinks) is fitted to it again, as at
// opening.
class ScreenChangeFit : public QObject
{
public:
    // For the top-level `window`; its child.
    explicit ScreenChangeFit(QWidget *window);

private:
    void watch(QScreen *screen);
    // Once the screen's changes of this turn are all known.
    void fitLater();

    QWidget *m_window;
    bool m_pending = false;
};

// A window the window manager frames learns the size of its title bar and
// borders only once framed: each time the window comes up, once the window
// system shows it, this fits it to its screen with them; and again when its
// screen changes while it shows.
class FramedScreenFit : public QObject
{
public:
    // For the top-level `window`; its child.
    explicit FramedScreenFit(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<QWindow> m_handle;
    bool m_pending = false;
};
