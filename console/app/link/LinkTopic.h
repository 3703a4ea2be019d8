#pragma once

#include <QByteArray>

class Console;
class DispatcherLink;

// One topic of the dispatcher link (jobs, nodes, pools, ...): registers the
// codes it handles with the link in its constructor and keeps the state of
// its exchanges. The console is the hub of the models and windows the topic
// feeds.
class LinkTopic
{
public:
    LinkTopic(DispatcherLink &link, Console &console) : m_link(link), m_console(console) {}
    virtual ~LinkTopic() = default;
    LinkTopic(const LinkTopic &) = delete;
    LinkTopic &operator=(const LinkTopic &) = delete;

protected:
    // Answers on the link as the exchange goes (acknowledgements, next
    // records), whatever the link state.
    void reply(int code, const QByteArray &payload = QByteArray());
    // The acknowledgement of a list's record, which the dispatcher waits
    // for before it sends the next: written straight to the socket, so that
    // no record costs the event loop a write notice of its own.
    void acknowledge(int code);

    DispatcherLink &m_link;
    Console &m_console;
};
