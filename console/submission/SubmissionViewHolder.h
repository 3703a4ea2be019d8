#pragma once

#include "SubmissionDefaults.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;
class SubmissionHeaders;
class SubmissionPrompts;
class DispatcherSession;
class SubmissionView;
class SubmissionViewBar;
class job;
class jobPreset;
class jobsBaseModel;

namespace RTemplateEngine {
class RManager;
}

// The bar over the panel: whether and which queue view's selection the
// panel follows. Entries carry the queue view's id under the user role.
class SubmissionViewUpperBar : public QWidget
{
    Q_OBJECT

public:
    using QueueViews = std::function<QList<QPair<int, QString>>()>;
    explicit SubmissionViewUpperBar(QWidget *parent = nullptr);

    void setQueueViews(QueueViews views) { m_queueViews = std::move(views); }
    QCheckBox *followBox() const { return m_follow; }
    QComboBox *viewChooser() const { return m_views; }
    // The view id of the current entry, -1 without one.
    int currentViewId() const;
    bool following() const;

Q_SIGNALS:
    // The followed view went away: the holder forgets its ids.
    void followedViewLost();

public Q_SLOTS:
    void reloadCombo();

private:
    QCheckBox *m_follow;
    QComboBox *m_views;
    QueueViews m_queueViews;
};

// What a panel's form holds, taken from one panel and given to another, so
// that a form the user filled in outlives its dock (a workspace switch
// builds the docks anew).
struct SubmissionForm
{
    std::shared_ptr<job> fields; // a copy of the form's job
    int targetFolderId = -1;
    int loadedJobId = -1;
    QByteArray loadedContent;
    bool changedMeanwhile = false;
    bool edited = false;
};

// The submission dock's content: the bar choosing the followed queue view,
// the panel in a scroll area and the bar with Submit and Edit. It knows the
// queue folder a new job goes into and the queued job the panel shows.
class SubmissionViewHolder : public QWidget
{
    Q_OBJECT

public:
    SubmissionViewHolder(int firstId, int secondId, RTemplateEngine::RManager *manager,
                         QAbstractItemModel *templates, jobsBaseModel *jobs, DispatcherSession &session,
                         SubmissionPrompts &prompts, const SubmissionDefaults &defaults,
                         QWidget *parent = nullptr);

    SubmissionView *view() const { return m_view; }
    SubmissionViewUpperBar *upperBar() const { return m_upper; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *editButton() const { return m_edit; }
    SubmissionViewBar *bottomBar() const { return m_bar; }
    // The console's submission presets the bar offers.
    void setPresets(QList<jobPreset *> *presets, QAbstractItemModel *templates);
    // The queue folder picked for new jobs; -1 for the queue root.
    int targetFolderId() const { return m_targetFolderId; }
    void setTargetFolderId(int id) { m_targetFolderId = id; }
    int loadedJobId() const { return m_loadedJobId; }

    // Asks for a job file: (save, parent, folder) -> the path, empty when
    // cancelled. The default shows the file dialogs.
    using FileChooser = std::function<QString(bool save, QWidget *parent, const QString &folder)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    SubmissionHeaders *headers() const { return m_headers; }

    // The form as the user left it, and a form taken from another panel.
    SubmissionForm form() const;
    void setForm(const SubmissionForm &form);

    // The workspace item's status map ("select", "view").
    void restoreStatusMap(const QMap<QString, QString> &map);
    void saveStatusMap(QMap<QString, QString> *map) const;

public Q_SLOTS:
    void jobSelectionChanged(int viewId, QList<job *> jobs);
    // A job picked in a queue view ("Send job to"): the panel takes a copy
    // and Edit becomes possible; a folder only becomes the target.
    void jobLoad(job *source);
    void jobsDockRenamed(QString name);
    void jobRemoved(long id);
    void jobUpdated(long id);
    void leftResized(int width);
    void loadJob();
    void saveJob();
    void reloadJob();
    // Edit, asking first when the queued job changed at the dispatcher
    // since the panel loaded it and the user has edited the form.
    void editLoadedJob();

private:
    bool editable(const job *queued) const;
    void forgetIds();
    void updateSubmit();
    QString fileSettingsKey() const;
    // The chosen path, with its folder remembered; empty when cancelled.
    QString chooseJobFile(bool save);

    RTemplateEngine::RManager *m_templates;
    jobsBaseModel *m_jobs;
    DispatcherSession &m_session;
    SubmissionPrompts &m_prompts;
    SubmissionViewUpperBar *m_upper;
    SubmissionHeaders *m_headers;
    SubmissionView *m_view;
    QScrollArea *m_scroll;
    SubmissionViewBar *m_bar;
    QPushButton *m_submit;
    QPushButton *m_edit;
    int m_targetFolderId = -1;
    int m_loadedJobId = -1;
    // What the panel loaded of the queued job, and whether the dispatcher
    // changed that since while the user had edited the form.
    QByteArray m_loadedContent;
    bool m_changedMeanwhile = false;
    FileChooser m_chooseFile;
};
