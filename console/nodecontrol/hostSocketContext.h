#pragma once

#include <QString>

class hostSocket;

// What a node connection needs of the console: host names for its
// messages, the keep-open preference, the wait dialog and busy cursor, its
// error messages and the password prompt. The connection shows no window of
// its own, so tests answer through a fake.
//
// critical() and askPassword() may run a nested event loop; the connection
// calls them only from a queued call, never from inside its reply loop. The
// console shows both over its main window titled "Rovane" and the release number. Clear the
// context (hostSocket::setContext(nullptr)) before it is destroyed.
class hostSocketContext
{
public:
    virtual ~hostSocketContext() = default;

    // The name of the host at the address, "Undefined" when none is known.
    virtual QString hostName(const QString &address) const = 0;
    // Connections stay open and registered when their last user leaves.
    virtual bool keepManagementSocket() const = 0;
    // A connection was just created and registered: wire its signals and
    // its framed socket's activity to the console.
    virtual void socketCreated(hostSocket *socket) = 0;

    // The console's wait dialog, without progress bar; a new text replaces
    // the old one.
    virtual void showWait(const QString &text) = 0;
    virtual void closeWait() = 0;
    // The wait cursor as the application's override cursor.
    virtual void pushBusyCursor() = 0;
    virtual void restoreBusyCursor() = 0;

    // A critical message box over the console with one OK button.
    virtual void critical(const QString &text) = 0;
    // Asks for the configuration password (masked). False when cancelled.
    virtual bool askPassword(const QString &label, QString *password) = 0;
};
