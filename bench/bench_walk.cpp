// The console's menu walk at farm scale: a console connected to a scripted
// dispatcher that serves 100,000 jobs in folders, 10,000 instances on 2,500
// hosts, 100,000 event-log entries, 2,000 users and 200 pools, driven by
// clicks and keys sent through the window system. Every action is timed
// from the user's input (the last menu click when a menu leads to it) until
// its effect is painted, and the event loop is watched while it runs: a
// long turn is a frozen window. The same walk on a small farm and a plain
// tree view over the same rows are the baselines, and every view opens
// within 100 ms whatever the farm's size (the median of a few rounds, the
// view closed between them); every action also has a fixed bound of its
// own, so that a change that slows both farms is seen; where the protocol hands
// the rows over one acknowledgement at a time (the accounts), a bare
// client's download of them is part of the plain side. Each action runs once
// (opening a view leaves it open); a key press and its release arrive in
// one turn, as the window-system input layer sends them together.

#include "BareClient.h"
#include "BenchReport.h"
#include "ConsoleBenchApplication.h"
#include "TurnWatch.h"

#include <E2eFixture.h>
#include <UserInput.h>

#include <Console.h>
#include <QSkinnedDockWidget.h>
#include <ConsoleMenuBar.h>
#include <SimAdministration.h>
#include <SimDispatcherServer.h>
#include <queue/JobView.h>
#include <queue/JobViewBar.h>
#include <queue/JobViewHolder.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using namespace RClientLib;

namespace {

constexpr int ActionTimeoutMs = 120000;
constexpr int ConnectTimeoutMs = 900000;
constexpr double TurnLimitMs = 100.0;
// A view of the queue, the nodes, the logs, the history or the statistics
// opens within this whatever the farm's size.
constexpr double ViewOpenLimitMs = 100.0;
// A view is opened this many times, closed between rounds, and judged on
// the median: one round on a busy machine may lose the processor midway.
constexpr int ViewRounds = 3;
// Fixed bounds of the time until shown at farm scale, whatever the small
// farm took: a dialog, the accounts (fetched one acknowledgement at a
// time), a change within the queue view, and the filter typed a key a turn.
constexpr double DialogBoundMs = 300.0;
constexpr double AccountsBoundMs = 750.0;
constexpr double InViewBoundMs = 250.0;
constexpr double FilterBoundMs = 600.0;
constexpr int BigFolderJobs = 1000;
const QString FilterText = QStringLiteral("job_123");
// --action=PREFIX: walk only the actions whose name starts so (to profile one).
QString g_onlyAction;
bool g_stamps = false;

struct FarmSize
{
    QString name;
    SimFarmSettings settings;
    int users = 1;
    int bigFolderJobs = 0;
};

FarmSize largeFarm(bool reduced)
{
    FarmSize size;
    size.name = QStringLiteral("large");
    size.settings.seed = 38;
    size.settings.jobs = reduced ? 10000 : 100000;
    size.settings.hosts = reduced ? 250 : 2500;
    size.settings.instancesPerHost = 4;
    size.settings.logs = reduced ? 10000 : 100000;
    size.settings.pools = reduced ? 20 : 200;
    size.settings.maxChunksPerJob = 4;
    size.users = reduced ? 200 : 2000;
    size.bigFolderJobs = BigFolderJobs;
    return size;
}

FarmSize smallFarm()
{
    FarmSize size;
    size.name = QStringLiteral("small");
    size.settings.seed = 38;
    size.settings.jobs = 40;
    size.settings.hosts = 4;
    size.settings.logs = 20;
    size.settings.pools = 2;
    size.settings.maxChunksPerJob = 4;
    size.users = 1;
    size.bigFolderJobs = 10;
    return size;
}

// ---- what the user sees ------------------------------------------------------

// When the user sees an action's effect: the end of the event-loop turn
// that first painted it. A dialog's effect is its window (of the class
// asked for, when given); any other's is the windows already up painted
// once `done` holds, as checked when their repaint begins.
class PaintClock : public QObject
{
public:
    PaintClock() { qApp->installEventFilter(this); }
    ~PaintClock() override { qApp->removeEventFilter(this); }

    void start(const QString &windowClass, const std::function<bool()> &done)
    {
        m_before.clear();
        for (QWidget *window : UserInput::visibleWindows())
            m_before.insert(window);
        m_windowClass = windowClass;
        m_done = done;
        m_opensWindow = !windowClass.isNull();
        m_doneSeen = false;
        m_effectPainted = false;
        m_shown = 0;
        m_lastMenuHide = 0;
        m_lastMenuHideProcessor = 0;
        m_newWindow.clear();
    }
    void stop() { m_done = nullptr; }
    double shown() const { return m_shown; }
    double shownProcessor() const { return m_shownProcessor; }
    // When the last menu closed: the click on its item is the user's input.
    double lastMenuHide() const { return m_lastMenuHide; }
    // The console thread's processor time then.
    double lastMenuHideProcessor() const { return m_lastMenuHideProcessor; }
    QString newWindow() const { return m_newWindow; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Paint && type != QEvent::Hide && type != QEvent::UpdateRequest)
            return false;
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget)
            return false;
        QWidget *window = widget->window();
        if (qobject_cast<QMenu *>(window)) {
            if (type == QEvent::Hide && widget == window) {
                m_lastMenuHide = benchNow();
                m_lastMenuHideProcessor = threadProcessorNow();
            }
            return false;
        }
        if (type == QEvent::Hide || m_effectPainted)
            return false;
        const bool old = m_before.contains(window);
        if (!m_opensWindow && old && type == QEvent::UpdateRequest && !m_doneSeen && m_done && m_done())
            m_doneSeen = true;
        if (type != QEvent::Paint)
            return false;
        const bool effect = m_opensWindow ? !old && isWanted(window) : old && m_doneSeen;
        if (effect) {
            m_effectPainted = true;
            m_newWindow = QString::fromLatin1(window->metaObject()->className());
            QTimer::singleShot(0, this, [this]() {
                m_shown = benchNow();
                m_shownProcessor = threadProcessorNow();
            });
        }
        return false;
    }

private:
    bool isWanted(QWidget *window) const
    {
        const QByteArray name = window->metaObject()->className();
        if (name == "QTipLabel" || name == "QComboBoxPrivateContainer" || name == "WaitDialog")
            return false;
        return m_windowClass.isEmpty() || QString::fromLatin1(name) == m_windowClass;
    }

    QSet<QWidget *> m_before;
    QString m_windowClass;
    std::function<bool()> m_done;
    bool m_opensWindow = false;
    bool m_doneSeen = false;
    bool m_effectPainted = false;
    double m_shown = 0;
    double m_lastMenuHide = 0;
    double m_lastMenuHideProcessor = 0;
    double m_shownProcessor = 0;
    QString m_newWindow;
};

PaintClock *g_paints = nullptr;

struct Measure
{
    double seconds = -1;
    double longestTurn = -1;
    // Processor time of the console's thread from the input to the effect.
    double processor = -1;
    QString window;
    QString error;
    bool valid() const { return seconds >= 0; }
};

// Runs the steps one per turn of the event loop, as a user's clicks and
// keys arrive.
void runSteps(const QList<std::function<void()>> &steps, int index = 0)
{
    if (index >= steps.size())
        return;
    steps.at(index)();
    QTimer::singleShot(0, qApp, [steps, index]() { runSteps(steps, index + 1); });
}

// One user action: `steps` are the input, `menuPath` the menu items the
// input leads to, `done` holds once the effect is there. A dialog's effect
// is the first paint of a new window (of `windowClass` when given), any
// other's the first repaint of the windows already up once `done` holds.
struct Walk
{
    QList<std::function<void()>> steps;
    QStringList menuPath;
    bool opensWindow = false;
    QString windowClass;
    std::function<bool()> done;
};

Measure measure(const Walk &walk)
{
    PaintClock &paints = *g_paints;
    WindowWatcher watcher;
    TurnWatch turns;
    Measure result;
    QString windowClass;
    if (walk.opensWindow)
        windowClass = walk.windowClass.isNull() ? QStringLiteral("") : walk.windowClass;
    paints.start(windowClass, walk.done);
    watcher.startAction(walk.menuPath);
    const double start = benchNow();
    const double processorStart = threadProcessorNow();
    turns.start();
    QTimer::singleShot(0, qApp, [steps = walk.steps]() { runSteps(steps); });
    bool ok = E2eFixture::waitFor([&]() { return paints.shown() > 0; }, ActionTimeoutMs);
    const double processorInput = paints.lastMenuHide() > start ? paints.lastMenuHideProcessor() : processorStart;
    result.processor = (paints.shownProcessor() - processorInput) * 1000;
    ok = watcher.finishAction(ActionTimeoutMs) && ok;
    turns.stop();
    paints.stop();
    const double input = qMax(start, paints.lastMenuHide());
    const double shown = paints.shown();
    result.longestTurn = turns.longest() * 1000;
    result.window = paints.newWindow();
    if (!ok || shown <= 0) {
        result.error = watcher.errors().join(QLatin1String("; "));
        if (result.error.isEmpty())
            result.error = QStringLiteral("its effect never showed");
        return result;
    }
    result.seconds = qMax(0.0, shown - input);
    return result;
}

// ---- the console's actions ---------------------------------------------------

QMenu *topMenu(Console *console, const QString &title)
{
    for (QMenu *menu : console->topMenus())
        if (menu->title().remove(QLatin1Char('&')) == title)
            return menu;
    return nullptr;
}

std::function<void()> clickMenuBar(Console *console, const QString &title)
{
    return [console, title]() {
        QMenuBar *bar = console->consoleMenuBar()->menuBar();
        UserInput::click(bar, bar->actionGeometry(topMenu(console, title)->menuAction()).center());
    };
}

// Whether a click on the widget's centre reaches it (views may overlap).
bool reachable(QWidget *widget)
{
    QWidget *top = widget->window();
    QWidget *under = top->childAt(widget->mapTo(top, widget->rect().center()));
    return widget->isVisible() && (under == widget || widget->isAncestorOf(under));
}

// The queue view a user sees whole: search field and rows within reach.
JobViewHolder *queueHolder(Console *console)
{
    for (JobViewHolder *holder : console->findChildren<JobViewHolder *>())
        if (holder->view() && reachable(holder->bar()->findChild<QLineEdit *>()) && reachable(holder->view()->viewport()))
            return holder;
    qFatal("no queue view within reach");
    return nullptr;
}

// Asked at every repaint while a view opens: it looks at the docks alone,
// not at every object of the console (ten thousand instances among them),
// so that the clock measures the console rather than itself.
int visibleQueueViews(Console *console)
{
    int count = 0;
    for (auto *dock : console->findChildren<QSkinnedDockWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        QWidget *content = dock->contentWidget();
        if (content && content->isVisible() && QByteArray(content->metaObject()->className()).endsWith("ViewHolder"))
            ++count;
    }
    return count;
}

// A row's point in the view's viewport, scrolled into sight first.
QPoint rowPoint(QTreeView *view, const QModelIndex &index)
{
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    return view->visualRect(index).center();
}

// Holds once the view's selection changed after this call (counting the
// selected rows of a whole farm would cost more than the action).
std::function<bool()> selectionChanged(QAbstractItemView *view)
{
    auto changed = std::make_shared<bool>(false);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [changed]() { *changed = true; });
    return [changed]() { return *changed; };
}

QModelIndex findRow(QAbstractItemModel *model, const QString &text)
{
    const QModelIndexList found =
        model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    return found.value(0);
}

// ---- the plain tree baseline -------------------------------------------------

// Rows as a queue holds them: folders of a few jobs each, jobs at the root,
// and one big folder; no data but what a plain view shows.
class PlainTree : public QAbstractItemModel
{
public:
    PlainTree(int folders, int perFolder, int rootJobs, int bigFolder)
        : m_folders(folders), m_perFolder(perFolder), m_rootJobs(rootJobs), m_bigFolder(bigFolder)
    {
    }
    static constexpr int Columns = 8;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (!parent.isValid())
            return 1 + m_folders + m_rootJobs;
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        if (parent.row() == 0)
            return m_bigFolder;
        return parent.row() <= m_folders ? m_perFolder : 0;
    }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return Columns; }
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (row < 0 || column < 0 || column >= Columns || row >= rowCount(parent))
            return QModelIndex();
        return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : 0);
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return QModelIndex();
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        const int parentRow = int(index.internalId()) - 1;
        const int serial = parentRow < 0 ? index.row() : 1 + m_folders + m_rootJobs + parentRow * m_bigFolder + index.row();
        if (index.column() == 0) {
            if (parentRow < 0 && index.row() == 0)
                return QStringLiteral("big_folder");
            if (parentRow < 0 && index.row() <= m_folders)
                return QStringLiteral("folder_%1").arg(index.row());
            return QStringLiteral("job_%1").arg(serial);
        }
        return (serial * 7919 + index.column() * 104729) % 1000;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Column %1").arg(section);
        return QVariant();
    }

private:
    int m_folders;
    int m_perFolder;
    int m_rootJobs;
    int m_bigFolder;
};

// A window with a search field over a plain tree view of the rows.
class PlainWindow : public QWidget
{
public:
    PlainWindow(int folders, int perFolder, int rootJobs, int bigFolder)
        : model(folders, perFolder, rootJobs, bigFolder)
    {
        proxy.setSourceModel(&model);
        proxy.setRecursiveFilteringEnabled(true);
        auto *layout = new QVBoxLayout(this);
        search = new QLineEdit(this);
        view = new QTreeView(this);
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setModel(&proxy);
        view->setSortingEnabled(true);
        view->sortByColumn(0, Qt::AscendingOrder);
        layout->addWidget(search);
        layout->addWidget(view);
        connect(search, &QLineEdit::returnPressed, this, [this]() {
            proxy.setFilterFixedString(search->text());
            view->expandAll();
            applied = search->text();
        });
        resize(1400, 900);
    }

    PlainTree model;
    QSortFilterProxyModel proxy;
    QLineEdit *search = nullptr;
    QTreeView *view = nullptr;
    QString applied;
};

struct PlainShape
{
    int folders = 0;
    int perFolder = 0;
    int rootJobs = 0;
    int bigFolder = 0;
};

// A plain tree of `rows` flat rows opened in a window of its own.
Measure openPlainWindow(const PlainShape &shape)
{
    std::unique_ptr<PlainWindow> window;
    Walk walk;
    walk.opensWindow = true;
    walk.steps << [&]() {
        window.reset(new PlainWindow(shape.folders, shape.perFolder, shape.rootJobs, shape.bigFolder));
        window->show();
    };
    walk.done = [&]() { return window && window->isVisible(); };
    const Measure result = measure(walk);
    window.reset();
    QCoreApplication::processEvents();
    return result;
}

// ---- the walk ----------------------------------------------------------------

enum class Kind { Opens, InView };

struct ActionRow
{
    QString name;
    Kind kind;
    Measure small;
    Measure large;
    Measure baseline;
    bool hasBaseline = false;
    // What the protocol makes any client do before the window can open
    // (records fetched one acknowledgement at a time), measured with a bare
    // client; part of the baseline.
    Measure exchange;
    double boundMs = ViewOpenLimitMs;
    // Each round's figures, where the action ran several.
    QList<Measure> largeRounds;
};

struct Walker
{
    Console *console;

    Walk menuDialog(const QString &top, const QStringList &path, const QString &windowClass = QString()) const
    {
        Walk walk;
        walk.steps << clickMenuBar(console, top);
        walk.menuPath = path;
        walk.opensWindow = true;
        walk.windowClass = windowClass;
        return walk;
    }

    Walk createView(const QString &entry) const
    {
        Walk walk;
        const int before = visibleQueueViews(console);
        walk.steps << clickMenuBar(console, QStringLiteral("View"));
        walk.menuPath = QStringList{QStringLiteral("Create new view"), entry};
        Console *c = console;
        walk.done = [c, before]() { return visibleQueueViews(c) > before; };
        return walk;
    }

    Walk sortQueue() const
    {
        JobView *view = queueHolder(console)->view();
        QHeaderView *header = view->header();
        const int section = header->logicalIndexAt(header->sectionViewportPosition(header->logicalIndex(2)) + 2);
        const Qt::SortOrder order = header->sortIndicatorSection() == section && header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        Walk walk;
        walk.steps << [header, section]() {
            UserInput::click(header->viewport(),
                             QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                    header->height() / 2));
        };
        walk.done = [header, section, order]() {
            return header->sortIndicatorSection() == section && header->sortIndicatorOrder() == order;
        };
        return walk;
    }

    Walk selectAll() const
    {
        JobView *view = queueHolder(console)->view();
        UserInput::click(view->viewport(), rowPoint(view, view->model()->index(0, 0)));
        QCoreApplication::processEvents();
        Walk walk;
        walk.steps << [view]() { UserInput::key(view, Qt::Key_A, Qt::ControlModifier); };
        walk.done = selectionChanged(view);
        return walk;
    }

    Walk expandBigFolder() const
    {
        JobView *view = queueHolder(console)->view();
        view->clearSelection();
        const QModelIndex folder = findRow(view->model(), QStringLiteral("big_folder"));
        const QPoint point = rowPoint(view, folder);
        Walk walk;
        walk.steps << [view, point]() { UserInput::click(view->viewport(), point, Qt::RightButton); };
        walk.menuPath = QStringList{QStringLiteral("Expand branch ")};
        const QPersistentModelIndex index(folder);
        walk.done = [view, index]() { return index.isValid() && view->isExpanded(index); };
        return walk;
    }

    Walk filter() const
    {
        JobViewHolder *holder = queueHolder(console);
        QLineEdit *field = holder->bar()->findChild<QLineEdit *>();
        UserInput::click(field);
        QCoreApplication::processEvents();
        Walk walk;
        for (const QChar c : FilterText)
            walk.steps << [field, c]() { UserInput::type(field, QString(c)); };
        walk.steps << [field]() { UserInput::key(field, Qt::Key_Return); };
        JobView *view = holder->view();
        walk.done = [view]() { return view->proxy()->textFilter() == FilterText; };
        return walk;
    }
};

// A folder at the root holding `jobs` jobs of two chunks each.
int addBigFolder(SimFarm &farm, int jobs)
{
    const int folder = farm.addFolder(-1, "big_folder", 50, "admin");
    // A plain job of the farm as the pattern, so that its template exists.
    RJob job;
    for (int id : farm.jobIds()) {
        if (!farm.isFolder(id)) {
            job = farm.job(id);
            break;
        }
    }
    job.setParentId(folder);
    job.setOwner("admin");
    for (int i = 0; i < jobs; ++i) {
        job.setName("big_" + QByteArray::number(i + 1).rightJustified(4, '0'));
        farm.addJob(job, 2);
    }
    return folder;
}

void addUsers(SimAdministration &administration, int total)
{
    for (int i = administration.users.size(); i < total; ++i) {
        RUser user;
        user.setId(administration.users.size() + 1);
        user.setAccountName("artist_" + QByteArray::number(i));
        user.setAllowedRights(Rights::ManageOwnJobs | Rights::SendJobs | Rights::ReceiveJobs);
        user.setGroups("artists");
        administration.users << user;
    }
}

// The accounts download as a bare client does it, on the console's thread
// like the console: frame headers read, each user and group acknowledged
// at once, nothing kept. The protocol's lockstep costs this much before any
// client can show the accounts.
Measure bareAccountsExchange(quint16 port)
{
    namespace MC = MessageCode;
    Measure result;
    TurnWatch turns;
    double start = 0;
    BareClient client(QStringLiteral("secret"), [&](BareClient &peer, int code) {
        switch (code) {
        case MC::LoginReply:
            start = benchNow();
            turns.start();
            peer.send(MC::AccountsConfigRequest);
            break;
        case MC::AccountsConfig:
            peer.send(MC::AccountsRequest);
            break;
        case MC::UsersBegin:
        case MC::UsersItem:
            peer.send(MC::UsersAck);
            break;
        case MC::UsersEnd:
            peer.send(MC::GroupsRequest);
            break;
        case MC::GroupsBegin:
        case MC::GroupsItem:
            peer.send(MC::GroupsAck);
            break;
        case MC::GroupsEnd:
            turns.stop();
            result.seconds = benchNow() - start;
            result.longestTurn = turns.longest() * 1000;
            peer.finish();
            break;
        default:
            break;
        }
    });
    client.run(port, ActionTimeoutMs);
    if (!result.valid())
        result.error = QStringLiteral("the bare accounts download never ended");
    return result;
}

struct ActionSpec
{
    QString name;
    Kind kind;
    std::function<Walk(const Walker &)> walk;
    // The fixed bound of its time until shown at farm scale, in ms.
    double boundMs = ViewOpenLimitMs;
};

QList<ActionSpec> actionSpecs()
{
    const QString configure = QStringLiteral("Configure");
    return {
        {QStringLiteral("Preferences"), Kind::Opens,
         [](const Walker &w) { return w.menuDialog(QStringLiteral("File"), {QStringLiteral("Preferences")}); },
         DialogBoundMs},
        {QStringLiteral("Configure Accounts"), Kind::Opens,
         [configure](const Walker &w) {
             return w.menuDialog(QStringLiteral("Management"), {configure, QStringLiteral("Configure Accounts")});
         },
         AccountsBoundMs},
        {QStringLiteral("Configure Pools"), Kind::Opens,
         [configure](const Walker &w) {
             return w.menuDialog(QStringLiteral("Management"), {configure, QStringLiteral("Configure Pools")});
         },
         DialogBoundMs},
        {QStringLiteral("Configure Dispatcher"), Kind::Opens,
         [configure](const Walker &w) {
             return w.menuDialog(QStringLiteral("Management"), {configure, QStringLiteral("Configure Dispatcher")});
         },
         DialogBoundMs},
        {QStringLiteral("History view"), Kind::Opens,
         [](const Walker &w) { return w.menuDialog(QStringLiteral("View"), {QStringLiteral("History view")}); }},
        {QStringLiteral("Statistics view"), Kind::Opens,
         [](const Walker &w) {
             // It opens once the dispatcher's first live sample came in.
             QAction *entry = w.console->action(QStringLiteral("viewShowStatisticsView"));
             E2eFixture::waitFor([entry]() { return entry->isEnabled(); }, ActionTimeoutMs);
             return w.menuDialog(QStringLiteral("View"), {QStringLiteral("Statistics view")});
         }},
        {QStringLiteral("Sort the queue (header click)"), Kind::InView,
         [](const Walker &w) { return w.sortQueue(); }, InViewBoundMs},
        {QStringLiteral("Select all in the queue (Ctrl+A)"), Kind::InView,
         [](const Walker &w) { return w.selectAll(); }, InViewBoundMs},
        {QStringLiteral("Expand a folder (Expand branch)"), Kind::InView,
         [](const Walker &w) { return w.expandBigFolder(); }, InViewBoundMs},
        {QStringLiteral("Filter the queue (type, Return)"), Kind::InView,
         [](const Walker &w) { return w.filter(); }, FilterBoundMs},
        {QStringLiteral("Create new Jobs view"), Kind::Opens,
         [](const Walker &w) { return w.createView(QStringLiteral("Jobs view")); }},
        {QStringLiteral("Create new Instances view"), Kind::Opens,
         [](const Walker &w) { return w.createView(QStringLiteral("Instances view")); }},
        {QStringLiteral("Create new Logs view"), Kind::Opens,
         [](const Walker &w) { return w.createView(QStringLiteral("Logs view")); }},
    };
}

bool isViewName(const ActionSpec &spec)
{
    return spec.kind == Kind::Opens && spec.name.endsWith(QLatin1String(" view"));
}

QList<QDockWidget *> consoleDocks(Console *console)
{
    return console->findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// The action `rounds` times; the views a round added are closed before the
// next (a dialog is closed by the window watcher already).
QList<Measure> measureRounds(const Walker &walker, const ActionSpec &spec, int rounds)
{
    QList<Measure> measures;
    for (int round = 0; round < rounds; ++round) {
        const QList<QDockWidget *> before = consoleDocks(walker.console);
        measures << measure(spec.walk(walker));
        if (!measures.last().valid() || round + 1 == rounds)
            break;
        for (QDockWidget *dock : consoleDocks(walker.console))
            if (!before.contains(dock))
                walker.console->removeViewDock(dock);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return measures;
}

// The median round: its time and its longest turn each the middle one; a
// failed round fails the whole.
Measure median(QList<Measure> rounds)
{
    for (const Measure &m : rounds)
        if (!m.valid())
            return m;
    auto middle = [&rounds](auto field) {
        QVector<double> values;
        for (const Measure &m : rounds)
            values << m.*field;
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    Measure result = rounds.first();
    result.seconds = middle(&Measure::seconds);
    result.longestTurn = middle(&Measure::longestTurn);
    result.processor = middle(&Measure::processor);
    return result;
}

// Connects a console to a farm of the size and walks every action; false
// with the reason when the console never connected.
bool walkFarm(const FarmSize &size, BenchReport &report, QList<ActionRow> &rows, bool large)
{
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    QString error;
    if (!fixture.start(size.settings, &error)) {
        report.note(QStringLiteral("the %1 farm did not start: %2").arg(size.name, error));
        return false;
    }
    addBigFolder(fixture.farm(), size.bigFolderJobs);
    addUsers(fixture.server()->administration(), size.users);
    const double connectStart = benchNow();
    fixture.console()->processArgs(
        QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret").arg(fixture.server()->port()).split(QLatin1Char(' ')));
    if (!fixture.waitConnected(ConnectTimeoutMs)) {
        report.note(QStringLiteral("the console never connected to the %1 farm").arg(size.name));
        return false;
    }
    QCoreApplication::processEvents();
    report.note(QStringLiteral("%1 farm: %2 jobs and folders, %3 instances, %4 event-log entries, %5 pools, %6 users; "
                               "connected and downloaded in %7 s")
                    .arg(size.name)
                    .arg(fixture.farm().jobCount())
                    .arg(fixture.farm().nodeCount())
                    .arg(fixture.farm().logs().size())
                    .arg(fixture.farm().pools().size())
                    .arg(fixture.server()->administration().users.size())
                    .arg(benchNow() - connectStart, 0, 'f', 1));
    // The queue dock gets most of the height, as a user working on the
    // queue arranges it; the default layout leaves it a few rows.
    for (QDockWidget *dock : fixture.console()->findChildren<QDockWidget *>()) {
        if (dock->isVisible() && dock->findChild<JobViewHolder *>())
            fixture.console()->resizeDocks({dock}, {600}, Qt::Vertical);
    }
    QCoreApplication::processEvents();
    const Walker walker{fixture.console()};
    const QList<ActionSpec> specs = actionSpecs();
    for (int i = 0; i < specs.size(); ++i) {
        if (!specs.at(i).name.startsWith(g_onlyAction))
            continue;
        // --stamps: the monotonic clock around each action, to cut a profile.
        QElapsedTimer clock;
        clock.start();
        const qint64 from = clock.msecsSinceReference();
        const QList<Measure> rounds = measureRounds(walker, specs.at(i), isViewName(specs.at(i)) ? ViewRounds : 1);
        const Measure m = median(rounds);
        if (large)
            rows[i].largeRounds = rounds;
        if (g_stamps)
            report.note(QStringLiteral("%1 on the %2 farm ran from %3 to %4 s (monotonic)")
                            .arg(specs.at(i).name, size.name)
                            .arg(from / 1000.0, 0, 'f', 3)
                            .arg((from + clock.elapsed()) / 1000.0, 0, 'f', 3));
        if (!m.valid())
            report.note(QStringLiteral("%1 on the %2 farm failed: %3").arg(specs.at(i).name, size.name, m.error));
        else if (large && !m.window.isEmpty() && m.window != QLatin1String("Console"))
            report.note(QStringLiteral("%1 shows %2").arg(specs.at(i).name, m.window));
        (large ? rows[i].large : rows[i].small) = m;
        if (large && specs.at(i).name == QLatin1String("Configure Accounts"))
            rows[i].exchange = bareAccountsExchange(fixture.server()->port());
    }
    return true;
}

// The plain view doing what the console's queue does, over the same rows.
void walkPlain(const FarmSize &size, QList<ActionRow> &rows)
{
    const int jobs = size.settings.jobs;
    PlainShape queue;
    queue.folders = jobs / 8;
    queue.perFolder = 5;
    queue.rootJobs = jobs - queue.folders * queue.perFolder;
    queue.bigFolder = size.bigFolderJobs;
    const int instances = size.settings.hosts * size.settings.instancesPerHost;
    const QHash<QString, PlainShape> opened = {
        {QStringLiteral("Configure Accounts"), {0, 0, size.users - 1, 0}},
        {QStringLiteral("Configure Pools"), {0, 0, size.settings.pools - 1, 0}},
        {QStringLiteral("Create new Jobs view"), queue},
        {QStringLiteral("Create new Instances view"), {0, 0, instances - 1, 0}},
        {QStringLiteral("Create new Logs view"), {0, 0, size.settings.logs - 1, 0}},
    };
    for (ActionRow &row : rows) {
        if (opened.contains(row.name)) {
            row.baseline = openPlainWindow(opened.value(row.name));
            row.hasBaseline = true;
        }
    }

    PlainWindow window(queue.folders, queue.perFolder, queue.rootJobs, queue.bigFolder);
    window.show();
    E2eFixture::waitFor([&window]() { return window.isVisible(); }, ActionTimeoutMs);
    QCoreApplication::processEvents();
    QTreeView *view = window.view;
    QHeaderView *header = view->header();
    auto rowOf = [&rows](const QString &prefix) -> ActionRow & {
        for (ActionRow &row : rows)
            if (row.name.startsWith(prefix))
                return row;
        return rows.first();
    };

    Walk sort;
    sort.steps << [header]() {
        UserInput::click(header->viewport(),
                         QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
    };
    sort.done = [header]() { return header->sortIndicatorSection() == 2; };
    rowOf(QStringLiteral("Sort")).baseline = measure(sort);

    UserInput::click(view->viewport(), rowPoint(view, view->model()->index(0, 0)));
    Walk all;
    all.steps << [view]() { UserInput::key(view, Qt::Key_A, Qt::ControlModifier); };
    all.done = selectionChanged(view);
    rowOf(QStringLiteral("Select all")).baseline = measure(all);

    view->clearSelection();
    const QPersistentModelIndex folder = findRow(view->model(), QStringLiteral("big_folder"));
    const QPoint point = rowPoint(view, folder);
    Walk expand;
    expand.steps << [view, point]() { UserInput::doubleClick(view->viewport(), point); };
    expand.done = [view, folder]() { return view->isExpanded(folder); };
    rowOf(QStringLiteral("Expand")).baseline = measure(expand);

    UserInput::click(window.search);
    QCoreApplication::processEvents();
    Walk filter;
    for (const QChar c : FilterText)
        filter.steps << [&window, c]() { UserInput::type(window.search, QString(c)); };
    filter.steps << [&window]() { UserInput::key(window.search, Qt::Key_Return); };
    filter.done = [&window]() { return window.applied == FilterText; };
    rowOf(QStringLiteral("Filter")).baseline = measure(filter);

    for (const QString &prefix : {QStringLiteral("Sort"), QStringLiteral("Select all"), QStringLiteral("Expand"),
                                  QStringLiteral("Filter")})
        rowOf(prefix).hasBaseline = true;
}

QString ms(const Measure &m)
{
    if (m.longestTurn < 0)
        return QStringLiteral("-");
    return m.valid() ? QString::number(m.seconds * 1000, 'f', 0) : QStringLiteral("failed");
}

QString turn(const Measure &m)
{
    return m.longestTurn >= 0 ? QString::number(m.longestTurn, 'f', 0) : QStringLiteral("-");
}

// What a plain program needs for the same effect: the plain view over the
// same rows, after the bare exchange where the protocol fetches them.
Measure plainSide(const ActionRow &row)
{
    Measure plain = row.hasBaseline ? row.baseline : Measure();
    if (row.exchange.valid() && plain.valid()) {
        plain.seconds += row.exchange.seconds;
        plain.longestTurn = qMax(plain.longestTurn, row.exchange.longestTurn);
    }
    return plain;
}

// On the large farm: an opening at most three times the small farm's time
// plus the plain side's, and every action within its fixed bound.
double timeLimit(const ActionRow &row)
{
    if (row.kind != Kind::Opens)
        return row.boundMs;
    if (!row.small.valid())
        return 0;
    const Measure plain = plainSide(row);
    const double limit = (3 * row.small.seconds + (plain.valid() ? plain.seconds : 0)) * 1000;
    return qMin(limit, row.boundMs);
}

QString processorMs(const Measure &m)
{
    return m.valid() ? QString::number(m.processor, 'f', 0) : QStringLiteral("-");
}

} // namespace

int main(int argc, char **argv)
{
    ConsoleBenchApplication app(argc, argv);
    BenchReport report(QStringLiteral("walk"), argc, argv);
    PaintClock paints;
    g_paints = &paints;
    for (const QString &arg : QCoreApplication::arguments())
        if (arg.startsWith(QLatin1String("--action=")))
            g_onlyAction = arg.mid(9);
        else if (arg == QLatin1String("--stamps"))
            g_stamps = true;
    E2eFixture::prepareProcess();

    const FarmSize small = smallFarm();
    const FarmSize large = largeFarm(report.isSmall());
    QList<ActionRow> rows;
    for (const ActionSpec &spec : actionSpecs())
        rows.append({spec.name, spec.kind, {}, {}, {}, false, {}, spec.boundMs, {}});

    if (!walkFarm(small, report, rows, false) || !walkFarm(large, report, rows, true))
        return report.finish();
    walkPlain(large, rows);

    report.note(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10")
                    .arg(QStringLiteral("action"), -34)
                    .arg(QStringLiteral("small ms"), 8)
                    .arg(QStringLiteral("turn ms"), 7)
                    .arg(QStringLiteral("large ms"), 8)
                    .arg(QStringLiteral("turn ms"), 7)
                    .arg(QStringLiteral("cpu ms"), 6)
                    .arg(QStringLiteral("plain ms"), 8)
                    .arg(QStringLiteral("turn ms"), 7)
                    .arg(QStringLiteral("time target"), 11)
                    .arg(QStringLiteral("verdict")));
    for (const ActionRow &row : rows) {
        QStringList misses;
        if (!row.large.valid())
            misses << QStringLiteral("FAILED");
        if (row.large.longestTurn > TurnLimitMs)
            misses << QStringLiteral("turn over %1 ms").arg(TurnLimitMs, 0, 'f', 0);
        if (row.large.valid() && row.large.seconds * 1000 > timeLimit(row))
            misses << QStringLiteral("time over target");
        report.note(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10")
                        .arg(row.name, -34)
                        .arg(ms(row.small), 8)
                        .arg(turn(row.small), 7)
                        .arg(ms(row.large), 8)
                        .arg(turn(row.large), 7)
                        .arg(processorMs(row.large), 6)
                        .arg(row.hasBaseline ? ms(plainSide(row)) : QStringLiteral("-"), 8)
                        .arg(row.hasBaseline ? turn(plainSide(row)) : QStringLiteral("-"), 7)
                        .arg(QStringLiteral("<= %1").arg(timeLimit(row), 0, 'f', 0), 11)
                        .arg(misses.isEmpty() ? QStringLiteral("met") : misses.join(QLatin1String(", "))));
    }
    for (const ActionRow &row : rows) {
        if (row.largeRounds.size() < 2)
            continue;
        QStringList rounds;
        for (const Measure &m : row.largeRounds)
            rounds << QStringLiteral("%1 ms (turn %2, cpu %3)").arg(ms(m), turn(m), processorMs(m));
        report.note(QStringLiteral("%1 on the large farm, the median of %2 rounds: %3")
                        .arg(row.name)
                        .arg(row.largeRounds.size())
                        .arg(rounds.join(QLatin1String(", "))));
    }
    for (const ActionRow &row : rows) {
        if (row.exchange.valid() || !row.exchange.error.isEmpty())
            report.note(QStringLiteral("%1: plain = a bare client's download of the records (%2 ms, longest turn %3 ms) "
                                       "+ a plain list of them (%4 ms)")
                            .arg(row.name, ms(row.exchange), turn(row.exchange), ms(row.baseline)));
    }
    for (const ActionRow &row : rows) {
        report.atMost(row.name + QStringLiteral(": longest event-loop turn"), row.large.valid() ? row.large.longestTurn : 1e9,
                      TurnLimitMs, QStringLiteral("ms"), 0);
        report.atMost(row.name + QStringLiteral(": time until shown"),
                      row.large.valid() ? row.large.seconds * 1000 : 1e9, timeLimit(row), QStringLiteral("ms"), 0);
    }
    return report.finish();
}
