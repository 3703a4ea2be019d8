#pragma once

#include <QObject>
#include <QStringList>

class Console;

// Command lines handed over by later starts of the console. They run one at
// a time and only while none of the console's boxes is open: a line run from
// inside a box's event loop would nest boxes without bound, or act on a link
// that the code below the box is about to tear down. None is dropped.
class ForwardedCommands : public QObject
{
    Q_OBJECT
public:
    explicit ForwardedCommands(Console &console);

    void take(const QString &commandLine);
    int pendingCount() const { return m_pending.size(); }

private:
    void schedule();
    void runNext();

    Console &m_console;
    QStringList m_pending;
    bool m_scheduled = false;
    bool m_running = false;
};
