#include "SubmissionViewHolder.h"

#include "SubmissionSession.h"
#include "SubmissionView.h"

#include <jobs/job.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SubmissionViewHolder::SubmissionViewHolder(int firstId, int secondId, RTemplateEngine::RManager *manager,
                                           QAbstractItemModel *templates, jobsBaseModel *jobs,
                                           SubmissionSession &session, SubmissionPrompts &prompts,
                                           const SubmissionDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_scroll(new QScrollArea(this))
    , m_submit(new QPushButton(tr("Submit"), this))
    , m_edit(new QPushButton(tr("Edit"), this))
    , m_target(new QLabel(this))
{
    m_view = new SubmissionView(firstId, secondId, manager, templates, session, prompts, defaults);
    m_view->setJobsModel(jobs);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_view);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_target, 1);
    bar->addWidget(m_submit);
    bar->addWidget(m_edit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(bar);

    connect(m_submit, &QPushButton::clicked, m_view, &SubmissionView::submit);
    connect(m_edit, &QPushButton::clicked, m_view, &SubmissionView::edit);
    connect(&m_session, &SubmissionSession::onlineChanged, this, &SubmissionViewHolder::updateBar);
    setTargetFolderId(-1);
}

void SubmissionViewHolder::setTargetFolderId(int id)
{
    m_targetFolderId = id;
    m_target->setText(id < 0 ? tr("Target: queue root") : tr("Target: folder %1").arg(id));
    updateBar();
}

void SubmissionViewHolder::jobLoad(const job *source)
{
    m_view->loadJob(source);
    updateBar();
}

void SubmissionViewHolder::updateBar()
{
    const bool online = m_session.isOnline();
    m_submit->setEnabled(online);
    m_edit->setEnabled(online && m_view->currentJob() && m_view->currentJob()->getJobId() >= 0);
}
