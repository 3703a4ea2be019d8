#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

#include <rtemplate/RTemplateHash.h>

#include <memory>

class QString;
class TemplatePush;
struct DispatcherMessage;

namespace RTemplateEngine {
class RManager;
}

// Keeps the console's job templates in step with the dispatcher's by
// hashes: the pull (the dispatcher's set replaces the local one, during the
// connection and after another console changed it) and the push after the
// user edited the templates.
class TemplateSyncTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(TemplateSyncTopic)

public:
    TemplateSyncTopic(DispatcherLink &link, Console &console);
    ~TemplateSyncTopic() override;

    // The editor's working set, pushed to the dispatcher once accepted.
    RTemplateEngine::RManager *stagingTemplates() const { return m_staging; }

    // Fetches the next template that differs from the received hashes, or
    // ends the pull.
    void syncTemplates();
    // Runs the templates editor; pushes what the user accepted.
    void configureTemplates();
    // A template file name from the dispatcher that names a file directly
    // in the templates folder.
    static bool isBareTemplateName(const QString &name);

private:
    void handle(const DispatcherMessage &message);
    void receiveHashes(const QByteArray &payload);
    void receiveTemplate(const DispatcherMessage &message);
    void failTemplateStreaming(const QString &error);
    TemplatePush &push();

    RTemplateEngine::RManager *m_staging = nullptr;
    std::unique_ptr<TemplatePush> m_push;
    RTemplateEngine::RTemplateHashesMap m_templateHashes;
};
