#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `handle` on the next modal dialog of type T, polling until one shows.
template <typename T>
void onNextModal(std::function<void(T *)> handle)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle]() {
        if (T *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(dialog);
        }
    });
    timer->start();
}
