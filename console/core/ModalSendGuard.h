#pragma once

#include "DispatcherSession.h"
#include "EditorSendGate.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <memory>

// Held while a view's action runs its boxes: once the dispatcher link the
// action began on ends, every box the action opens, the one up at the end
// and any it opens afterwards (a name asked again, a second question),
// has its OK or Yes grey, so that what was typed is not taken as sent; the
// console tells the loss over it. A box that another link's message opens
// meanwhile is not the action's and is left alone.
class ModalSendGuard
{
public:
    explicit ModalSendGuard(DispatcherSession &session) : ModalSendGuard(&session) {}
    // Without a session there is nothing to watch.
    explicit ModalSendGuard(DispatcherSession *session)
    {
        if (!session)
            return;
        m_boxes = std::make_unique<Boxes>();
        qApp->installEventFilter(m_boxes.get());
        Boxes *boxes = m_boxes.get();
        m_connection = QObject::connect(session, &DispatcherSession::onlineChanged, [boxes](bool online) {
            if (!online)
                boxes->linkEnded();
        });
    }
    ~ModalSendGuard() { QObject::disconnect(m_connection); }
    ModalSendGuard(const ModalSendGuard &) = delete;
    ModalSendGuard &operator=(const ModalSendGuard &) = delete;

private:
    // The windows the action shows: those shown from the action's own
    // level of event loops. A box that a queued message brings up comes
    // from within the loop of the action's open box, a level deeper.
    class Boxes : public QObject
    {
    public:
        Boxes() : m_level(QThread::currentThread()->loopLevel()) {}

        void linkEnded()
        {
            m_ended = true;
            for (const QPointer<QWidget> &box : qAsConst(m_shown))
                if (box)
                    EditorSendGate::lockSenders(box);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && watched->isWidgetType()) {
                auto *window = static_cast<QWidget *>(watched);
                if (window->isWindow() && QThread::currentThread()->loopLevel() == m_level) {
                    m_shown.append(window);
                    if (m_ended)
                        EditorSendGate::lockSenders(window);
                }
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        const int m_level;
        bool m_ended = false;
        QList<QPointer<QWidget>> m_shown;
    };

    std::unique_ptr<Boxes> m_boxes;
    QMetaObject::Connection m_connection;
};
