/*
 * Hosts a submission form inside the template test dialog. The view is made lazily over whichever
 * template manager is being tested, made again when the manager changes, and read back into a job
 * when the dialog asks for one. The header's dragged width is remembered so a newly made view gets
 * the same label column.
 */
#include "SubmissionTestPanel.h"

#include "SubmissionHeaders.h"
#include "SubmissionView.h"

#include <jobs/job.h>
#include <templates/templatesModel.h>

#include <rclientlib/RJob.h>

#include <QVBoxLayout>

SubmissionTestPanel::SubmissionTestPanel(DispatcherSession &session, SubmissionPrompts &prompts,
                                         const SubmissionDefaults &defaults, QWidget *parent)
    : TemplateTestPanel(parent)
    , m_session(session)
    , m_prompts(prompts)
    , m_defaults(defaults)
    , m_headers(new SubmissionHeaders(this))
{
    // The layout holds only the view; makeView adds each new one, and deleting the old view takes
    // it out of the layout.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_headers, &SubmissionHeaders::leftResized, this, &SubmissionTestPanel::leftResized);
}

QWidget *SubmissionTestPanel::headerBar()
{
    return m_headers;
}

void SubmissionTestPanel::leftResized(int width)
{
    // Kept so a view made later, after a manager change, starts with the dragged width instead of
    // its own.
    m_labelWidth = width;
    if (m_view)
        m_view->setLabelWidth(width);
}

void SubmissionTestPanel::makeView(RTemplateEngine::RManager *manager)
{
    // The view is built over the model, so it is deleted first.
    delete m_view;
    delete m_model;
    m_view = nullptr;
    m_model = nullptr;
    // With a null manager nothing is rebuilt and the panel stays empty until a manager comes.
    m_manager = manager;
    if (!manager)
        return;
    m_model = new templatesModel(manager, this);
    m_view = new SubmissionView(-1, -1, manager, m_model, m_session, m_prompts, m_defaults, this);
    m_view->setObjectName(QStringLiteral("testSubmissionView"));
    if (m_labelWidth >= 0)
        m_view->setLabelWidth(m_labelWidth);
    layout()->addWidget(m_view);
}

void SubmissionTestPanel::showTemplate(RTemplateEngine::RManager *manager, int uid)
{
    // A second call with the same manager reuses the view.
    if (!m_view || manager != m_manager)
        makeView(manager);
    if (!m_view)
        return;
    // The set may have changed since the last test: the list first, then
    // the form on the template under test.
    m_model->reset();
    m_view->rebuild();
    // Selects the tested template in the engine list when it is listed and loads its section with
    // the job's values.
    m_view->reloadJobFields(uid);
}

void SubmissionTestPanel::buildJob(RClientLib::RJob &target)
{
    if (!m_view) {
        // Without a view the target comes back emptied, with template id -1.
        target.clearJob();
        target.setTemplateID(-1);
        return;
    }
    // Writes the form into the view's own job before that job is copied out.
    m_view->buildJobFromFields();
    target.copyFromJob(*m_view->currentJob(), true, true);
}
