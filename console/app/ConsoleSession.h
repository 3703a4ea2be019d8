#pragma once

#include <core/DispatcherSession.h>

class Console;

// The console's dispatcher session as the views see it: requests go to the
// console's socket, rights and online state are the console's own.
class ConsoleSession : public DispatcherSession
{
    Q_OBJECT
public:
    explicit ConsoleSession(Console *console);

    bool sendRequest(int code, const QByteArray &payload = QByteArray()) override;
    unsigned long long rights() const override;
    bool isOnline() const override;

private:
    Console *m_console;
};
