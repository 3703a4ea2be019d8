#pragma once

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class servicestatusClass;
}

// The progress window of a service start or stop.
class servicestatus : public QDialog
{
    Q_OBJECT
public:
    explicit servicestatus(QWidget *parent = nullptr);
    ~servicestatus() override;

    void setText(const QString &text);
    void setValue(int value);
    int value() const;
    QString text() const;

    bool cancelled = false;

signals:
    // The user pressed Cancel; the waiting ends, the service goes on.
    void cancelRequested();

private slots:
    void on_cancelButton_clicked();

private:
    QScopedPointer<Ui::servicestatusClass> ui;
};
