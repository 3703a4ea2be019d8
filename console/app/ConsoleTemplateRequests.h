#pragma once

#include <TemplateRequests.h>
#include <core/DispatcherSession.h>

#include <functional>

// The template editor's, Python console's and scripts menus' requests on
// the console's dispatcher session; the instance names come from the
// console's instances model.
class ConsoleTemplateRequests : public TemplateRequests
{
public:
    using InstanceNames = std::function<QStringList(bool onlineOnly)>;

    ConsoleTemplateRequests(DispatcherSession *session, const InstanceNames &names)
        : m_session(session), m_names(names)
    {
    }

    void sendRequest(int code, const QByteArray &payload) override { m_session->sendRequest(code, payload); }
    bool isOnline() const override { return m_session->isOnline(); }
    bool mayRunPython() const override;
    QStringList instanceNames(bool onlineOnly) const override { return m_names ? m_names(onlineOnly) : QStringList(); }

private:
    DispatcherSession *m_session;
    InstanceNames m_names;
};
