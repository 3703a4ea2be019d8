/*
 * Timed screen grabs for the documentation pictures: every grabAfter variant runs the
 * application's event loop until a single-shot timer grabs an area of the primary screen, saves it
 * and quits the loop.
 */
#include "Screenshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace Screenshot {

Backdrop::Backdrop()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(138, 143, 150));
    setPalette(grey);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    show();
}

int grabAfter(QApplication &app, int delayMs, const std::function<QRect()> &area,
              const QString &output)
{
    // Starts at failure so a loop that ends before the timer fires reports 1.
    int status = 1;
    QTimer::singleShot(delayMs, &app, [&] {
        // The area is asked for only when the timer fires, after the window has been shown and
        // placed.
        const QRect rect = area();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
            0, rect.x(), rect.y(), rect.width(), rect.height());
        status = shot.save(output) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}

int grabAfter(QApplication &app, int delayMs, const QRect &area, const QString &output)
{
    return grabAfter(app, delayMs, [area] { return area; }, output);
}

int grabWindowAfter(QApplication &app, const QWidget &window, int delayMs, int margin,
                    const QString &output)
{
    return grabAfter(
        app, delayMs,
        [&window, margin] {
            // frameGeometry includes the title bar and borders, then the margin widens it on every
            // side.
            return window.frameGeometry().adjusted(-margin, -margin, margin, margin);
        },
        output);
}

int showAndGrab(QApplication &app, QWidget &window, const QString &output)
{
    window.move(30, 30);
    window.show();
    return grabWindowAfter(app, window, 900, 20, output);
}

} // namespace Screenshot
