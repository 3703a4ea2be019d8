#include "UserInput.h"

#include "InSight.h"
#include "TestWaits.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSkinnedDialog.h>
#include <QWindow>
#include <QtTest>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace UserInput {

namespace {

QWindow *windowOf(QWidget *widget, QPoint *pos)
{
    QWidget *top = widget->window();
    if (!top->windowHandle())
        top->winId();
    if (pos)
        *pos = widget->mapTo(top, pos->isNull() ? widget->rect().center() : *pos);
    return top->windowHandle();
}

} // namespace

// A press may close the window; the window system then drops the release,
// which has nowhere to go.
void click(QWidget *widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWindow> window = windowOf(widget, &pos);
    QTest::mousePress(window, button, modifiers, pos);
    if (window)
        QTest::mouseRelease(window, button, modifiers, pos);
}

void doubleClick(QWidget *widget, QPoint pos)
{
    QPointer<QWindow> window = windowOf(widget, &pos);
    // A double click is a click, then a press and release the window system
    // reports as the second of a pair.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, pos);
}

// A pointer arrives in steps; a menu takes the first motion after it
// opens for the pointer's place, not for a move.
void hover(QWidget *widget, QPoint pos)
{
    QWindow *window = windowOf(widget, &pos);
    QTest::mouseMove(window, pos - QPoint(1, 1));
    QTest::mouseMove(window, pos);
}

void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWindow> window = windowOf(widget, nullptr);
    QTest::keyPress(window, Qt::Key(key), modifiers);
    if (window)
        QTest::keyRelease(window, Qt::Key(key), modifiers);
}

// Qt goes on naming a window that has been hidden (a menu just chosen
// from) until the window system moves the focus; such a window holds no
// keyboard, so the wait goes on until a shown window has it.
QWindow *keyboardWindow()
{
    constexpr int SettledMs = 300;
    constexpr int MostWaitedMs = TestWaits::ConditionMs;
    auto holder = []() -> QWindow * {
        QWindow *window = QGuiApplication::focusWindow();
        return window && window->isVisible() && window->isExposed() ? window : nullptr;
    };
    QPointer<QWindow> window = holder();
    QElapsedTimer still;
    still.start();
    QElapsedTimer waited;
    waited.start();
    while ((still.elapsed() < SettledMs || !window) && waited.elapsed() < MostWaitedMs) {
        QTest::qWait(20);
        if (holder() != window) {
            window = holder();
            still.restart();
        }
    }
    return window;
}

bool standStill(QWidget *widget, int timeoutMs)
{
    constexpr int StillPolls = 3;
    if (!QTest::qWaitForWindowExposed(widget, timeoutMs))
        return false;
    QRect geometry = widget->geometry();
    int polls = 0;
    return QTest::qWaitFor([&]() {
        if (widget->geometry() != geometry) {
            geometry = widget->geometry();
            polls = 0;
        }
        return ++polls >= StillPolls;
    }, timeoutMs);
}

bool keyToFocus(int key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWindow> window = keyboardWindow();
    if (!window)
        return false;
    QTest::keyPress(window, Qt::Key(key), modifiers);
    if (window)
        QTest::keyRelease(window, Qt::Key(key), modifiers);
    return true;
}

void type(QWidget *widget, const QString &text)
{
    QPointer<QWindow> window = windowOf(widget, nullptr);
    for (const QChar c : text)
        if (window)
            QTest::keyClick(window, c.toLatin1());
}

void closeWindow(QWidget *window)
{
    // What the window manager asks of the program for the close button.
    window->window()->close();
}

void fill(QWidget *lineEdit, const QString &text)
{
    click(lineEdit);
    key(lineEdit, Qt::Key_A, Qt::ControlModifier);
    key(lineEdit, Qt::Key_Delete);
    type(lineEdit, text);
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !widget->isWindow())
            continue;
        const QByteArray name = widget->metaObject()->className();
        if (name == "QTipLabel" || name == "QComboBoxPrivateContainer"
            || name == "QSplashScreen")
            continue;
        windows.append(widget);
    }
    return windows;
}

bool modalWindowUp(QWidget *except)
{
    for (QWidget *window : visibleWindows())
        if (window != except && window->isModal())
            return true;
    return false;
}

bool toggleMaximised(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // A connection of its own, as a task bar's: the request reaches the
    // window manager as from another program, not through Qt's state.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return false;
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->window()->winId());
    request.type = atom("_NET_WM_STATE");
    constexpr uint32_t Toggle = 2;
    constexpr uint32_t FromTheUser = 2; // the source a task bar or pager gives
    request.data.data32[0] = Toggle;
    request.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    request.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    request.data.data32[3] = FromTheUser;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&request));
    xcb_generic_error_t *error = xcb_request_check(connection, sent);
    const bool delivered = !error;
    std::free(error);
    return delivered && request.type != XCB_ATOM_NONE;
}

} // namespace UserInput

// ---- WindowWatcher ----------------------------------------------------------

namespace {

QString plainText(QString text)
{
    text.remove(QLatin1Char('&'));
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QString describe(QWidget *window)
{
    QString title = window->windowTitle();
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        // Skinned dialogs draw their title in a header label.
        if (title.isEmpty())
            title = dialog->objectName();
    }
    QString described = QStringLiteral("%1 '%2'").arg(QLatin1String(window->metaObject()->className()), title);
    // A message box says what it is about in its text.
    if (auto *text = window->findChild<QLabel *>(QStringLiteral("messageText")))
        described += QStringLiteral(" \"%1\"").arg(text->text().left(80));
    return described;
}

// A dialog opens at least at the size its content asks (as far as the
// screen allows) and with a title; the fault otherwise, else empty.
QString firstSizeFault(QWidget *window)
{
    auto *dialog = qobject_cast<QDialog *>(window);
    if (!dialog)
        return QString();
    auto *skinned = qobject_cast<QSkinnedDialog *>(dialog);
    const QString title = skinned ? skinned->headerTitle() : dialog->windowTitle();
    if (title.trimmed().isEmpty())
        return QStringLiteral("no title: %1").arg(describe(window));
    QSize wanted = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    if (const QScreen *screen = window->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size());
    // A few pixels are no sliver: a label that the dispatcher's answer fills
    // just after the dialog opened may ask for them.
    constexpr int Slack = 4;
    const QSize size = dialog->size();
    if (size.width() + Slack < wanted.width() || size.height() + Slack < wanted.height())
        return QStringLiteral("opened at %1x%2, below its content's %3x%4: %5")
            .arg(size.width())
            .arg(size.height())
            .arg(wanted.width())
            .arg(wanted.height())
            .arg(describe(window));
    return QString();
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// A window lies whole on its screen's work area, and each of its buttons
// shows whole there (one inside a scrolling area is reached by scrolling
// it); the fault, else empty.
QString screenFault(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return QString();
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame))
        return QStringLiteral("%1 at %2 lies beyond the screen's %3")
            .arg(describe(window), rectText(frame), rectText(area));
    QStringList cut;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        const QWidget *cutter = InSight::cutter(button);
        const auto *scrolled = cutter ? qobject_cast<const QAbstractScrollArea *>(cutter->parentWidget()) : nullptr;
        if (scrolled && scrolled->viewport() == cutter)
            continue;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (cutter || !area.contains(onScreen))
            cut << InSight::describe(button);
    }
    if (!cut.isEmpty())
        return QStringLiteral("%1 at %2 shows its buttons cut: %3")
            .arg(describe(window), rectText(frame), cut.join(QLatin1String("; ")));
    return QString();
}

// The name the window manager gives the window (task switchers, window
// lists), as the X server holds it; empty where there is none to read.
QString windowManagerName(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(TestWaits::ConditionMs) || xprop.exitCode() != 0)
        return QString();
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const int quote = line.indexOf(QLatin1Char('"'));
    return quote < 0 ? QString() : line.mid(quote + 1).chopped(1);
}

// A window carries its own title for the window manager: a skinned one the
// title of its header, any other one a title of its own rather than the
// program's name. The fault, else empty.
QString nameFault(QWidget *window)
{
    const QString name = windowManagerName(window);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    auto *skinned = qobject_cast<QSkinnedDialog *>(window);
    const QString wanted = skinned ? skinned->headerTitle() : window->windowTitle();
    if (name == QCoreApplication::applicationName() || name.isEmpty() || (skinned && name != wanted))
        return QStringLiteral("the window manager names %1 \"%2\"").arg(describe(window), name);
    return QString();
}

QAbstractButton *dismissButton(QWidget *window)
{
    static const QStringList texts = {QStringLiteral("Cancel"), QStringLiteral("Close"),
                                      QStringLiteral("No"), QStringLiteral("OK"),
                                      QStringLiteral("Ok")};
    for (const QString &text : texts)
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->isEnabled() && plainText(button->text()) == text)
                return button;
    return nullptr;
}

} // namespace

WindowWatcher::WindowWatcher(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &WindowWatcher::poll);
}

void WindowWatcher::startAction(const QStringList &menuPath)
{
    m_before.clear();
    for (QWidget *window : UserInput::visibleWindows())
        m_before.insert(window);
    m_path = menuPath;
    m_seen.clear();
    m_errors.clear();
    m_attempts.clear();
    m_closingMenus = false;
    m_escaped.clear();
    m_settling.clear();
    m_noted.clear();
    m_answered.clear();
    m_onScreen.clear();
    m_keyboardWaits.clear();
    m_lastChange = QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
}

bool WindowWatcher::finishAction(int timeoutMs, int quietMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // A wait that blocks in the event loop, as a user's console idles:
        // QTest's sleeps between passes would hide where its turns end.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool newWindowUp = false;
        for (QWidget *window : UserInput::visibleWindows())
            if (!m_before.contains(window))
                newWindowUp = true;
        const qint64 quiet = QDateTime::currentMSecsSinceEpoch() - m_lastChange;
        if (m_path.isEmpty() && m_busy == 0 && !newWindowUp && quiet >= quietMs) {
            m_timer.stop();
            return true;
        }
    }
    m_timer.stop();
    if (!m_path.isEmpty())
        m_errors << QStringLiteral("menu items not reached: %1").arg(m_path.join(QLatin1String(" > ")));
    for (QWidget *window : UserInput::visibleWindows())
        if (!m_before.contains(window))
            m_errors << QStringLiteral("still open: %1").arg(describe(window));
    if (m_busy)
        m_errors << QStringLiteral("a step is still running");
    return false;
}

void WindowWatcher::later(std::function<void()> step)
{
    ++m_busy;
    m_lastChange = QDateTime::currentMSecsSinceEpoch();
    QTimer::singleShot(0, this, [this, step = std::move(step)]() {
        step();
        --m_busy;
        m_lastChange = QDateTime::currentMSecsSinceEpoch();
    });
}

void WindowWatcher::poll()
{
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        handleMenu(menu);
        return;
    }
    for (QWidget *window : UserInput::visibleWindows()) {
        if (m_before.contains(window) || qobject_cast<QMenu *>(window))
            continue;
        handleWindow(window);
    }
}

void WindowWatcher::handleMenu(QMenu *menu)
{
    if (m_closingMenus) {
        if (!m_escaped.contains(menu)) {
            m_escaped.insert(menu);
            later([menu]() { UserInput::key(menu, Qt::Key_Escape); });
        }
        return;
    }
    if (int &polls = m_attempts[menu]; polls > 0) {
        // A step on it runs; a submenu that never opens is given up on.
        if (++polls == 250) {
            m_errors << QStringLiteral("no submenu opened before '%1'").arg(m_path.value(0));
            m_path.clear();
            m_closingMenus = true;
            later([menu]() { UserInput::key(menu, Qt::Key_Escape); });
        }
        return;
    }
    // A menu just shown may still be placed and sized: its items are clicked
    // once it has stood still for a few polls, as a user's eye would wait.
    Settling &settling = m_settling[menu];
    if (settling.geometry != menu->geometry()) {
        settling = {menu->geometry(), 0};
        return;
    }
    if (++settling.polls < 3)
        return;
    if (m_path.isEmpty()) {
        // After a failed walk every menu still open is closed, one level
        // at a time.
        if (!m_closingMenus)
            m_errors << QStringLiteral("a menu opened with no item to choose");
        m_closingMenus = true;
        m_attempts[menu] = 1;
        later([menu]() { UserInput::key(menu, Qt::Key_Escape); });
        return;
    }
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || plainText(action->text()) != m_path.first())
            continue;
        if (!action->isEnabled()) {
            m_errors << QStringLiteral("menu item disabled: %1").arg(m_path.first());
            m_path.clear();
            m_closingMenus = true;
            m_attempts[menu] = 1;
            later([menu]() { UserInput::key(menu, Qt::Key_Escape); });
            return;
        }
        m_path.removeFirst();
        // The menu is done with; a submenu opened by the click becomes the
        // active popup and is walked next.
        m_attempts[menu] = 1;
        const QPoint pos = menu->actionGeometry(action).center();
        later([menu, pos]() { UserInput::click(menu, pos); });
        return;
    }
    m_errors << QStringLiteral("no menu item '%1'").arg(m_path.first());
    m_path.clear();
    m_closingMenus = true;
    m_attempts[menu] = 1;
    later([menu]() { UserInput::key(menu, Qt::Key_Escape); });
}

// A user's Escape goes to the window that has the keyboard: it is pressed
// once the window manager has given the keyboard to the new dialog. A box
// of its own over it holds the keyboard meanwhile; a dialog that never gets
// it leaves the user's keys to the window behind, a fault.
bool WindowWatcher::holdsKeyboard(QWidget *window)
{
    QWindow *keyboard = QGuiApplication::focusWindow();
    if (keyboard && keyboard == window->windowHandle())
        return true;
    if (UserInput::modalWindowUp(window))
        return false;
    if (++m_keyboardWaits[window] < KeyboardPolls)
        return false;
    QWidget *holder = QApplication::activeWindow();
    m_errors << QStringLiteral("the keyboard stayed in %1, not in %2")
                    .arg(holder ? describe(holder) : QStringLiteral("no window"), describe(window));
    return true;
}

void WindowWatcher::handleWindow(QWidget *window)
{
    int &attempts = m_attempts[window];
    if (!m_noted.contains(window)) {
        m_noted.insert(window);
        m_seen << describe(window);
        for (const QString &fault : {firstSizeFault(window), nameFault(window)})
            if (!fault.isEmpty())
                m_errors << fault;
    }
    if (!m_answered.contains(window)) {
        m_lastChange = QDateTime::currentMSecsSinceEpoch();
        if (m_answer && m_answer(window))
            return;
        m_answered.insert(window);
    }
    if (attempts == 0 && !m_onScreen.contains(window)) {
        // Looked at as the user first meets it, once it is answered.
        m_onScreen.insert(window);
        const QString fault = screenFault(window);
        if (!fault.isEmpty())
            m_errors << fault;
    }
    if (attempts == 0) {
        // A floating view is no dialog: it need not take the keyboard, and
        // its close button is how a user closes it.
        if (!qobject_cast<QDialog *>(window)
            && QGuiApplication::focusWindow() != window->windowHandle())
            attempts = 10;
        else if (!holdsKeyboard(window))
            return;
    }
    // Each way out gets a few polls to work before the next is tried.
    const int step = attempts++;
    if (step % 10 != 0)
        return;
    QPointer<QWidget> target(window);
    switch (step / 10) {
    case 0:
        later([target]() {
            if (target && target->isVisible())
                UserInput::key(target, Qt::Key_Escape);
        });
        break;
    case 1:
        later([target]() {
            if (target && target->isVisible())
                UserInput::closeWindow(target);
        });
        break;
    case 2:
        if (QAbstractButton *button = dismissButton(window)) {
            QPointer<QAbstractButton> pressed(button);
            later([pressed]() {
                if (pressed && pressed->isVisible())
                    UserInput::click(pressed);
            });
        }
        break;
    default:
        if (step == 30) {
            m_errors << QStringLiteral("cannot close %1").arg(describe(window));
            window->hide();
        }
        break;
    }
}
