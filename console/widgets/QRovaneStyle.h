#pragma once

#include <QProxyStyle>

// The application style of the console and the warden: the Plastique look
// (from the Plastique style plugin), or Fusion where that plugin is missing.
class QRovaneStyle : public QProxyStyle
{
    Q_OBJECT
public:
    QRovaneStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    // A combo box's pop-up draws its rows as the lists do, with the room the
    // skins give a row around its letters.
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    // The name of the style this one is based on.
    static QString baseStyleName();
};
