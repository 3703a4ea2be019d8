#pragma once

#include <QByteArray>
#include <QObject>

class TemplateRequests;

namespace RTemplateEngine {
class RManager;
}

// Sends the templates confirmed in the editor to the dispatcher: the
// working set's hashes map (1804); the dispatcher then asks for each
// template it lacks (1603), answered from the working set (1803), and
// ends with 1805. The other consoles are told by the dispatcher.
class TemplatePush : public QObject
{
    Q_OBJECT
public:
    TemplatePush(TemplateRequests &requests, RTemplateEngine::RManager *workingSet,
                 RTemplateEngine::RManager *global, QObject *parent = nullptr);

    // After the editor was accepted (its hashes map is filled): sends the
    // map and makes the global set a copy of the working set. Returns the
    // number of templates the dispatcher will ask for (the wait dialog's
    // range), or -1 when offline (nothing is sent or copied).
    int begin();
    bool isRunning() const { return m_running; }

    // The dispatcher's 1603 (the UID on the first line): answered with the
    // template's 1803; false, and nothing sent, for an unknown UID.
    bool answerRequest(const QByteArray &payload);
    // The dispatcher's 1805: the global set follows the working set.
    void finish();

    // The payload of 1803 for one template: UID, MD5, file name and the
    // base64 of its UTF-8 content, one a line.
    static QByteArray contentPayload(int uid, const QString &md5, const QString &fileName,
                                     const QString &content);

signals:
    void templateSent(int count);
    void finished();

private:
    TemplateRequests &m_requests;
    RTemplateEngine::RManager *m_workingSet;
    RTemplateEngine::RManager *m_global;
    bool m_running = false;
    int m_sent = 0;
};
