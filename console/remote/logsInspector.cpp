/*
 * A non-modal browser of the log files on a render node or on the dispatcher. For a node, the
 * owner wires it to a host socket, and the browser holds at most one user on that socket, which
 * releaseUser gives back. In dispatcher mode every request goes through the logsInspectorContext
 * instead. Requests leave through request, which picks the list, content or removal call for the
 * current category. Answers come back as slots: logsListAvailable fills the list and serves a log
 * named before the list arrived, logContent appends streamed text and caps it, and logRemoved
 * drops rows. When the browser is opened for an external editor, it stays hidden, hands the
 * finished text to the viewer and closes itself.
 */
#include "logsInspector.h"
#include "RemoteLog.h"

#include "LQTreeWidgetItem.h"
#include "logsInspectorContext.h"
#include "viewerFiles.h"

#include <nodecontrol/hostSocket.h>
#include <nodes/host.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <rclientlib/RFarmConstants.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Set by setDefaultContext and read by whatever opens a browser. It may be null; the port then
// falls back to 9785 and no dialogs or rights checks are available.
logsInspectorContext *g_inspectorContext = nullptr;

// Removal asks for at most this many files at once.
constexpr int MaxRemovedAtOnce = 256;
} // namespace

// The default gives no icon, so the find button falls back to a text label.
QIcon logsInspectorContext::skinIcon(const QString &, const QString &) const
{
    return QIcon();
}

void logsInspectorContext::critical(QWidget *parent, const QString &text)
{
    QSkinnedMessageBox::critical(parent, RovaneTexts::title(), text, QMessageBox::Ok);
}

bool logsInspectorContext::question(QWidget *parent, const QString &text)
{
    // True only when Yes is pressed.
    return QSkinnedMessageBox::question(parent, RovaneTexts::title(), text,
                                        QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

bool logsInspectorContext::startViewer(const QString &program, const QString &file)
{
    // The viewer runs detached from the console; false means it could not be started.
    return QProcess::startDetached(program, {file});
}

void logsInspector::setDefaultContext(logsInspectorContext *context)
{
    g_inspectorContext = context;
}

logsInspectorContext *logsInspector::defaultContext()
{
    return g_inspectorContext;
}

logsInspector::logsInspector(logsInspectorContext *context, QWidget *parent)
    : QSkinnedDialog(parent)
    , m_context(context)
{
    buildForm();
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("logsInspector"));
    applySkin();

    connect(m_connect, &QPushButton::clicked, this, &logsInspector::connectHost);
    connect(m_refresh, &QPushButton::clicked, this, &logsInspector::refreshLog);
    connect(m_inspect, &QPushButton::clicked, this, &logsInspector::inspectLog);
    connect(m_delete, &QPushButton::clicked, this, &logsInspector::deleteLog);
    connect(m_deleteAll, &QPushButton::clicked, this, &logsInspector::deleteAllLogs);
    connect(m_findButton, &QPushButton::clicked, this, &logsInspector::findString);
    connect(m_external, &QPushButton::clicked, this, &logsInspector::openExternal);
    connect(m_logsList, &QTreeWidget::itemSelectionChanged, this, &logsInspector::selectionChanged);
    connect(m_logsList, &QTreeWidget::itemDoubleClicked, this, &logsInspector::itemDoubleClicked);
    connect(m_category, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &logsInspector::refreshLog);

    // Adding the first item emits currentIndexChanged and so calls refreshLog. With no host and no
    // dispatcher mode yet, no request goes out; it only disables buttons.
    m_category->addItems({tr("Processes"), tr("Activity")});
    m_category->setCurrentIndex(0);
    // Everything stays disabled until a connection or a list arrives.
    m_connect->setEnabled(false);
    m_logsList->setEnabled(false);
    m_content->setEnabled(false);
    m_progress->hide();
    // Starts in mode 0, the node's process logs.
    setColumns(0);
}

// A browser that goes while open (its host went) gives its user back.
logsInspector::~logsInspector()
{
    releaseUser();
}

void logsInspector::buildForm()
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("logsInspectorClass"));
    resize(667, 585);
    setModal(false);

    auto *layout = new QVBoxLayout(form);
    auto *splitter = new QSplitter(Qt::Vertical, form);
    layout->addWidget(splitter);

    auto *top = new QWidget(splitter);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_logsList = new QTreeWidget(top);
    m_logsList->setObjectName(QStringLiteral("logsList"));
    m_logsList->setAlternatingRowColors(true);
    m_logsList->setItemsExpandable(false);
    m_logsList->setRootIsDecorated(false);
    m_logsList->setSortingEnabled(true);
    m_logsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Six columns: five can be shown, and the sixth, always hidden, holds each row's mode.
    m_logsList->setColumnCount(6);
    topLayout->addWidget(m_logsList);
    auto *buttons = new QHBoxLayout;
    m_category = new QComboBox(top);
    m_category->setObjectName(QStringLiteral("logCategory"));
    buttons->addWidget(m_category);
    buttons->addStretch();
    // autoDefault is off so Enter does not fall to these buttons; the find button is the default.
    auto button = [top, buttons](const char *name, const QString &text) {
        auto *made = new QPushButton(text, top);
        made->setObjectName(QLatin1String(name));
        made->setAutoDefault(false);
        buttons->addWidget(made);
        return made;
    };
    m_connect = button("connectToHost", tr("Reconnect"));
    m_refresh = button("refreshLogsButton", tr("Refresh list"));
    m_inspect = button("inspectLogButton", tr("Inspect"));
    m_delete = button("deleteLogButton", tr("Delete"));
    m_deleteAll = button("deleteAllLogsButton", tr("Delete All"));
    topLayout->addLayout(buttons);

    auto *bottom = new QWidget(splitter);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(bottom);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    bottomLayout->addWidget(m_progress);
    m_startDropped = new QLabel(bottom);
    m_startDropped->setObjectName(QStringLiteral("startDropped"));
    // Shows three quarters of the cap, the amount dropStartOverCap keeps after a cut.
    m_startDropped->setText(tr("The start of this log was dropped: only its last %L1 characters are shown.")
                                .arg(MaxShownCharacters * 3 / 4));
    m_startDropped->hide();
    bottomLayout->addWidget(m_startDropped);
    m_content = new QTextEdit(bottom);
    m_content->setObjectName(QStringLiteral("logContent"));
    m_content->setReadOnly(true);
    // Nobody edits a log: an undo history would keep every character the
    // cap drops.
    m_content->setUndoRedoEnabled(false);
    m_content->setLineWrapMode(QTextEdit::NoWrap);
    bottomLayout->addWidget(m_content);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(tr("Find text:"), bottom));
    m_find = new QLineEdit(bottom);
    m_find->setObjectName(QStringLiteral("findString"));
    findRow->addWidget(m_find, 1);
    m_findButton = new QPushButton(bottom);
    m_findButton->setObjectName(QStringLiteral("find"));
    m_findButton->setDefault(true);
    if (m_context)
        m_findButton->setIcon(m_context->skinIcon(QStringLiteral("Actions/"),
                                                  QStringLiteral("icons/search")));
    // Falls back to text when the icon has no sizes, as with the default context's empty icon.
    if (m_findButton->icon().availableSizes().isEmpty())
        m_findButton->setText(tr("Find"));
    findRow->addWidget(m_findButton);
    m_external = new QPushButton(tr("Open in external editor"), bottom);
    m_external->setObjectName(QStringLiteral("openInExternalEditor"));
    m_external->setAutoDefault(false);
    findRow->addWidget(m_external);
    bottomLayout->addLayout(findRow);
    connect(m_find, &QLineEdit::returnPressed, this, &logsInspector::findString);
}

void logsInspector::setHost(host *machine)
{
    m_host = machine;
    // The address is copied so releaseUser can find the socket without the host.
    m_address = machine ? machine->getHostIP() : QString();
}

// Dispatcher mode hides Reconnect, replaces the categories with Activity and Actions, and disables
// everything until a list arrives. Leaving it keeps the current category items.
void logsInspector::setDispatcherMode(bool dispatcher)
{
    m_dispatcherMode = dispatcher;
    if (!dispatcher) {
        m_connect->show();
        setColumns(0);
        return;
    }
    m_connect->hide();
    setColumns(2);
    {
        // Blocking signals stops the category change from triggering refreshLog.
        const QSignalBlocker blocker(m_category);
        m_category->clear();
        m_category->addItems({tr("Activity"), tr("Actions")});
        m_category->setCurrentIndex(0);
    }
    for (QWidget *widget : {static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_deleteAll),
                            static_cast<QWidget *>(m_inspect), static_cast<QWidget *>(m_refresh),
                            static_cast<QWidget *>(m_content), static_cast<QWidget *>(m_logsList)})
        widget->setEnabled(false);
}

// Mode 0 shows five columns with fixed widths; every other mode shows only time and file name.
// Column 5 is always hidden.
void logsInspector::setColumns(int columnMode)
{
    m_columnMode = columnMode;
    QHeaderView *header = m_logsList->header();
    if (columnMode == 0) {
        m_logsList->setHeaderLabels({tr("Job"), tr("Time"), tr("Chunk ID"), tr("Instance"),
                                     tr("Filename"), QString()});
        const int widths[] = {120, 120, 60, 120};
        for (int column = 0; column < 4; ++column)
            m_logsList->setColumnWidth(column, widths[column]);
        for (int column = 0; column < 5; ++column)
            header->setSectionHidden(column, false);
    } else {
        m_logsList->setHeaderLabels({tr("Time"), tr("Filename"), QString(), QString(), QString(),
                                     QString()});
        header->setSectionHidden(0, false);
        header->setSectionHidden(1, false);
        for (int column = 2; column < 5; ++column)
            header->setSectionHidden(column, true);
    }
    header->setSectionHidden(5, true);
}

void logsInspector::resetCategory()
{
    // The reset is silent, so no list request follows.
    const QSignalBlocker blocker(m_category);
    m_category->setCurrentIndex(0);
}

// Returns null without a host. With create false, it only looks up a socket that already exists.
hostSocket *logsInspector::hostConnection(bool create) const
{
    if (!m_host)
        return nullptr;
    const int port = m_context ? m_context->managementPort() : 9785;
    return hostSocket::getSocket(m_host->getHostIP(), port, create);
}

void logsInspector::request(Op op, const QString &name)
{
    // Index 0 is Processes for a node and Activity for the dispatcher; any other index takes the
    // second call of each pair.
    const bool activity = m_category->currentIndex() != 0;
    if (m_dispatcherMode) {
        if (!m_context)
            return;
        switch (op) {
        case Op::List:
            activity ? m_context->requestDispatcherActivityLogs() : m_context->requestDispatcherLogs();
            break;
        case Op::Content:
            activity ? m_context->requestDispatcherActivityLog(name) : m_context->requestDispatcherLog(name);
            break;
        case Op::Remove:
            activity ? m_context->removeDispatcherActivityLog(name) : m_context->removeDispatcherLog(name);
            break;
        }
        return;
    }
    // A list is only asked of a connection that exists; the others make one.
    hostSocket *socket = hostConnection(op != Op::List);
    if (!socket)
        return;
    switch (op) {
    case Op::List:
        activity ? socket->requestActivityLogs() : socket->requestLogs();
        break;
    case Op::Content:
        activity ? socket->requestActivityLog(name) : socket->requestLog(name);
        break;
    case Op::Remove:
        activity ? socket->removeActivityLog(name) : socket->removeLog(name);
        break;
    }
}

void logsInspector::wireConnection(hostSocket *socket)
{
    // A repeated socket is ignored so its signals are not connected twice. Any earlier socket's
    // connections to this browser are dropped first.
    if (!socket || socket == m_wired)
        return;
    if (m_wired)
        m_wired->disconnect(this);
    m_wired = socket;
    connect(socket, &hostSocket::connectionAvailable, this, &logsInspector::hostConnectionAvailable);
    connect(socket, &hostSocket::connectionError, this, &logsInspector::hostConnectionError);
    connect(socket, &hostSocket::connectionLost, this, &logsInspector::hostConnectionLost);
    connect(socket, &hostSocket::logsListAvailable, this, &logsInspector::logsListAvailable);
    connect(socket, &hostSocket::logRemoved, this, &logsInspector::logRemoved);
    connect(socket, &hostSocket::logContent, this, &logsInspector::logContent);
    connect(socket, &hostSocket::invalidLog, this, &logsInspector::invalidLog);
}

void logsInspector::releaseUser()
{
    // The flag is cleared before the release, so later calls, e.g. from closeEvent and then the
    // destructor, release only once.
    if (!m_holdsUser)
        return;
    m_holdsUser = false;
    const int port = m_context ? m_context->managementPort() : 9785;
    // Looks the socket up without creating one.
    if (hostSocket *socket = hostSocket::getSocket(m_address, port, false))
        socket->release();
}

void logsInspector::hostConnectionAvailable()
{
    // Inspect and Delete wait for a selection, and Delete All waits for a list.
    m_connect->setEnabled(false);
    m_delete->setEnabled(false);
    m_deleteAll->setEnabled(false);
    m_inspect->setEnabled(false);
    m_logsList->setEnabled(true);
    m_content->setEnabled(true);
    m_refresh->setEnabled(true);
    // When opened for an external editor, the window stays hidden and the context's wait is shown
    // instead.
    if (!m_openExternal) {
        show();
        // The list's wait came up before this window did.
        if (m_context)
            m_context->moveWaitOver(this);
    } else if (m_context)
        m_context->showWait(tr("Streaming files list..."), false);
}

void logsInspector::hostConnectionError()
{
    // A hidden browser closes itself on error; a visible one stays open with its list.
    releaseUser();
    if (!isVisible())
        close();
}

void logsInspector::hostConnectionLost()
{
    // After a loss, only Reconnect stays usable.
    m_connect->setEnabled(true);
    for (QWidget *widget : {static_cast<QWidget *>(m_logsList), static_cast<QWidget *>(m_content),
                            static_cast<QWidget *>(m_delete), static_cast<QWidget *>(m_deleteAll),
                            static_cast<QWidget *>(m_inspect), static_cast<QWidget *>(m_refresh)})
        widget->setEnabled(false);
    releaseUser();
}

void logsInspector::connectHost()
{
    if (!m_host)
        return;
    hostSocket *socket = hostConnection(true);
    wireConnection(socket);
    // The user is acquired only once, however often Reconnect is pressed.
    if (!m_holdsUser) {
        socket->acquire();
        m_holdsUser = true;
    }
}

void logsInspector::refreshLog()
{
    // For a node, the list is asked for only over an existing connection. The selection buttons
    // wait for the new list.
    if (m_dispatcherMode || hostConnection(false))
        request(Op::List);
    m_delete->setEnabled(false);
    m_inspect->setEnabled(false);
    m_refresh->setEnabled(false);
    m_deleteAll->setEnabled(m_logsList->topLevelItemCount() > 0);
}

// Clears the view and resets the panel progress bar for the new stream.
void logsInspector::startViewing(const QString &name)
{
    request(Op::Content, name);
    clearContent();
    m_progress->setValue(0);
    m_progress->show();
}

void logsInspector::clearContent()
{
    m_content->clear();
    m_startDropped->hide();
}

void logsInspector::dropStartOverCap()
{
    QTextDocument *document = m_content->document();
    // characterCount includes the document's final paragraph separator.
    const int count = document->characterCount();
    if (count <= MaxShownCharacters)
        return;
    // A quarter goes at once, so that a long stream cuts seldom.
    QTextCursor cut(document);
    // The cursor starts at position 0, so this selects from the start. With a cap of 1000 and 1200
    // characters, 450 go and 750 stay.
    cut.setPosition(count - MaxShownCharacters * 3 / 4, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    m_startDropped->show();
}

void logsInspector::inspectLog()
{
    const QList<QTreeWidgetItem *> rows = m_logsList->selectedItems();
    if (rows.isEmpty() || (!m_dispatcherMode && !m_host))
        return;
    // Only the first selected row is opened, by its file name in column 4.
    startViewing(rows.first()->text(4));
}

void logsInspector::itemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (!item || (!m_dispatcherMode && !m_host))
        return;
    startViewing(item->text(4));
}

void logsInspector::selectLog(const QString &name, bool openExternal)
{
    // Switching the category emits currentIndexChanged, and refreshLog then asks for the first
    // category's list.
    if (m_category->currentIndex() != 0)
        m_category->setCurrentIndex(0);
    m_pendingLog = name;
    m_openExternal = openExternal;
    // Before the list has arrived, the name waits in m_pendingLog for logsListAvailable. An empty
    // name requests nothing.
    if (!name.isEmpty() && m_host && m_listReceived) {
        if (hostSocket *socket = hostConnection(true))
            socket->requestLog(name);
        clearContent();
        m_progress->setValue(0);
        m_progress->show();
        m_pendingLog.clear();
    }
}

void logsInspector::logsListAvailable(const QStringList &names)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_logsList->clear();
    const int category = m_category->currentIndex();
    // Host categories map to modes 0 and 1; dispatcher categories map to modes 2 and 3.
    setColumns(m_dispatcherMode ? (category ? 3 : 2) : (category ? 1 : 0));
    // From now on, selectLog requests a named log directly.
    m_listReceived = true;
    // Rows go in unsorted and are sorted once.
    m_logsList->setSortingEnabled(false);
    QList<QTreeWidgetItem *> rows;
    rows.reserve(names.size());
    for (const QString &name : names)
        rows.append(new LQTreeWidgetItem(m_columnMode, name));
    m_logsList->addTopLevelItems(rows);
    m_delete->setEnabled(false);
    m_inspect->setEnabled(false);
    m_deleteAll->setEnabled(!names.isEmpty());
    m_refresh->setEnabled(true);
    QApplication::restoreOverrideCursor();

    // A pending log is served only for a node. If no row matches, the name is sent exactly as it
    // was given.
    if (!m_pendingLog.isEmpty() && m_host) {
        // The name is matched whatever its case; the node is asked for the
        // file by the name it listed.
        QString name = m_pendingLog;
        for (QTreeWidgetItem *row : qAsConst(rows)) {
            if (row->text(4).compare(m_pendingLog, Qt::CaseInsensitive) == 0) {
                m_logsList->setCurrentItem(row);
                name = row->text(4);
                break;
            }
        }
        if (hostSocket *socket = hostConnection(true))
            socket->requestLog(name);
        clearContent();
        m_progress->setValue(0);
        m_progress->show();
        m_pendingLog.clear();
        if (m_openExternal && m_context)
            m_context->showWait(tr("Streaming file..."), true);
    }
    m_content->setEnabled(true);
    m_logsList->setEnabled(true);
    m_logsList->setSortingEnabled(true);
    // Sorts by column 1: time in mode 0, file name in the other modes.
    m_logsList->sortItems(1, Qt::AscendingOrder);
}

void logsInspector::logContent(long total, long next, const QString &text)
{
    // The stream is finished when next reaches total.
    const bool done = total == next;
    // In external mode the context's wait shows progress; otherwise the panel bar does and hides
    // at the end.
    if (m_openExternal) {
        if (!done && m_context) {
            m_context->setWaitRange(0, int(total));
            m_context->setWaitProgress(int(next));
        }
    } else if (done) {
        m_progress->hide();
    } else {
        m_progress->setRange(0, int(total));
        m_progress->setValue(int(next));
    }
    QTextCursor cursor = m_content->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // The cap is applied after every chunk, then the view is put back at the top.
    dropStartOverCap();
    cursor.movePosition(QTextCursor::Start);
    m_content->setTextCursor(cursor);
    // A finished external stream is handed to the viewer and the hidden window closes.
    if (done && m_openExternal) {
        if (m_context)
            m_context->closeWait();
        openExternal();
        close();
    }
}

// Searches forward from the cursor. On a miss it wraps to the top and tries once more.
void logsInspector::findString()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return;
    if (m_content->find(text))
        return;
    m_content->moveCursor(QTextCursor::Start);
    m_content->find(text);
}

void logsInspector::openExternal()
{
    if (!m_context)
        return;
    const QString viewer = m_context->textViewer();
    if (viewer.isEmpty()) {
        m_context->critical(this, tr("Please configure a textual viewer in the preferences!"));
        return;
    }
    // write returns an empty path on failure. The message names the viewer files folder, or the
    // system temp folder when that folder is empty.
    viewerFiles &files = m_context->filesForViewer();
    QString error;
    const QString path = files.write(m_content->toPlainText(), &error);
    if (path.isEmpty()) {
        const QString folder = files.folder().isEmpty() ? QDir::tempPath() : files.folder();
        m_context->critical(this, tr("Cannot store temporary file on %1").arg(folder));
        return;
    }
    // Recorded before the launch is tried.
    m_lastExternalFile = path;
    if (!m_context->startViewer(viewer, path)) {
        qCWarning(lcRemote) << "text viewer" << viewer << "did not start for" << path;
        // No one will read it.
        QFile::remove(path);
        m_context->critical(this, tr("Cannot launch textual viewer: %1").arg(viewer));
    }
}

void logsInspector::deleteLog()
{
    // Without a context, or without a Yes, nothing is removed.
    if (!m_context || !m_context->question(this, tr("Are you sure you want to remove the selected log(s) ?")))
        return;
    // Takes at most MaxRemovedAtOnce of the selected rows, and sends one removal request per file
    // name.
    const QList<QTreeWidgetItem *> rows = m_logsList->selectedItems().mid(0, MaxRemovedAtOnce);
    QStringList names;
    for (const QTreeWidgetItem *row : rows)
        names << row->text(4);
    for (const QString &name : qAsConst(names))
        request(Op::Remove, name);
}

void logsInspector::deleteAllLogs()
{
    if (!m_context || !m_context->question(this, tr("Are you sure you want to completely remove the logs ?")))
        return;
    // "*" asks for every log of the current category.
    request(Op::Remove, QStringLiteral("*"));
}

void logsInspector::logRemoved(const QString &name)
{
    // For "*" the rows are left as they are and the list is refreshed at the end. For any other
    // name, only the first matching row is removed.
    const bool all = name == QLatin1String("*");
    if (!all) {
        for (int row = 0; row < m_logsList->topLevelItemCount(); ++row) {
            if (m_logsList->topLevelItem(row)->text(4) == name) {
                delete m_logsList->takeTopLevelItem(row);
                break;
            }
        }
    }
    m_logsList->clearSelection();
    m_inspect->setEnabled(false);
    m_delete->setEnabled(false);
    m_deleteAll->setEnabled(m_logsList->topLevelItemCount() > 0);
    // The console pushed the cursor for the dispatcher's removal; a node
    // connection restores its own.
    if (m_dispatcherMode)
        QApplication::restoreOverrideCursor();
    if (all)
        refreshLog();
}

void logsInspector::selectionChanged()
{
    if (m_logsList->selectedItems().isEmpty()) {
        m_inspect->setEnabled(false);
        m_delete->setEnabled(false);
        return;
    }
    m_inspect->setEnabled(true);
    // Deleting needs the dispatcher's or the node's log right, depending on the mode.
    const quint64 right = m_dispatcherMode ? RClientLib::Rights::ClearDispatcherLogs
                                           : RClientLib::Rights::ManageNodeLogs;
    m_delete->setEnabled(m_context && m_context->hasRight(right));
}

void logsInspector::invalidLog(const QString &name)
{
    // The dispatcher path pushed a wait cursor for the request, so it is popped here.
    if (m_dispatcherMode)
        QApplication::restoreOverrideCursor();
    if (m_context)
        m_context->critical(this, tr("Log file %1 is unavailable!").arg(name));
    // A browser opened for an external editor has nothing to show, so it closes itself.
    if (m_openExternal) {
        if (m_context)
            m_context->closeWait();
        close();
    }
}

void logsInspector::closeEvent(QCloseEvent *event)
{
    // Dispatcher mode holds no socket user.
    if (!m_dispatcherMode)
        releaseUser();
    hide();
    event->accept();
    // Emitted last, after hiding: host::deallocInspector answers it by scheduling the browser's
    // deletion.
    emit aboutToHide();
}

// Escape goes through close, so closeEvent's release and aboutToHide still run.
void logsInspector::reject()
{
    close();
}
