#pragma once

#include <QPixmap>
#include <QWidget>

// Stands in for a view whose content the user's rights do not allow.
class DenyViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DenyViewWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
