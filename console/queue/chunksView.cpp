#include "chunksView.h"
#include "QueueLog.h"

#include "IconLoader.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "WidgetsEnvironment.h"
#include "chunksTree.h"
#include "KeyboardContextMenu.h"

#include <DispatcherMessageCodes.h>
#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <core/EpochTime.h>
#include <core/ViewHost.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rframework/RStringHelper.h>

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

namespace ChunkStatus = RClientLib::ChunkStatus;
namespace HistoryStatus = RClientLib::HistoryStatus;

namespace {

QString timeText(qint64 seconds)
{
    return EpochTime::shortText(seconds);
}

QString spanText(qint64 span)
{
    const qint64 hours = span / 3600;
    const qint64 minutes = (span - hours * 3600) / 60;
    const qint64 seconds = span - hours * 3600 - minutes * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

// The time between two times, none while either is missing.
QString spanBetween(qint64 start, qint64 end)
{
    return start > 0 && end > 0 ? spanText(end - start) : QString();
}

QString frameNumber(float value, bool floating)
{
    return floating ? QString::number(double(value), 'f', 3) : QString::number(int(value));
}

// The frame texts of columns 1 and 2 for a packet type.
void setFrameTexts(QTreeWidgetItem *row, int packetType, float start, float end, float by,
                   int frameStart, int frameStep, bool floating)
{
    if (packetType == 1) {
        row->setText(1, QStringLiteral("%1 to %2")
                            .arg(frameNumber(start, floating), frameNumber(end, floating)));
        // A zero step would divide by zero: such a chunk counts one frame.
        int n = 1;
        if (by != 0.0f) {
            const float frames = (end - start + by) / by;
            if (frames >= 1.0f && frames < 2147483647.0f)
                n = int(frames);
        }
        const qint64 last = qint64(frameStart) + qint64(n - 1) * frameStep;
        row->setText(2, QStringLiteral("%1 to %2").arg(frameStart).arg(last));
    } else if (packetType == 2) {
        row->setText(1, QStringLiteral("%1px to %2px").arg(int(end)).arg(int(by)));
    } else {
        row->setText(1, QObject::tr("No frames"));
    }
    row->setData(1, Qt::UserRole, double(start));
    row->setData(2, Qt::UserRole, double(start));
}

bool isRequeueable(int status)
{
    return status == ChunkStatus::Submitted || status == ChunkStatus::Completed
           || status == ChunkStatus::Warnings || status == ChunkStatus::Errors;
}

} // namespace

chunksView::chunksView(job *item, const QueueContext &context, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_context(context), m_job(item)
{
    if (item)
        m_jobId = item->getJobId();
    if (innerDialog->objectName().isEmpty())
        innerDialog->setObjectName(QStringLiteral("chunksViewClass"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_historyButton = new QPushButton(tr("Gather chunks history"), innerDialog);
    m_historyButton->setObjectName(QStringLiteral("downloadChunksHistory"));
    m_progress = new QProgressBar(innerDialog);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setValue(15);
    m_progress->setTextVisible(false);
    m_tree = new chunksTree(
        [](int key, Qt::KeyboardModifiers modifiers) {
            return commands().bound(key, modifiers) != nullptr;
        },
        innerDialog);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setEnabled(false);
    m_invalidated = new QLabel(tr("The chunks view content is no longer valid. Please refresh it "
                                  "using the refresh icon at the top of the window header."),
                               innerDialog);
    m_invalidated->setObjectName(QStringLiteral("chunksInvalidatedLabel"));
    m_invalidated->setWordWrap(true);
    layout->addWidget(m_historyButton);
    layout->addWidget(m_progress);
    layout->addWidget(m_tree);
    layout->addWidget(m_invalidated);
    innerDialog->resize(418, 384);

    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_invalidated->hide();
    m_historyButton->hide();
    m_tree->onShortcut = [this](int key, Qt::KeyboardModifiers modifiers) {
        shortcut(key, modifiers);
    };
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &chunksView::showContextMenu);
    new KeyboardContextMenu(m_tree, [this](const QPoint &at) { openContextMenu(at); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &chunksView::itemDoubleClicked);
    connect(m_historyButton, &QPushButton::clicked, this, &chunksView::downloadChunksHistory);
    connect(context.preferences, &consolePreferences::displayChanged, this,
            &chunksView::updateChunks);

    m_tree->setHeaderLabels({tr("Id"), tr("Absolute frames"), tr("Relative frames"), tr("Status"),
                             tr("Requeued"), tr("Starting time"), tr("Ending time"),
                             tr("Time span"), tr("Rendered by"), tr("Results")});
    for (int column = 1; column <= 8; ++column)
        m_tree->headerItem()->setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);

    const bool resources = WidgetsEnvironment::resourcesInUse();
    const QString group = QStringLiteral("Jobs/");
    IconLoader::loadIcon(resources, m_onQueueIcon, group, QStringLiteral("jobs/onqueue"));
    IconLoader::loadIcon(resources, m_startedIcon, group, QStringLiteral("jobs/started"));
    IconLoader::loadIcon(resources, m_completedIcon, group, QStringLiteral("jobs/completed"));
    IconLoader::loadIcon(resources, m_warningIcon, group, QStringLiteral("jobs/warning"));
    IconLoader::loadIcon(resources, m_errorIcon, group, QStringLiteral("jobs/error"));

    m_reset = new QAction(tr("Reset requeue counter"), this);
    auto labelled = [](const QString &text, const char *slot) {
        return commands().label(text, QLatin1String(slot));
    };
    m_requeue = new QAction(labelled(tr("Requeue chunk  "), "chunkActionRequeue"), this);
    m_complete = new QAction(labelled(tr("Set chunk as completed  "), "chunkActionComplete"), this);
    m_openLog = new QAction(labelled(tr("Open chunk's log  "), "chunkActionOpenLog"), this);
    m_openLogExt = new QAction(
        labelled(tr("Open chunk's log in external viewer  "), "chunkActionOpenLogExt"), this);
    connect(m_reset, &QAction::triggered, this, &chunksView::chunkActionResetRequeue);
    connect(m_requeue, &QAction::triggered, this, &chunksView::chunkActionRequeue);
    connect(m_complete, &QAction::triggered, this, &chunksView::chunkActionComplete);
    connect(m_openLog, &QAction::triggered, this, &chunksView::chunkActionOpenLog);
    connect(m_openLogExt, &QAction::triggered, this, &chunksView::chunkActionOpenLogExt);
    m_menu = new QMenu(this);
    m_menu->addAction(m_requeue);
    m_menu->addAction(m_complete);
    m_menu->addSeparator();
    m_menu->addAction(m_reset);
    m_menu->addSeparator();
    m_menu->addAction(m_openLog);
    m_menu->addAction(m_openLogExt);
    m_menu->addSeparator();
    m_scriptsMenu = m_menu->addMenu(tr("Scripts"));
    m_scriptsMapper = new QSignalMapper(this);
    connect(m_scriptsMapper, &QSignalMapper::mappedObject, this, &chunksView::onScriptAction);

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setRefreshButtonVisible(true);
    setDialogName(QStringLiteral("chunksView"));
    connect(this, &QSkinnedDialog::refresh, this, &chunksView::refreshChunks);
    applySkin();
}

const chunksView::Commands &chunksView::commands()
{
    using namespace RClientLib::Rights;
    // Requeue and complete need a job the user may manage: his own with
    // either right, another's with the right over others' jobs.
    constexpr JobRights manages{ManageOwnJobs | ManageOthersJobs, ManageOthersJobs};
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The keys work on the user's own job only, for a user who may manage
    // both his own jobs and others', archived or not; the menu's requeue
    // and complete need a job that is not archived, its log entries and the
    // requeue counter's reset anyone (the dispatcher answers a user it
    // refuses with its own message).
    static const Commands table(QList<Command>{
        {"chunkActionRequeue", Qt::Key_R, ctrl, OwnJobBothRights, LiveJob, manages,
         [](chunksView &view) { view.chunkAction(MessageCode::RequeueChunks, Include::Requeue); }},
        {"chunkActionComplete", Qt::Key_C, ctrl, OwnJobBothRights, LiveJob, manages,
         [](chunksView &view) {
             view.chunkAction(MessageCode::CompleteChunks, Include::Complete);
         }},
        {"chunkActionResetRequeue", 0, Qt::NoModifier, Anyone, Anyone, JobRights{},
         [](chunksView &view) {
             view.chunkAction(MessageCode::ResetAndRequeueChunks, Include::All);
         }},
        {"chunkActionOpenLog", Qt::Key_L, ctrl, OwnJobBothRights, Anyone, JobRights{},
         [](chunksView &view) { view.openChunkLog(false); }},
        {"chunkActionOpenLogExt", Qt::Key_E, ctrl, OwnJobBothRights, Anyone, JobRights{},
         [](chunksView &view) { view.openChunkLog(true); }},
    });
    return table;
}

chunksView::~chunksView()
{
    clearTables();
    clearHistory();
}

job *chunksView::currentJob() const
{
    if (m_context.jobs)
        return m_context.jobs->findJob(m_jobId);
    return m_job.data();
}

void chunksView::clearTables()
{
    for (chunk *held : qAsConst(m_chunkOfRow))
        held->Release();
    m_rowOfChunk.clear();
    m_chunkOfRow.clear();
    m_historyOfRow.clear();
}

void chunksView::clearHistory()
{
    m_historyOfRow.clear();
    for (historyChunk *record : qAsConst(m_history))
        record->Release();
    m_history.clear();
}

void chunksView::clearTree()
{
    clearTables();
    m_tree->clear();
}

void chunksView::setProgressRange(int minimum, int maximum)
{
    m_progress->setRange(minimum, qMax(minimum, maximum));
}

void chunksView::setProgressValue(int value)
{
    m_progress->setValue(value);
}

void chunksView::setProgressVisible(bool visible)
{
    m_progress->setVisible(visible);
}

void chunksView::setTreeEnabled(bool enabled)
{
    m_tree->setEnabled(enabled);
}

void chunksView::fillChunkRow(QTreeWidgetItem *row, const chunk *item)
{
    const int status = item->getStatus();
    const qint64 start = item->getStartingTime();
    const qint64 end = item->getEndingTime();
    const job *owner = item->ownerJob();
    const int packetType = owner ? owner->getPacketType() : 0;
    QString statusText;
    QIcon icon;
    switch (status) {
    case ChunkStatus::OnHold:
        statusText = tr("On hold");
        icon = m_onQueueIcon;
        break;
    case ChunkStatus::Submitted:
        statusText = tr("Submitted");
        icon = m_startedIcon;
        break;
    case ChunkStatus::Completed:
        statusText = tr("Completed");
        icon = m_completedIcon;
        break;
    case ChunkStatus::Warnings:
        statusText = tr("Reported warnings");
        icon = m_warningIcon;
        break;
    default:
        statusText = tr("Reported errors");
        icon = m_errorIcon;
        break;
    }
    row->setText(0, QStringLiteral("%1").arg(item->getChunkId()));
    row->setIcon(0, icon);
    for (int column = 1; column <= 9; ++column)
        row->setText(column, QString());
    if (owner)
        setFrameTexts(row, packetType, item->getStartFrame(), item->getEndFrame(),
                      item->getByFrame(), item->getFrameStart(), item->getFrameStep(),
                      m_context.preferences->showFloating);
    row->setText(3, statusText);
    row->setText(4, QStringLiteral("%1").arg(item->getRequeued()));
    if (status != ChunkStatus::OnHold)
        row->setText(5, timeText(start));
    if (status != ChunkStatus::OnHold && status != ChunkStatus::Submitted) {
        row->setText(6, timeText(end));
        row->setText(7, spanBetween(start, end));
    }
    if (status != ChunkStatus::OnHold || (owner && packetType != 1 && packetType != 2))
        row->setText(8, QString::fromUtf8(item->getRenderedBy()));
    row->setText(9, QStringLiteral("%1").arg(QString::fromUtf8(item->getResult())));
    row->setData(5, Qt::UserRole, start);
    row->setData(6, Qt::UserRole, end);
    row->setData(7, Qt::UserRole, end - start);
    for (int column = 1; column <= 8; ++column)
        row->setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
}

void chunksView::fillHistoryRow(QTreeWidgetItem *row, const historyChunk *record)
{
    const qint64 start = record->getStartTime();
    const qint64 end = record->getEndTime();
    QString statusText;
    QIcon icon;
    switch (record->getStatus()) {
    case HistoryStatus::Completed:
        statusText = tr("Completed");
        icon = m_completedIcon;
        break;
    case HistoryStatus::CompletedWarnings:
        statusText = tr("Completed with warnings");
        icon = m_warningIcon;
        break;
    case HistoryStatus::CompletedErrors:
    case HistoryStatus::TimedOut:
        statusText = tr("Completed with errors");
        icon = m_errorIcon;
        break;
    default:
        statusText = tr("Aborted");
        icon = m_startedIcon;
        break;
    }
    row->setText(0, QStringLiteral("%1").arg(record->getId()));
    row->setIcon(0, icon);
    const jobsBaseModel *model = m_context.jobs;
    if (const job *owner = model ? model->findJob(record->getJobId()) : nullptr)
        setFrameTexts(row, owner->getPacketType(), record->getStartFrame(), record->getEndFrame(),
                      record->getByFrame(), record->getStartingNumber(), record->getStepBy(),
                      m_context.preferences->showFloating);
    row->setText(3, statusText);
    row->setText(4, QStringLiteral("0"));
    row->setText(5, timeText(start));
    row->setText(6, timeText(end));
    row->setText(7, spanBetween(start, end));
    row->setText(8, QString::fromUtf8(record->getRenderingHost()));
    row->setText(9, QString::fromUtf8(record->getResult()));
    row->setData(5, Qt::UserRole, start);
    row->setData(6, Qt::UserRole, end);
    row->setData(7, Qt::UserRole, end - start);
    for (int column = 1; column <= 8; ++column)
        row->setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
}

void chunksView::fillTree()
{
    m_tree->setSortingEnabled(false);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->clear();
    clearTables();
    const job *item = currentJob();
    if (item && item->chunks()) {
        const QList<chunk *> chunks = *item->chunks();
        for (chunk *held : chunks) {
            auto *row = new chunksTreeItem(m_tree);
            row->setData(0, Qt::UserRole, held->getChunkId());
            held->Retain();
            m_rowOfChunk.insert(held, row);
            m_chunkOfRow.insert(row, held);
            fillChunkRow(row, held);
            const QList<historyChunk *> records = m_history.values(held->getChunkId());
            for (historyChunk *record : records) {
                auto *child = new chunksTreeItem(row);
                m_historyOfRow.insert(child, record);
                fillHistoryRow(child, record);
            }
        }
    }
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    // The first rows set the columns to their texts; the user's widths stay
    // over later refreshes.
    if (!m_columnsFitted && m_tree->topLevelItemCount() > 0) {
        for (int column = 0; column < m_tree->columnCount(); ++column)
            m_tree->resizeColumnToContents(column);
        m_columnsFitted = true;
    }
    if (m_pendingChunk != -1) {
        const int pending = m_pendingChunk;
        m_pendingChunk = -1;
        selectChunk(pending, m_pendingOpenLog);
    }
    m_historyButton->show();
    m_invalidated->hide();
    m_tree->show();
}

void chunksView::updateChunks()
{
    for (auto it = m_chunkOfRow.cbegin(); it != m_chunkOfRow.cend(); ++it)
        fillChunkRow(it.key(), it.value());
}

void chunksView::updateChunk(chunk *updated)
{
    if (QTreeWidgetItem *row = m_rowOfChunk.value(updated))
        fillChunkRow(row, updated);
}

void chunksView::addHistoryChunk(historyChunk *record)
{
    if (record)
        m_history.insert(record->getChunkId(), record);
}

void chunksView::historyDownloadFinished()
{
    m_historyButton->setEnabled(true);
    m_progress->hide();
    setRefreshButtonVisible(true);
}

void chunksView::selectChunk(int chunkId, bool openLog)
{
    if (m_chunkOfRow.isEmpty()) {
        m_pendingChunk = chunkId;
        m_pendingOpenLog = openLog;
        return;
    }
    m_tree->clearSelection();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = m_tree->topLevelItem(i);
        if (row->data(0, Qt::UserRole).toInt() != chunkId)
            continue;
        row->setSelected(true);
        m_tree->scrollToItem(row, QAbstractItemView::EnsureVisible);
        if (openLog)
            openChunkLog(false);
        return;
    }
}

QList<chunk *> chunksView::selectedChunks() const
{
    QList<chunk *> chunks;
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    for (QTreeWidgetItem *row : rows) {
        if (chunk *held = m_chunkOfRow.value(row))
            chunks.append(held);
    }
    return chunks;
}

void chunksView::chunkAction(int code, Include include)
{
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    if (rows.isEmpty())
        return;
    const chunk *first = m_chunkOfRow.value(rows.first());
    if (!first)
        return;
    const int jobId = first->getJobId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString ids;
    int count = 0;
    auto flush = [&]() {
        ids.chop(1);
        m_context.session->sendRequest(code,
                                       QStringLiteral("%1\n%2\n").arg(jobId).arg(ids).toUtf8());
        ids.clear();
        count = 0;
    };
    for (QTreeWidgetItem *row : rows) {
        const chunk *held = m_chunkOfRow.value(row);
        if (!held)
            continue;
        const int status = held->getStatus();
        if ((include == Include::Requeue && !isRequeueable(status))
            || (include == Include::Complete && status != ChunkStatus::OnHold
                && status != ChunkStatus::Submitted))
            continue;
        ids += QStringLiteral("%1,").arg(held->getChunkId());
        if (++count == IdsPerMessage)
            flush();
    }
    if (count > 0 && jobId != -1)
        flush();
    QApplication::restoreOverrideCursor();
}

// Reached by the menu and by double click: the menu's rules.
void chunksView::chunkActionRequeue()
{
    chunksActions(QStringLiteral("chunkActionRequeue"));
}

void chunksView::chunkActionComplete()
{
    chunksActions(QStringLiteral("chunkActionComplete"));
}

void chunksView::chunkActionResetRequeue()
{
    chunksActions(QStringLiteral("chunkActionResetRequeue"));
}

void chunksView::chunkActionOpenLog()
{
    chunksActions(QStringLiteral("chunkActionOpenLog"));
}

void chunksView::chunkActionOpenLogExt()
{
    chunksActions(QStringLiteral("chunkActionOpenLogExt"));
}

void chunksView::openChunkLog(bool external)
{
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    if (rows.isEmpty())
        return;
    QString renderedBy;
    int jobId = 0, chunkId = 0;
    qint64 start = 0;
    if (const chunk *held = m_chunkOfRow.value(rows.first())) {
        renderedBy = QString::fromUtf8(held->getRenderedBy());
        jobId = held->getJobId();
        chunkId = held->getChunkId();
        start = held->getStartingTime();
    } else if (const historyChunk *record = m_historyOfRow.value(rows.first())) {
        renderedBy = QString::fromUtf8(record->getRenderingHost());
        jobId = record->getJobId();
        chunkId = record->getChunkId();
        start = record->getStartTime();
    } else {
        return;
    }
    const jobsBaseModel *model = m_context.jobs;
    const job *owner = model ? model->findJob(jobId) : nullptr;
    QString name = QStringLiteral("%timestamp%.%job_id%.%chunk_id%.%instancename%.%job_name%");
    if (owner) {
        QString instance = renderedBy;
        instance.replace(QLatin1Char('.'), QLatin1Char('_'));
        name.replace(QLatin1String("%job_id%"), QString::number(jobId));
        name.replace(QLatin1String("%chunk_id%"), QString::number(chunkId));
        name.replace(QLatin1String("%job_name%"), QString::fromUtf8(owner->getName()));
        name.replace(QLatin1String("%instancename%"), instance);
        name.replace(QLatin1String("%timestamp%"), QString::number(start));
        name.replace(QLatin1String("%datetime%"), RFramework::RStringHelper::FormatTime(start));
    }
    if (!services().openChunkLog) {
        qCWarning(lcQueue, "chunks window: no remote log browser to open a chunk's log");
        return;
    }
    const bool opened = owner && services().openChunkLog(renderedBy, name, external);
    if (!opened)
        QSkinnedMessageBox::critical(nullptr, RovaneTexts::title(),
                                     tr("Cannot track log file source. Client unavailable or "
                                        "invalid chunk's data!"),
                                     QMessageBox::Ok);
}

bool chunksView::prepareContextMenu()
{
    if (services().buildScriptsMenu)
        services().buildScriptsMenu(m_scriptsMenu, m_scriptsMapper, 3);
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    if (rows.isEmpty())
        return false;
    bool log = false, requeue = false, complete = false;
    for (QTreeWidgetItem *row : rows) {
        if (m_historyOfRow.contains(row)) {
            log = true;
            continue;
        }
        const chunk *held = m_chunkOfRow.value(row);
        if (!held)
            continue;
        const int status = held->getStatus();
        if (status == ChunkStatus::Completed || status == ChunkStatus::Warnings
            || status == ChunkStatus::Errors) {
            requeue = true;
            log = true;
        } else if (status == ChunkStatus::Submitted) {
            requeue = true;
            complete = true;
        } else if (status == ChunkStatus::OnHold) {
            complete = true;
        }
        if (held->getRenderedBy().startsWith("From management"))
            log = false;
    }
    auto menuAllows = [this](const char *command) {
        const Command *row = commands().row(QLatin1String(command));
        return row && permits(*row, row->menuRule);
    };
    m_requeue->setEnabled(requeue && menuAllows("chunkActionRequeue"));
    m_complete->setEnabled(complete && menuAllows("chunkActionComplete"));
    m_openLog->setEnabled(log && menuAllows("chunkActionOpenLog"));
    m_openLogExt->setEnabled(log && menuAllows("chunkActionOpenLogExt"));
    m_reset->setEnabled(true);
    return true;
}

void chunksView::showContextMenu(const QPoint &)
{
    openContextMenu(QCursor::pos());
}

void chunksView::openContextMenu(const QPoint &globalPos)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool show = prepareContextMenu();
    QApplication::restoreOverrideCursor();
    if (show)
        m_menu->popup(globalPos);
}

void chunksView::itemDoubleClicked(QTreeWidgetItem *item, int)
{
    const int action = m_context.preferences->chunkViewDoubleClickAction;
    if (const chunk *held = m_chunkOfRow.value(item)) {
        const int status = held->getStatus();
        if (action == 0 && isRequeueable(status))
            chunkActionOpenLog();
        else if (action == 1 && isRequeueable(status))
            chunkActionRequeue();
        else if (action == 1)
            chunkActionComplete();
    } else if (m_historyOfRow.contains(item) && action == 0) {
        chunkActionOpenLog();
    }
}

// The one test of a command's rights and of one of its rules.
bool chunksView::permits(const Command &row, int rule) const
{
    using namespace RClientLib::Rights;
    const job *item = currentJob();
    const DispatcherSession &session = *m_context.session;
    const bool own = item && item->isOwnJob();
    const bool needsRights = row.rights.own != 0 || row.rights.others != 0;
    if (needsRights && (!item || !row.rights.heldFor(session, own, !own)))
        return false;
    switch (Rule(rule)) {
    case Anyone:
        return true;
    case OwnJobBothRights:
        return own && session.hasRight(ManageOwnJobs) && session.hasRight(ManageOthersJobs);
    case LiveJob:
        return item && !item->getArchivied();
    }
    return false;
}

void chunksView::shortcut(int key, Qt::KeyboardModifiers modifiers)
{
    const Command *row = commands().bound(key, modifiers);
    if (row && permits(*row, row->keyRule))
        row->run(*this);
}

void chunksView::chunksActions(const QString &command)
{
    const Command *row = commands().handler(command, lcQueue, "chunks window");
    if (row && permits(*row, row->menuRule))
        row->run(*this);
}

void chunksView::downloadChunksHistory()
{
    m_historyButton->setEnabled(false);
    setRefreshButtonVisible(false);
    m_context.session->sendRequest(MessageCode::JobChunkHistoryRequest,
                                   QStringLiteral("%1\n\n").arg(m_jobId).toUtf8());
    clearHistory();
}

void chunksView::refreshChunks()
{
    if (m_tree->isEnabled())
        m_context.session->sendRequest(MessageCode::ChunksRequest,
                                       QStringLiteral("%1\n").arg(m_jobId).toUtf8());
}

void chunksView::invalidateChunks(bool state)
{
    m_historyButton->setVisible(!state);
    m_tree->setVisible(!state);
    m_invalidated->setVisible(state);
    if (state)
        clearTables();
}

void chunksView::onScriptAction(QObject *script)
{
    services().runScriptFrom(3, this, script);
}

// ---- downloads reported by the dispatcher link --------------------------------

void chunksView::chunksDownloadBegun(int count)
{
    setProgressRange(0, count - 1);
    setProgressValue(0);
    setProgressVisible(true);
    setTreeEnabled(false);
}

void chunksView::chunkReceived(int received)
{
    setProgressValue(received);
}

void chunksView::chunksDownloadEnded()
{
    setProgressVisible(false);
    setTreeEnabled(true);
    fillTree();
}

void chunksView::chunksInvalidated()
{
    invalidateChunks(true);
}

// A hide the program asks for (a close, Escape) is the user's; one the
// window system reports (a minimised console) is not.
void chunksView::showEvent(QShowEvent *event)
{
    m_closedByUser = false;
    QSkinnedDialog::showEvent(event);
}

void chunksView::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        m_closedByUser = true;
    QSkinnedDialog::hideEvent(event);
}

void chunksView::historyDownloadBegun(int count)
{
    setProgressRange(0, count - 1);
    setProgressValue(0);
    setProgressVisible(true);
}

bool chunksView::historyChunkReceived(historyChunk *record)
{
    addHistoryChunk(record);
    setProgressValue(historyCount());
    return true;
}

void chunksView::historyDownloadEnded()
{
    setProgressVisible(false);
    fillTree();
    historyDownloadFinished();
}
