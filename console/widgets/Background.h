#pragma once

#include <QPixmap>
#include <QWidget>

// Fills the main window's central area while the console is not connected:
// the skin's background picture centred on a dark grey.
class Background : public QWidget
{
    Q_OBJECT
public:
    explicit Background(QWidget *parent = nullptr);

    // Where the picture goes in an area of the given size.
    QPoint picturePosition(const QSize &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
