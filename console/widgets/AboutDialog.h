#pragma once

#include <QScopedPointer>


#include <QDialog>

namespace Ui {
class aboutdialogClass;
}

// The about box: the skin's splash picture, closed by a click anywhere.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~AboutDialog() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QScopedPointer<Ui::aboutdialogClass> ui;
};
