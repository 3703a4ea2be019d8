#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

#include <QByteArray>

struct DispatcherMessage;

// The messages of the session itself: the login reply and the server
// status of the handshake (the link runs the steps), the dispatcher's
// notices and refusals, the queue snapshot in both directions, the
// directory updates, the Python output and the dispatcher's settings.
class SessionTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(SessionTopic)

public:
    SessionTopic(DispatcherLink &link, Console &console);

    // The SQL text an import streams once the dispatcher is ready for it.
    void setSqlImportData(const QByteArray &data) { m_sqlImportData = data; }
    const QByteArray &sqlImportData() const { return m_sqlImportData; }
    // A snapshot under way ends with the link.
    void linkEnded();
    // The engine status was asked to change: the server status that answers
    // is told to the user, as the change it shows.
    void awaitEngineStatus();

private:
    void handle(const DispatcherMessage &message);
    void handleSnapshot(const DispatcherMessage &message);
    void saveQueueSnapshot(const QByteArray &payload);

    void tellEngineStatus();

    QByteArray m_sqlImportData;
    bool m_engineStatusAsked = false;
    bool m_selectingBefore = false;
};
