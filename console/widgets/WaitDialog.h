#pragma once

#include <QScopedPointer>

#include "QSkinnedDialog.h"

namespace Ui {
class waitdialogClass;
}

// The small modal window shown while the dispatcher streams data: a message
// and, when wanted, a progress bar without text.
class WaitDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);
    ~WaitDialog() override;

    void start();
    void stop();
    void setText(const QString &text);
    QString text() const;
    void setRange(int minimum, int maximum);
    int value() const;
    void setValue(int value);
    void setProgressVisible(bool visible);
    bool isProgressVisible() const;

private:
    QScopedPointer<Ui::waitdialogClass> ui;
};
