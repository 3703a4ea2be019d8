/*
 * Wraps the submission form in a panel: an upper bar that picks the queue view whose selection the
 * form follows, column headers, a scroll area holding the form, and the button bar. Selecting a
 * job in the followed view loads it into the form, while selecting a folder makes it the Submit
 * target. The holder keeps the loaded job's id, the target folder and a snapshot of the job's
 * record without its run-time state. On a dispatcher update, the snapshots are compared: an
 * unedited form reloads, and an edited form is flagged so that Edit asks before overwriting. Load
 * and Save go through a file chooser that remembers its folder for each panel, and form and
 * setForm carry the whole state to another panel.
 */
#include "SubmissionViewHolder.h"

#include "SubmissionHeaders.h"
#include "SubmissionPrompts.h"
#include "SubmissionView.h"
#include "SubmissionViewBar.h"

#include <core/DispatcherSession.h>

#include <jobs/JobFiles.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rtemplate/RManager.h>
#include <layouts/QFlowLayout.h>
#include <rtemplate/RTemplate.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSettings>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// What the panel shows of a queued job: its record without what the
// dispatcher changes as the job runs.
QByteArray shownContent(const job &queued)
{
    // The run-time fields are zeroed so that progress or status changes alone never count as a
    // content change in jobUpdated.
    RClientLib::RJob record(queued);
    record.setWorkingNodes(0);
    record.setStatus(0);
    record.setProgress(0);
    record.setRequeued(0);
    record.setPaused(false);
    record.setLocked(false);
    record.setArchivied(false);
    record.setStartTime(0);
    record.setEndTime(0);
    record.setUpdateTime(0);
    return record.Marshall();
}

// A check box that may be narrower than its text: the text then ends in an
// ellipsis and shows whole as the tooltip.
class ShrinkingCheckBox : public QCheckBox
{
public:
    ShrinkingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
    {
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    }

    // The minimum width is the full width with the text replaced by one ellipsis. For example, a
    // sizeHint of 170 with text 150 px wide and an ellipsis 8 px wide gives 28.
    QSize minimumSizeHint() const override
    {
        QSize size = sizeHint();
        const QFontMetrics metrics = fontMetrics();
        size.rwidth() -= metrics.horizontalAdvance(text()) - metrics.horizontalAdvance(QChar(0x2026));
        return size;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The text is elided to the width of the contents rectangle the style gives, not to the
        // whole widget.
        const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        option.text = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        painter.drawControl(QStyle::CE_CheckBox, option);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QCheckBox::resizeEvent(event);
        // An empty tooltip when the box is wide enough means no tooltip shows.
        setToolTip(width() < sizeHint().width() ? text() : QString());
    }
};

// The form's scroll area keeps room for the whole form at its narrowest,
// value column and vertical scroll bar included, in the sizes the skin
// gives: the docks beside the panel give way before it.
class FormScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize minimumSizeHint() const override
    {
        QSize size = QScrollArea::minimumSizeHint();
        // For example, with MinimumWidth 300, a 1 px frame and a 16 px scroll bar, room is 318.
        const int room = SubmissionView::MinimumWidth + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        size.setWidth(qMax(size.width(), room));
        return size;
    }
};

} // namespace

SubmissionViewUpperBar::SubmissionViewUpperBar(QWidget *parent)
    : QWidget(parent)
    , m_follow(new ShrinkingCheckBox(tr("Load selection from view"), this))
    , m_views(new QComboBox(this))
{
    m_follow->setChecked(true);
    // The chooser goes under the check box when the panel is narrow.
    auto *layout = new QFlowLayout(2, -1, -1);
    setLayout(layout);
    layout->addWidget(m_follow);
    layout->addWidget(m_views);
    // The chooser is enabled or disabled with the user's clicks on the box.
    connect(m_follow, &QCheckBox::clicked, m_views, &QComboBox::setEnabled);
}

int SubmissionViewUpperBar::currentViewId() const
{
    // -1 when the chooser holds no entry.
    return m_views->currentIndex() < 0 ? -1 : m_views->currentData().toInt();
}

bool SubmissionViewUpperBar::following() const
{
    return m_follow->isChecked();
}

// The chosen view is kept by its id across the reload. If that view is gone, the first entry is
// chosen and followedViewLost tells the holder to forget its ids.
void SubmissionViewUpperBar::reloadCombo()
{
    const int remembered = currentViewId();
    m_views->clear();
    // m_queueViews supplies (id, name) pairs; when it is unset, the list is empty.
    const QList<QPair<int, QString>> views = m_queueViews ? m_queueViews() : QList<QPair<int, QString>>();
    for (const auto &view : views)
        m_views->addItem(QIcon(), view.second, view.first);
    const int found = m_views->findData(remembered);
    if (found >= 0) {
        m_views->setCurrentIndex(found);
    } else {
        m_views->setCurrentIndex(0);
        emit followedViewLost();
    }
    if (views.isEmpty()) {
        m_follow->setChecked(false);
        m_follow->setEnabled(false);
        m_views->setEnabled(false);
        emit followedViewLost();
    } else {
        m_follow->setEnabled(true);
        m_views->setEnabled(m_follow->isChecked());
    }
}

SubmissionViewHolder::SubmissionViewHolder(int firstId, int secondId, RTemplateEngine::RManager *manager,
                                           QAbstractItemModel *templates, jobsBaseModel *jobs,
                                           DispatcherSession &session, SubmissionPrompts &prompts,
                                           const SubmissionDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_templates(manager)
    , m_jobs(jobs)
    , m_session(session)
    , m_prompts(prompts)
    , m_upper(new SubmissionViewUpperBar(this))
    , m_headers(new SubmissionHeaders(this))
    , m_scroll(new FormScrollArea(this))
{
    // The view is created without a parent; setWidget hands it to the scroll area.
    m_view = new SubmissionView(firstId, secondId, manager, templates, session, prompts, defaults);
    m_view->setJobsModel(jobs);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_view);
    m_bar = new SubmissionViewBar(m_view, prompts, this);
    // There is no preset list until the console passes one through setPresets.
    m_bar->setPresets(nullptr, templates);
    m_submit = m_bar->submitButton();
    m_edit = m_bar->editButton();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetMinimumSize makes the panel's minimum follow its children's minimum hints, including the
    // scroll area's room for the form.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(m_upper);
    layout->addWidget(m_headers);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_bar);

    connect(m_submit, &QPushButton::clicked, m_view, &SubmissionView::submit);
    // Edit goes through the holder so that it can ask about changes made at the dispatcher first.
    connect(m_edit, &QPushButton::clicked, this, &SubmissionViewHolder::editLoadedJob);
    connect(&m_session, &DispatcherSession::onlineChanged, this, &SubmissionViewHolder::updateSubmit);
    connect(m_upper, &SubmissionViewUpperBar::followedViewLost, this, &SubmissionViewHolder::forgetIds);
    m_headers->setFixedHeight(QFontMetrics(font()).height() + 8);
    connect(m_headers, &SubmissionHeaders::leftResized, this, &SubmissionViewHolder::leftResized);
    // The headers scroll sideways together with the form.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, m_headers, &SubmissionHeaders::setOffset);
    connect(m_bar->loadButton(), &QPushButton::clicked, this, &SubmissionViewHolder::loadJob);
    connect(m_bar->saveButton(), &QPushButton::clicked, this, &SubmissionViewHolder::saveJob);
    // The chooser is held as a function member; by default it uses Qt's file dialogs.
    m_chooseFile = [](bool save, QWidget *parent, const QString &folder) {
        const QString filter = tr("Rovane Jobs (*.jxl)");
        return save ? QFileDialog::getSaveFileName(parent, tr("Choose a file"), folder, filter)
                    : QFileDialog::getOpenFileName(parent, tr("Choose a file"), folder, filter);
    };
    // Edit stays off until a job that editable accepts is loaded.
    m_edit->setEnabled(false);
    updateSubmit();
}

void SubmissionViewHolder::leftResized(int width)
{
    m_view->setLabelWidth(width);
}

QString SubmissionViewHolder::fileSettingsKey() const
{
    // The key holds both panel ids, so each panel remembers its own folder.
    return QStringLiteral("fileSelectorsCaches/Submission/Load/%1/%2").arg(m_view->secondId()).arg(m_view->firstId());
}

QString SubmissionViewHolder::chooseJobFile(bool save)
{
    QSettings settings;
    const QString path = m_chooseFile(save, this, settings.value(fileSettingsKey()).toString());
    if (path.isEmpty())
        return path;
    const QFileInfo chosen(path);
    // The folder of the chosen file is stored, or the path itself when a directory was chosen.
    settings.setValue(fileSettingsKey(), chosen.isDir() ? path : chosen.absolutePath());
    return path;
}

void SubmissionViewHolder::loadJob()
{
    const QString path = chooseJobFile(false);
    if (path.isEmpty())
        return;
    QList<job *> jobs;
    QString address;
    QString user;
    QString error;
    bool read = false;
    {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        read = loadJobsFile(path, jobs, address, user, nullptr, false, &error);
        QApplication::restoreOverrideCursor();
    }
    if (!read) {
        // The reader's own texts end with a full stop: the box's gives one.
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        m_prompts.fileFailed(this, tr("Cannot read file %1:\n%2.").arg(path, error));
    } else if (!jobs.isEmpty()) {
        // Only the first job in the file is used.
        m_view->currentJob()->copyFrom(jobs.first(), true, false);
        m_view->reloadJobFields(m_view->currentJob()->getTemplateID());
    }
    // Every job the reader returned is released, whether or not the read succeeded.
    for (job *loaded : qAsConst(jobs))
        loaded->Release();
}

void SubmissionViewHolder::saveJob()
{
    QString path = chooseJobFile(true);
    if (path.isEmpty())
        return;
    // Load lists job files by their extension: a bare name gets it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".jxl");
    // The form is written into the job first, so the file holds the values shown on screen.
    m_view->buildJobFromFields();
    QString error;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool written = saveJobsFile(path, {m_view->currentJob()}, false, QString(), QString(), nullptr, false, &error);
    QApplication::restoreOverrideCursor();
    if (!written)
        m_prompts.fileFailed(this, tr("Cannot write file %1:\n%2.").arg(path, error));
}

void SubmissionViewHolder::reloadJob()
{
    m_view->reloadJobFields(m_view->currentJob()->getTemplateID());
}

void SubmissionViewHolder::setPresets(QList<jobPreset *> *presets, QAbstractItemModel *templates)
{
    m_bar->setPresets(presets, templates);
}

SubmissionForm SubmissionViewHolder::form() const
{
    SubmissionForm form;
    // Even though form is const, this writes the fields into the view's job. The copy is owned by
    // the shared pointer, whose deleter calls Release.
    m_view->buildJobFromFields();
    form.fields.reset(new job, [](job *copy) { copy->Release(); });
    form.fields->copyFrom(m_view->currentJob(), true, true);
    form.targetFolderId = m_targetFolderId;
    form.loadedJobId = m_loadedJobId;
    form.loadedContent = m_loadedContent;
    form.changedMeanwhile = m_changedMeanwhile;
    form.edited = m_view->edited();
    return form;
}

void SubmissionViewHolder::setForm(const SubmissionForm &form)
{
    // A form without fields is ignored and leaves the panel unchanged.
    if (!form.fields)
        return;
    m_view->loadJob(form.fields.get());
    // The carried flag is set after loadJob, so it is the value that remains.
    m_view->setEdited(form.edited);
    m_targetFolderId = form.targetFolderId;
    m_loadedJobId = form.loadedJobId;
    m_loadedContent = form.loadedContent;
    m_changedMeanwhile = form.changedMeanwhile;
    // Edit is enabled only when there is a jobs model and the loaded job is still in it and
    // editable.
    m_edit->setEnabled(m_jobs && editable(m_jobs->findJob(m_loadedJobId)));
}

void SubmissionViewHolder::restoreStatusMap(const QMap<QString, QString> &map)
{
    QComboBox *chooser = m_upper->viewChooser();
    // An empty map selects the first view and leaves the follow box as it is.
    if (map.isEmpty()) {
        chooser->setCurrentIndex(0);
        return;
    }
    m_upper->followBox()->setChecked(map.value(QStringLiteral("select")).toInt() != 0);
    // Reads the same keys saveStatusMap writes. An unknown view id falls back to the first entry.
    const int found = chooser->findData(map.value(QStringLiteral("view"), QStringLiteral("-1")).toInt());
    chooser->setCurrentIndex(found >= 0 ? found : 0);
}

void SubmissionViewHolder::saveStatusMap(QMap<QString, QString> *map) const
{
    if (!map)
        return;
    map->insert(QStringLiteral("select"), m_upper->following() ? QStringLiteral("1") : QStringLiteral("0"));
    map->insert(QStringLiteral("view"), QString::number(m_upper->currentViewId()));
}

void SubmissionViewHolder::jobSelectionChanged(int viewId, QList<job *> jobs)
{
    // The event is ignored unless the panel follows the view that sent it. An empty selection only
    // clears the target folder.
    if (!m_upper->following() || viewId != m_upper->currentViewId())
        return;
    if (jobs.isEmpty())
        m_targetFolderId = -1;
    else
        jobLoad(jobs.first());
}

bool SubmissionViewHolder::editable(const job *queued) const
{
    // A job can be edited only if it is not a folder, not locked, and its template is known to the
    // manager.
    if (!queued || queued->isFolder() || queued->getLocked() || !m_templates)
        return false;
    RTemplateEngine::RTemplate *templ = m_templates->getTemplate(queued->getTemplateID());
    if (!templ)
        return false;
    // getTemplate hands out a reference, which is released once existence is checked.
    templ->Release();
    return true;
}

void SubmissionViewHolder::jobLoad(job *source)
{
    if (!source)
        return;
    // A folder becomes the Submit target and leaves the form as it is. A job is loaded, its parent
    // becomes the target, and its snapshot is taken.
    if (source->isFolder()) {
        m_targetFolderId = source->getJobId();
    } else {
        m_view->loadJob(source);
        m_targetFolderId = source->getParentId();
        m_loadedContent = shownContent(*source);
    }
    // The form now matches the loaded record, so no earlier dispatcher change is pending.
    m_changedMeanwhile = false;
    m_loadedJobId = source->getJobId();
    m_edit->setEnabled(editable(source));
}

void SubmissionViewHolder::jobsDockRenamed(QString name)
{
    Q_UNUSED(name)
    m_upper->reloadCombo();
}

void SubmissionViewHolder::jobRemoved(long id)
{
    // A removed target folder sends Submit to the queue root.
    if (id == m_targetFolderId)
        m_targetFolderId = -1;
    if (id == m_loadedJobId) {
        forgetIds();
        m_view->loadJob(nullptr);
        m_edit->setEnabled(false);
    }
}

// The panel follows a change of the loaded job at the dispatcher (another
// user, a queue action) while the user has not edited the form; an edited
// form is kept, and Edit asks before it overwrites the change.
void SubmissionViewHolder::jobUpdated(long id)
{
    if (id != m_loadedJobId)
        return;
    // Edit ends up enabled only through editable(queued), so a job missing from the model leaves
    // it off.
    m_edit->setEnabled(false);
    job *queued = m_jobs ? m_jobs->findJob(int(id)) : nullptr;
    if (queued && !queued->isFolder()) {
        const QByteArray content = shownContent(*queued);
        // For example, an update that changes only progress gives equal snapshots and nothing
        // happens.
        if (content != m_loadedContent) {
            if (m_view->edited()) {
                m_changedMeanwhile = true;
            } else {
                m_view->loadJob(queued);
                m_changedMeanwhile = false;
            }
            // The snapshot is updated in both cases, so the next update compares against the
            // latest dispatcher state.
            m_loadedContent = content;
        }
    }
    m_edit->setEnabled(editable(queued));
}

void SubmissionViewHolder::editLoadedJob()
{
    if (m_changedMeanwhile
        && !m_prompts.ask(this, tr("This job has been changed on the Dispatcher service since the panel "
                                   "loaded it. Edit replaces those changes with the values shown here.\n"
                                   "Do you want to continue?")))
        return;
    // Cleared so that a second Edit does not ask again.
    m_changedMeanwhile = false;
    m_view->edit();
}

// Only the ids and the flag are reset; the form's content stays.
void SubmissionViewHolder::forgetIds()
{
    m_targetFolderId = -1;
    m_loadedJobId = -1;
    m_changedMeanwhile = false;
}

void SubmissionViewHolder::updateSubmit()
{
    // Submit is enabled only while the dispatcher session is online.
    m_submit->setEnabled(m_session.isOnline());
}
