#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;

// Status-bar lights for the dispatcher link: "Rx" lights up when data came
// in, "Tx" when data went out; each goes off at the next 200 ms tick.
class netActivityWidget : public QWidget
{
    Q_OBJECT

public:
    explicit netActivityWidget(QWidget *parent = nullptr);

    // Connects the source's rcvActivity() and sendActivity() signals (the
    // framed socket has both) to the lights; false when it lacks them.
    bool watch(QObject *source);

    bool receiveLit() const { return m_receiveLit; }
    bool sendLit() const { return m_sendLit; }

public slots:
    void rcvActivity();
    void sendActivity();

private slots:
    void updateLights();

private:
    QPixmap m_receiveOn;
    QPixmap m_sendOn;
    QPixmap m_off;
    QLabel *m_receiveLight;
    QLabel *m_receiveText;
    QLabel *m_sendLight;
    QLabel *m_sendText;
    bool m_receiveLit = false;
    bool m_sendLit = false;
    QTimer *m_timer;
};
