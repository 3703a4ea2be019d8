#pragma once

#include "DispatcherSession.h"
#include "EditorSendGate.h"

#include <QApplication>
#include <QWidget>

// Held while a view's action runs its boxes: when the dispatcher link ends
// under an open box, the box's OK turns grey, so that what was typed is not
// taken as sent; the console tells the loss over it.
class ModalSendGuard
{
public:
    explicit ModalSendGuard(DispatcherSession &session) : ModalSendGuard(&session) {}
    // Without a session there is nothing to watch.
    explicit ModalSendGuard(DispatcherSession *session)
    {
        if (!session)
            return;
        m_connection = QObject::connect(session, &DispatcherSession::onlineChanged, [](bool online) {
            if (online)
                return;
            if (QWidget *box = QApplication::activeModalWidget())
                EditorSendGate::lockSenders(box);
        });
    }
    ~ModalSendGuard() { QObject::disconnect(m_connection); }
    ModalSendGuard(const ModalSendGuard &) = delete;
    ModalSendGuard &operator=(const ModalSendGuard &) = delete;

private:
    QMetaObject::Connection m_connection;
};
