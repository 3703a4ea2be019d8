#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class HostView;
class host;

// The start, stop or restart of the farmhand services of the hosts a nodes
// view's action took, one host after the other. Each call runs behind its
// own progress dialog without holding the view; its result is kept on the
// host and a failure told in a box. What is still queued or running ends
// with this object, that is with its view.
class NodeServiceCalls : public QObject
{
    Q_OBJECT
public:
    enum class Action { Start, Stop, Restart };

    explicit NodeServiceCalls(HostView *view);

    // Each host is taken when its turn comes, when its service is then in a
    // state the action applies to.
    void enqueue(const QList<host *> &machines, Action action);

private:
    struct Call
    {
        QPointer<host> machine;
        Action action = Action::Start;
        QString ip, name;
        bool starting = false; // the phase under way
    };
    void runNext();
    void runPhase(bool start, const QString &text);
    void phaseEnded(bool kept, int status, const QString &detail);

    HostView *m_view;
    QList<Call> m_waiting;
    Call m_current;
    bool m_running = false;
};
