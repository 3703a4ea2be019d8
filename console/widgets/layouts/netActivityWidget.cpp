/*
 * Drives two indicator lights from signals of a watched object. rcvActivity and sendActivity
 * switch a light on at most once per tick and set its flag. The 200 ms timer runs continuously,
 * and on each tick updateLights switches off whichever lights are flagged. A burst of signals
 * therefore shows as one flash that lasts until the next tick. Both lights use the same "on"
 * image, because m_sendOn is copied from m_receiveOn.
 */
#include "netActivityWidget.h"

#include "WidgetsEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

netActivityWidget::netActivityWidget(QWidget *parent)
    : QWidget(parent),
      m_receiveOn(WidgetsEnvironment::loadPixmap(QStringLiteral("Activity/"),
                                                 QStringLiteral("netactivity/on_16.png"))),
      m_sendOn(m_receiveOn),
      m_off(WidgetsEnvironment::loadPixmap(QStringLiteral("Activity/"),
                                           QStringLiteral("netactivity/off_16.png"))),
      m_receiveLight(new QLabel(this)), m_receiveText(new QLabel(tr("Rx"), this)),
      m_sendLight(new QLabel(this)), m_sendText(new QLabel(tr("Tx"), this)),
      m_timer(new QTimer(this))
{
    m_receiveLight->setObjectName(QStringLiteral("receiveLight"));
    m_sendLight->setObjectName(QStringLiteral("sendLight"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_receiveLight);
    layout->addWidget(m_receiveText);
    layout->addWidget(m_sendLight);
    layout->addWidget(m_sendText);

    connect(m_timer, &QTimer::timeout, this, &netActivityWidget::updateLights);
    m_timer->start(200);
}

bool netActivityWidget::watch(QObject *source)
{
    if (!source)
        return false;
    // String-based SIGNAL/SLOT connections are resolved at run time, so any QObject can be passed.
    // connect returns false for a signal the object lacks. If only one of the two connects, that
    // connection stays in place even though the result is false.
    const bool received = connect(source, SIGNAL(rcvActivity()), this, SLOT(rcvActivity()));
    const bool sent = connect(source, SIGNAL(sendActivity()), this, SLOT(sendActivity()));
    return received && sent;
}

void netActivityWidget::rcvActivity()
{
    if (m_receiveLit)
        return; // already on until the next tick
    m_receiveLight->setPixmap(m_receiveOn);
    // repaint() draws immediately instead of waiting for a queued update, so a short flash is
    // shown even when the event loop is busy.
    m_receiveLight->repaint();
    m_receiveLit = true;
}

void netActivityWidget::sendActivity()
{
    if (m_sendLit)
        return; // already on until the next tick
    m_sendLight->setPixmap(m_sendOn);
    m_sendLight->repaint();
    m_sendLit = true;
}

// Only lights that are lit are reset and repainted, so idle ticks cost nothing.
void netActivityWidget::updateLights()
{
    if (m_receiveLit) {
        m_receiveLight->setPixmap(m_off);
        m_receiveLight->repaint();
        m_receiveLit = false;
    }
    if (m_sendLit) {
        m_sendLight->setPixmap(m_off);
        m_sendLight->repaint();
        m_sendLit = false;
    }
}
