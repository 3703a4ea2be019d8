#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class QWindow;

// Input as a user gives it: every click and key goes to the window system's
// queue of the window that holds the widget, so that Qt's modal blocking,
// focus and shortcuts apply to it as they do to real input. A widget that a
// modal window blocks receives nothing.
namespace UserInput {

// `pos` in the widget's coordinates; its centre when null.
void click(QWidget *widget, QPoint pos = QPoint(), Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void doubleClick(QWidget *widget, QPoint pos = QPoint());
// The pointer moved onto `pos` (the widget's centre when null), no button held.
void hover(QWidget *widget, QPoint pos = QPoint());
// A key to the window holding `widget`; its focus widget gets it.
void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The shown window the window system has given the keyboard, once that has
// stood still for a moment (a window manager moves it as windows come and
// go); null when none holds it within a loaded machine's time.
QWindow *keyboardWindow();
// Waits until `widget`'s window is shown and stands still where the window
// system placed it, as a user's eye waits before clicking into it.
bool standStill(QWidget *widget, int timeoutMs);
// A key as the keyboard gives it: to the keyboard window; false when none
// holds the keyboard and the key went nowhere.
bool keyToFocus(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void type(QWidget *widget, const QString &text);
// As the title bar's close button.
void closeWindow(QWidget *window);
// Maximises the window, or restores a maximised one, as a user does through
// a task bar or a key of the window manager: the window system's request to
// the window manager, which changes the window as it would at a double
// click on its title bar. Unlike two clicks, it does not depend on the
// clicks landing within the double-click time on a crowded machine. False
// where there is no X window manager to ask.
bool toggleMaximised(QWidget *window);
// Clicks into a line edit, selects what it holds and types over it.
void fill(QWidget *lineEdit, const QString &text);

// The visible top-level windows that a user sees and answers (tooltips and
// combo-box lists left out).
QList<QWidget *> visibleWindows();
// A modal window other than `except` is up.
bool modalWindowUp(QWidget *except = nullptr);

} // namespace UserInput

// Answers what comes up while a user's action runs, from the event loop, as
// the user would: menus that open are walked along a path of item texts,
// every other window that appears is noted and closed again (Escape, then
// the close button, then its Cancel, Close or No button); Escape waits until
// the dialog has the keyboard. A dialog that comes up below its content's
// size or without a title, a window that lies beyond its screen or shows a
// button cut, or a dialog that never gets the keyboard, is an error. Each step runs
// from a timer of its own, so an action that opens a nested event loop does
// not stop the watcher.
class WindowWatcher : public QObject
{
    Q_OBJECT
public:
    explicit WindowWatcher(QObject *parent = nullptr);

    // Windows visible now are not the action's.
    void startAction(const QStringList &menuPath = {});
    // Waits until the menu path is walked and the windows that came up are
    // closed again, and the event loop has been quiet for `quietMs`.
    bool finishAction(int timeoutMs, int quietMs = 150);

    // Windows seen during the action, "Class 'title'" each, in order.
    QStringList seen() const { return m_seen; }
    QStringList errors() const { return m_errors; }
    // Called for each window that comes up, at every poll until it returns
    // false: true while the caller answers the window itself (the watcher
    // leaves it alone meanwhile, and closes it as usual once the answer
    // gives it back if it is still up).
    void setAnswer(std::function<bool(QWidget *)> answer) { m_answer = std::move(answer); }

private:
    void poll();
    void handleMenu(QMenu *menu);
    void handleWindow(QWidget *window);
    bool holdsKeyboard(QWidget *window);
    void later(std::function<void()> step);

    QTimer m_timer;
    QSet<QWidget *> m_before;
    QStringList m_path;
    QStringList m_seen;
    QStringList m_errors;
    QHash<QWidget *, int> m_attempts;
    QSet<QWidget *> m_noted;
    QSet<QWidget *> m_answered; // the answer gave these back
    QSet<QWidget *> m_onScreen; // looked at on their screen
    // Polls a new window waits for the keyboard, five seconds at least.
    static constexpr int KeyboardPolls = 250;
    QHash<QWidget *, int> m_keyboardWaits;
    std::function<bool(QWidget *)> m_answer;
    int m_busy = 0;
    bool m_closingMenus = false;
    QSet<QWidget *> m_escaped;
    struct Settling
    {
        QRect geometry;
        int polls = 0;
    };
    QHash<QWidget *, Settling> m_settling;
    qint64 m_lastChange = 0;
};
