#pragma once

#include "SubmissionDefaults.h"

#include <QWidget>

class QAbstractItemModel;
class QLabel;
class QPushButton;
class QScrollArea;
class SubmissionPrompts;
class SubmissionSession;
class SubmissionView;
class job;
class jobsBaseModel;

namespace RTemplateEngine {
class RManager;
}

// The submission dock's content: the panel in a scroll area over a bar with
// Submit and Edit. It follows the job picked in a queue view and knows the
// queue folder a new job goes into.
class SubmissionViewHolder : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int submissionTargetFolderId READ targetFolderId)

public:
    SubmissionViewHolder(int firstId, int secondId, RTemplateEngine::RManager *manager,
                         QAbstractItemModel *templates, jobsBaseModel *jobs, SubmissionSession &session,
                         SubmissionPrompts &prompts, const SubmissionDefaults &defaults,
                         QWidget *parent = nullptr);

    SubmissionView *view() const { return m_view; }
    // The queue folder picked for new jobs; -1 for the queue root.
    int targetFolderId() const { return m_targetFolderId; }
    void setTargetFolderId(int id);

public Q_SLOTS:
    // A job picked in a queue view ("Send job to"): the panel takes it over
    // and Edit becomes possible; null goes back to a new job.
    void jobLoad(const job *source);

private:
    void updateBar();

    SubmissionSession &m_session;
    SubmissionView *m_view;
    QScrollArea *m_scroll;
    QPushButton *m_submit;
    QPushButton *m_edit;
    QLabel *m_target;
    int m_targetFolderId = -1;
};
