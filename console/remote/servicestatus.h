#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rservice/NodeServiceControl.h>

class QLabel;
class QProgressBar;
class QPushButton;

// The small "Service Control" dialog shown while a farmhand service starts
// or stops: a text, a bar from 0 to 10 and a Cancel button that the
// waiting loop looks at between its rounds.
class servicestatus : public QSkinnedDialog, public RService::ServiceProgress
{
    Q_OBJECT
public:
    explicit servicestatus(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setValue(int value);
    int value() const;
    QString text() const;

    void begin(const QString &text) override;
    void setStep(int value) override { setValue(value); }
    void pause(int ms) override;
    bool cancelled() const override { return m_cancelled; }
    void finish() override;

private slots:
    void on_cancelButton_clicked();

private:
    QLabel *m_label;
    QProgressBar *m_progressBar;
    QPushButton *m_cancelButton;
    bool m_cancelled = false;
};
