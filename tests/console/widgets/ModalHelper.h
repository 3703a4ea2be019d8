#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs a function on the next visible modal window of type T, from inside
// the nested event loop that shows it. The returned watcher can be deleted
// to stop waiting when no such window is expected any more.
template<typename T>
QPointer<QTimer> onModal(std::function<void(T *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        T *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(window);
    });
    timer->start();
    return timer;
}

// The widget that holds the keyboard once it is in `window`, or none: a
// window that has just come up gets the keyboard only when the window
// system has activated it.
inline QWidget *waitForKeyboardIn(QWidget *window, int timeoutMs = 30000)
{
    auto holder = [window]() -> QWidget * {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus->window() == window->window() ? focus : nullptr;
    };
    return QTest::qWaitFor([&holder] { return holder() != nullptr; }, timeoutMs) ? holder() : nullptr;
}
