#pragma once

#include "QSkinnedDialog.h"
#include "QueueCommands.h"
#include "QueueContext.h"

#include <jobs/JobWindows.h>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMultiMap>
#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSignalMapper;
class QModelIndex;
class ChunksModel;
class chunk;
class chunksTree;
class historyChunk;
class job;

// The chunks of one job with their render history: requeue, complete or
// reset chunks, open a chunk's log, download the history, run chunk
// scripts. It belongs to its job.
//
// The rows are a model over the job's chunk objects (ChunksModel), which
// holds a reference of each chunk it shows, so a new transfer that empties
// the job's list never leaves the window pointing at a released chunk.
class chunksView : public QSkinnedDialog, public JobChunksWindow
{
    Q_OBJECT
public:
    // Chunk ids go out in messages of at most this many.
    static constexpr int IdsPerMessage = 1000;

    chunksView(job *item, const QueueContext &context, QWidget *parent = nullptr);
    ~chunksView() override;

    // The window's commands, each named after its slot: its key, the rules
    // of its key and of its menu entry, its rights and its handler. The
    // keys, the menu with its hints, the slots and the double click read it.
    using Command = QueueCommand<chunksView>;
    using Commands = QueueCommands<chunksView>;
    static const Commands &commands();

    // What the job needs of its window.
    QWidget *chunksWidget() override { return this; }
    void setChunksTitle(const QString &title) override { setWindowTitle(title); }
    void clearTree() override;
    void updateChunk(chunk *updated) override;
    void chunksDownloadBegun(int count) override;
    void chunkReceived(int received) override;
    void chunksDownloadEnded() override;
    void chunksInvalidated() override;
    void historyDownloadBegun(int count) override;
    bool historyChunkReceived(historyChunk *record) override;
    void historyDownloadEnded() override;
    bool closedByUser() const override { return m_closedByUser; }

    void setProgressRange(int minimum, int maximum);
    void setProgressValue(int value);
    void setProgressVisible(bool visible);
    void setTreeEnabled(bool enabled);
    void fillTree();
    // Takes over the caller's reference of the record.
    void addHistoryChunk(historyChunk *record);
    int historyCount() const { return int(m_history.size()); }
    void historyDownloadFinished();
    // Releases every filed history record; rows that showed one keep their
    // texts but lose their link.
    void clearHistory();
    void selectChunk(int chunkId, bool openLog) override;
    QList<chunk *> selectedChunks() const;

    int jobId() const { return m_jobId; }
    chunksTree *tree() const { return m_tree; }
    ChunksModel *model() const { return m_model; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *historyButton() const { return m_historyButton; }
    QLabel *invalidatedLabel() const { return m_invalidated; }
    QMenu *contextMenu() const { return m_menu; }
    QAction *requeueAction() const { return m_requeue; }
    QAction *completeAction() const { return m_complete; }
    QAction *resetAction() const { return m_reset; }
    QAction *openLogAction() const { return m_openLog; }
    QAction *openLogExtAction() const { return m_openLogExt; }
    // Prepares the menu for the selection; false when nothing is selected.
    bool prepareContextMenu();
    // Prepares the menu and opens it at a global position.
    void openContextMenu(const QPoint &globalPos);
    // Runs a command as its menu entry (or a double click) does, under the
    // menu's rule; one the table does not hold is logged.
    void chunksActions(const QString &command);

public slots:
    void updateChunks();
    void showContextMenu(const QPoint &pos);
    void chunkActionRequeue();
    void chunkActionComplete();
    void chunkActionResetRequeue();
    void chunkActionOpenLog();
    void chunkActionOpenLogExt();
    void refreshChunks();
    void invalidateChunks(bool state);

private slots:
    void itemDoubleClicked(const QModelIndex &item);
    void downloadChunksHistory();
    void onScriptAction(QObject *script);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Include { Requeue, Complete, All };
    void chunkAction(int code, Include include);
    void openChunkLog(bool external);
    // Each column as wide as its title and its texts in a sample of rows.
    void fitColumns();
    // The selected rows, once each, in the order of the selection.
    QList<QModelIndex> selectedRows() const;
    // What a key or a menu entry asks of the job beyond the command's
    // rights.
    enum Rule { Anyone, OwnJobBothRights, LiveJob };
    bool permits(const Command &row, int rule) const;
    void shortcut(int key, Qt::KeyboardModifiers modifiers);
    job *currentJob() const;
    const QueueServices &services() const { return *m_context.services; }

    int m_jobId = -1;
    QueueContext m_context;
    QPointer<job> m_job;
    int m_pendingChunk = -1;
    bool m_pendingOpenLog = false;
    bool m_columnsFitted = false;
    // The filed history records by chunk id.
    QMultiMap<int, historyChunk *> m_history;
    ChunksModel *m_model = nullptr;

    QPushButton *m_historyButton = nullptr;
    QProgressBar *m_progress = nullptr;
    chunksTree *m_tree = nullptr;
    QLabel *m_invalidated = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_scriptsMenu = nullptr;
    QSignalMapper *m_scriptsMapper = nullptr;
    QAction *m_requeue = nullptr;
    QAction *m_complete = nullptr;
    QAction *m_reset = nullptr;
    QAction *m_openLog = nullptr;
    QAction *m_openLogExt = nullptr;
    bool m_closedByUser = false;
};
