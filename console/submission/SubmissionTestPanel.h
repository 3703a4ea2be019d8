#pragma once

#include "SubmissionDefaults.h"

#include <templates/TemplateTestPanel.h>

class SubmissionHeaders;
class SubmissionPrompts;
class DispatcherSession;
class SubmissionView;
class templatesModel;

// The template test dialog's form: a full submission panel (outside any
// queue folder) over the tested set of templates, with the "Property" and
// "Value" header that sizes its labels. Nothing is checked or sent from it.
class SubmissionTestPanel : public TemplateTestPanel
{
    Q_OBJECT
public:
    SubmissionTestPanel(DispatcherSession &session, SubmissionPrompts &prompts,
                        const SubmissionDefaults &defaults, QWidget *parent = nullptr);

    // The panel is made over the first manager shown, and made again if
    // another one comes.
    void showTemplate(RTemplateEngine::RManager *manager, int uid) override;
    void buildJob(RClientLib::RJob &target) override;
    QWidget *headerBar() override;

    SubmissionView *view() const { return m_view; }

public slots:
    void leftResized(int width);

private:
    void makeView(RTemplateEngine::RManager *manager);

    DispatcherSession &m_session;
    SubmissionPrompts &m_prompts;
    SubmissionDefaults m_defaults;
    SubmissionHeaders *m_headers;
    RTemplateEngine::RManager *m_manager = nullptr;
    templatesModel *m_model = nullptr;
    SubmissionView *m_view = nullptr;
    int m_labelWidth = -1;  // -1 until the header is dragged
};
