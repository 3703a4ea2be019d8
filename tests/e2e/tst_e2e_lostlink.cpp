// An editor that sends on OK, open with the user's edits, when the
// dispatcher goes away: the loss is told at once in a box over the editor,
// the editor stays open with what was typed, and its OK sends nothing. The
// node settings go to the node over its own link all the same. The boxes a
// view's action opens follow the link the action began on, also those it
// opens after the loss. Menus are chosen with the mouse and keys typed
// through the window system.
#include "E2eFixture.h"
#include "TestWaits.h"
#include "UserInput.h"

#include <Console.h>
#include <ConsoleMenuBar.h>
#include <SimDispatcherServer.h>
#include <SimFarmhandServer.h>
#include <nodecontrol/nodeSettingsRecord.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodesview/HostView.h>
#include <nodesview/HostViewHolder.h>
#include <queue/JobView.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QTreeView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int Timeout = 20000;
const QString LossText = QStringLiteral("The remote host terminated the active connection!");
const QString SummariesText = QStringLiteral("the rules summaries of these offline instances were not sent");

SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 7;
    settings.jobs = 20;
    settings.hosts = 3;
    settings.logs = 10;
    settings.pools = 2;
    return settings;
}

QString plainText(QString text)
{
    text.remove(QLatin1Char('&'));
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

// The visible window of that class (by the skinned dialog's class name).
QWidget *windowOf(const QString &className)
{
    for (QWidget *window : UserInput::visibleWindows())
        if (QLatin1String(window->metaObject()->className()) == className)
            return window;
    return nullptr;
}

// The visible message box whose text holds `text`, or null.
QWidget *boxWith(const QString &text)
{
    for (QWidget *window : UserInput::visibleWindows())
        if (QLatin1String(window->metaObject()->className()) == QLatin1String("QSkinnedMessageBox"))
            for (QLabel *label : window->findChildren<QLabel *>())
                if (label->isVisible() && label->text().contains(text))
                    return window;
    return nullptr;
}

QAbstractButton *buttonOf(QWidget *window, const QString &text)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->isVisible() && plainText(button->text()) == text)
            return button;
    return nullptr;
}

// The row of the view that shows `text` in its first column.
QModelIndex rowShowing(QAbstractItemView *view, const QString &text)
{
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// A step of the user's session: run from a timer until it says it is done,
// since a modal window runs its own loop, from which the test's code would
// not get its turn.
using Step = std::function<bool()>;

class Steps : public QObject
{
public:
    explicit Steps(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, [this]() {
            if (m_running || m_steps.isEmpty())
                return;
            if (!failure.isEmpty()) {
                // The windows the session left up are closed, so that the
                // test gets its turn back to say what failed.
                for (QWidget *window : UserInput::visibleWindows())
                    if (auto *dialog = qobject_cast<QDialog *>(window))
                        dialog->reject();
                return;
            }
            m_running = true;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (m_since < 0)
                m_since = now;
            if (m_steps.first()()) {
                m_steps.removeFirst();
                ++m_done;
                m_since = -1;
            } else if (failure.isEmpty() && now - m_since > StepTimeoutMs) {
                failure = QStringLiteral("step %1 never came to pass").arg(m_done + 1);
            }
            m_running = false;
        });
        m_poll.start(20);
    }
    bool over() const { return m_steps.isEmpty() || !failure.isEmpty(); }
    int left() const { return m_steps.size(); }
    QString failure;

private:
    // A step waits as long as any wait of the suite: a loaded machine can
    // hold one for tens of seconds.
    static constexpr qint64 StepTimeoutMs = TestWaits::ConditionMs;
    QTimer m_poll;
    QList<Step> m_steps;
    bool m_running = false;
    qint64 m_since = -1;
    int m_done = 0;
};

// Runs the session's steps to their end, `*steps` pointing at them
// meanwhile; what failed, or nothing.
QString runSession(const QList<Step> &session, Steps **steps)
{
    Steps run(session);
    *steps = &run;
    // Each step has the suite's one limit of its own.
    const bool over = QTest::qWaitFor([&run]() { return run.over(); }, TestWaits::ConditionMs * (run.left() + 1));
    *steps = nullptr;
    return over ? run.failure : QStringLiteral("%1 steps left").arg(run.left());
}

// Counts the requests that reach the scripted dispatcher from start() on.
class LateRequests : public QObject
{
public:
    explicit LateRequests(SimDispatcherServer *server)
    {
        connect(server, &SimDispatcherServer::requestReceived, this, [this]() {
            if (m_counting)
                ++m_count;
        });
    }
    void start() { m_counting = true; }
    int count() const { return m_count; }

private:
    bool m_counting = false;
    int m_count = 0;
};

// Clicks the row showing `text` in the dialog's view of that name, once;
// done when it is selected.
Step selectRow(const QPointer<QWidget> &dialog, const QString &viewName, const QString &text)
{
    auto clicked = std::make_shared<bool>(false);
    return [dialog, viewName, text, clicked]() {
        auto *view = dialog ? dialog->findChild<QAbstractItemView *>(viewName) : nullptr;
        const QModelIndex row = view ? rowShowing(view, text) : QModelIndex();
        if (!row.isValid())
            return false;
        if (view->selectionModel()->isSelected(row))
            return true;
        if (!*clicked) {
            *clicked = true;
            view->scrollTo(row);
            UserInput::click(view->viewport(), view->visualRect(row).center());
        }
        return false;
    };
}

QLineEdit *fieldOf(QWidget *dialog, const QString &fieldName)
{
    if (!dialog)
        return nullptr;
    if (!fieldName.isEmpty())
        return dialog->findChild<QLineEdit *>(fieldName);
    for (QLineEdit *candidate : dialog->findChildren<QLineEdit *>())
        if (candidate->isVisible() && candidate->isEnabled() && !candidate->isReadOnly())
            return candidate;
    return nullptr;
}

// Types over the field once it takes input; done when it holds the text.
Step typeInto(const QPointer<QWidget> &dialog, const QString &fieldName, const QString &text)
{
    // Typed again now and then, as a user would: keys that come before the
    // window has the keyboard on a loaded machine are lost.
    auto again = std::make_shared<TestWaits::Again>(2000);
    return [dialog, fieldName, text, again]() {
        QLineEdit *field = fieldOf(dialog, fieldName);
        if (!field || !field->isEnabled())
            return false;
        if (field->text() == text)
            return true;
        if (again->due())
            UserInput::fill(field, text);
        return false;
    };
}

// The node settings field of the processes' start timeout, on the first page.
QString processTimeout()
{
    return QString::fromLatin1(nodeSettingsRecord::fieldName(nodeSettingsRecord::Field::procTimeout));
}

// The button of the first of the dialog's button boxes that has it, or
// else the button of that name (the input boxes have no button box).
QPushButton *standardButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        if (QPushButton *button = box->button(which))
            return button;
    return dialog->findChild<QPushButton *>(which == QDialogButtonBox::Ok ? QStringLiteral("okButton")
                                                                          : QStringLiteral("cancelButton"));
}

// Clicks the nodes view's row of the instance the farmhand plays, then
// presses the view's key for the action; done once pressed.
QList<Step> nodeAction(Console *console, const QString &address, int key)
{
    const auto view = [console]() -> HostView * {
        const QList<HostViewHolder *> holders = console->findChildren<HostViewHolder *>();
        return holders.isEmpty() || !holders.first()->isVisible() ? nullptr : holders.first()->view();
    };
    const auto name = [console, address]() {
        const host *machine = console->instancesModel()
                                  ? console->instancesModel()->hostsModel()->getHost(address)
                                  : nullptr;
        return machine && !machine->instances().isEmpty()
                   ? QString::fromUtf8(machine->instances().first()->getInstanceName())
                   : QString();
    };
    auto clicked = std::make_shared<bool>(false);
    return {[view, name, clicked]() {
                HostView *nodes = view();
                const QModelIndex row = nodes && !name().isEmpty() ? rowShowing(nodes, name()) : QModelIndex();
                if (!row.isValid())
                    return false;
                if (nodes->selectionModel()->isSelected(row) && nodes->hasFocus())
                    return true;
                if (!*clicked) {
                    *clicked = true;
                    nodes->scrollTo(row);
                    UserInput::click(nodes->viewport(), nodes->visualRect(row).center());
                }
                return false;
            },
            [view, key]() {
                // From the event loop: the action may run a modal window.
                QPointer<HostView> nodes = view();
                QTimer::singleShot(0, nodes, [nodes, key]() {
                    if (nodes)
                        UserInput::key(nodes, key, Qt::ControlModifier);
                });
                return true;
            }};
}

// The box's button, pressed again now and then until the box goes: a
// click that comes before the window manager has placed the box is lost.
Step pressUntilGone(const QPointer<QWidget> &box, const QString &text = QStringLiteral("Ok"))
{
    auto lastPress = std::make_shared<qint64>(-1);
    return [&box, text, lastPress]() {
        if (!box || !box->isVisible())
            return true;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QAbstractButton *button = buttonOf(box, text);
        if (button && now - *lastPress > 1000) {
            *lastPress = now;
            UserInput::click(button);
        }
        return false;
    };
}

int poolMembers(QWidget *dialog, const QString &pool)
{
    auto *view = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("poolsView")) : nullptr;
    const QModelIndex row = view ? rowShowing(view, pool) : QModelIndex();
    return row.isValid() ? view->model()->rowCount(row) : -1;
}

// One editor of the walk: how it is opened, the user's change in it as
// steps, and whether the change is still there.
struct Editor
{
    QStringList menuPath;
    // Where the editor is not opened from the menu bar: how it is, from the
    // console and the farmhand's address.
    std::function<QList<Step>(Console *, const QString &address)> open;
    QString windowClass;
    std::function<QList<Step>(const QPointer<QWidget> &dialog)> edit;
    std::function<bool(QWidget *dialog)> kept;
    // Sends on a link of its own, which the dispatcher's end leaves up.
    bool ownLink = false;
};

const QHash<QString, Editor> &editors()
{
    const QStringList configure = {QStringLiteral("Management"), QStringLiteral("Configure")};
    static const QHash<QString, Editor> table = {
        {QStringLiteral("Dispatcher Preferences"),
         {configure + QStringList{QStringLiteral("Configure Dispatcher")},
          {},
          QStringLiteral("DispatcherPreferencesDialog"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{typeInto(dialog, QStringLiteral("generalMaximumThreads"), QStringLiteral("17"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, QStringLiteral("generalMaximumThreads"));
              return field && field->text() == QLatin1String("17");
          }}},
        {QStringLiteral("Repositories"),
         {configure + QStringList{QStringLiteral("Configure Repositories")},
          {},
          QStringLiteral("ConfigurePaths"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{selectRow(dialog, QStringLiteral("pathsWidget"), QStringLiteral("projects")),
                                 typeInto(dialog, QStringLiteral("serverPath"), QStringLiteral("/srv/projects"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, QStringLiteral("serverPath"));
              return field && field->text() == QLatin1String("/srv/projects");
          }}},
        {QStringLiteral("Mailing lists"),
         {configure + QStringList{QStringLiteral("Configure Mails")},
          {},
          QStringLiteral("ConfigureMails"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{selectRow(dialog, QStringLiteral("mailsWidget"), QStringLiteral("supervisors")),
                                 typeInto(dialog, QStringLiteral("mailName"), QStringLiteral("leads"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, QStringLiteral("mailName"));
              return field && field->text() == QLatin1String("leads");
          }}},
        // A node of the second pool joins the first.
        {QStringLiteral("Pools"),
         {configure + QStringList{QStringLiteral("Configure Pools")},
          {},
          QStringLiteral("ConfigurePools"),
          [](const QPointer<QWidget> &dialog) {
              auto pressed = std::make_shared<bool>(false);
              return QList<Step>{
                  [dialog]() {
                      dialog->setProperty("membersBefore", poolMembers(dialog, QStringLiteral("pool_1")));
                      return poolMembers(dialog, QStringLiteral("pool_1")) >= 0;
                  },
                  selectRow(dialog, QStringLiteral("poolsView"), QStringLiteral("pool_1")),
                  selectRow(dialog, QStringLiteral("hostsView"), QStringLiteral("render2_0")),
                  [dialog, pressed]() {
                      QAbstractButton *left = dialog ? dialog->findChild<QAbstractButton *>(QStringLiteral("moveLeft"))
                                                     : nullptr;
                      if (!left || !left->isEnabled())
                          return false;
                      if (!*pressed) {
                          *pressed = true;
                          UserInput::click(left);
                      }
                      return poolMembers(dialog, QStringLiteral("pool_1"))
                             == dialog->property("membersBefore").toInt() + 1;
                  }};
          },
          [](QWidget *dialog) {
              return poolMembers(dialog, QStringLiteral("pool_1")) == dialog->property("membersBefore").toInt() + 1;
          }}},
        // The editor without modality: the user's selection stays.
        {QStringLiteral("Accounts"),
         {configure + QStringList{QStringLiteral("Configure Accounts")},
          {},
          QStringLiteral("ConfigureUsers"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{selectRow(dialog, QStringLiteral("usersList"), QStringLiteral("admin"))};
          },
          [](QWidget *dialog) {
              auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("usersList"));
              return view && view->selectionModel()->isSelected(rowShowing(view, QStringLiteral("admin")));
          }}},
        // Sent to the node over its own link, with the rules summaries of the
        // host's offline instances to the dispatcher.
        {QStringLiteral("Node settings"),
         {{},
          [](Console *console, const QString &address) { return nodeAction(console, address, Qt::Key_O); },
          QStringLiteral("clientPreferencesDialog"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{typeInto(dialog, processTimeout(), QStringLiteral("4321"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, processTimeout());
              return field && field->text() == QLatin1String("4321");
          },
          true}},
        {QStringLiteral("Instance notes"),
         {{},
          [](Console *console, const QString &address) { return nodeAction(console, address, Qt::Key_F); },
          QStringLiteral("QSkinnedInputDialog"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{typeInto(dialog, QString(), QStringLiteral("racked in bay 4"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, QString());
              return field && field->text() == QLatin1String("racked in bay 4");
          }}},
        {QStringLiteral("Change password"),
         {{QStringLiteral("Actions"), QStringLiteral("Change password")},
          {},
          QStringLiteral("changePasswordDialog"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{typeInto(dialog, QStringLiteral("oldPassword"), QStringLiteral("secret")),
                                 typeInto(dialog, QStringLiteral("newPassword"), QStringLiteral("n3w")),
                                 typeInto(dialog, QStringLiteral("newPasswordConfirm"), QStringLiteral("n3w"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, QStringLiteral("newPasswordConfirm"));
              return field && field->text() == QLatin1String("n3w");
          }}},
        {QStringLiteral("Register host(s)"),
         {{QStringLiteral("Actions"), QStringLiteral("Register host(s)")},
          {},
          QStringLiteral("registerHostsDialog"),
          [](const QPointer<QWidget> &dialog) {
              return QList<Step>{typeInto(dialog, QString(), QStringLiteral("10.0.0.20"))};
          },
          [](QWidget *dialog) {
              QLineEdit *field = fieldOf(dialog, QString());
              return field && field->text() == QLatin1String("10.0.0.20");
          }}},
    };
    return table;
}

} // namespace

class tst_E2eLostLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editorKeepsItsEditsWhenTheLinkEnds_data();
    void editorKeepsItsEditsWhenTheLinkEnds();
    void actionBoxFollowsItsLink_data();
    void actionBoxFollowsItsLink();

private:
    Console *console() const { return fixture->console(); }
    // Clicks through the menu bar along the item texts.
    QList<Step> choose(const QStringList &path);

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<SimFarmhandServer> farmhand;
    QString nodeAddress;
    // The farmhand's host's instances, all offline.
    QStringList offlineInstances;
};

void tst_E2eLostLink::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eLostLink::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    QString error;
    QVERIFY2(fixture->start(smallFarm(), &error), qPrintable(error));
    // A farmhand plays the farm's first host on that host's own address.
    nodeAddress = fixture->farm().hostAddresses().first();
    // Its instances are offline: a store of its settings owes the
    // dispatcher their rules summaries.
    offlineInstances.clear();
    for (int id : fixture->farm().nodesOfHost(nodeAddress)) {
        RClientLib::RNode *node = fixture->farm().mutableNode(id);
        node->setStatus(RClientLib::NodeStatus::Offline);
        node->setStatusDescription("Offline");
        offlineInstances << QString::fromUtf8(node->getInstanceName());
    }
    SimFarmhandOptions options;
    options.address = QHostAddress(nodeAddress);
    options.port = 0;
    farmhand.reset(new SimFarmhandServer(options));
    QVERIFY2(farmhand->listen(&error), qPrintable(error));
    console()->preferences().managementPort = farmhand->port();
    console()->processArgs(QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret")
                               .arg(fixture->server()->port())
                               .split(QLatin1Char(' ')));
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QVERIFY(E2eFixture::waitFor([this]() { return !UserInput::modalWindowUp(); }, Timeout));
}

void tst_E2eLostLink::cleanup()
{
    fixture.reset();
    farmhand.reset();
}

QList<Step> tst_E2eLostLink::choose(const QStringList &path)
{
    QList<Step> steps;
    auto menu = std::make_shared<QPointer<QMenu>>();
    steps << [this, path, menu]() {
        for (QMenu *candidate : console()->topMenus())
            if (plainText(candidate->title()) == path.first())
                *menu = candidate;
        if (!*menu)
            return false;
        QMenuBar *bar = console()->consoleMenuBar()->menuBar();
        UserInput::click(bar, bar->actionGeometry((*menu)->menuAction()).center());
        return true;
    };
    for (int i = 1; i < path.size(); ++i) {
        auto shownAt = std::make_shared<qint64>(-1);
        const QString text = path.at(i);
        steps << [menu, text, shownAt]() {
            if (!*menu || !(*menu)->isVisible())
                return false;
            QAction *item = nullptr;
            for (QAction *action : (*menu)->actions())
                if (plainText(action->text()) == text)
                    item = action;
            if (!item || !item->isEnabled())
                return false;
            // The menu stands still a moment before it is clicked into.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (*shownAt < 0)
                *shownAt = now;
            if (now - *shownAt < 100)
                return false;
            // From the event loop: an item that runs a modal editor does
            // so inside the click, and the session's steps go on in it.
            const QPointer<QMenu> clicked = *menu;
            const QPoint place = clicked->actionGeometry(item).center();
            QTimer::singleShot(0, clicked, [clicked, place]() {
                if (clicked)
                    UserInput::click(clicked, place);
            });
            *menu = item->menu();
            return true;
        };
    }
    return steps;
}

void tst_E2eLostLink::editorKeepsItsEditsWhenTheLinkEnds_data()
{
    QTest::addColumn<QString>("editor");
    for (const QString &name : {QStringLiteral("Dispatcher Preferences"), QStringLiteral("Repositories"),
                                QStringLiteral("Mailing lists"), QStringLiteral("Pools"),
                                QStringLiteral("Accounts"), QStringLiteral("Node settings"),
                                QStringLiteral("Instance notes"), QStringLiteral("Change password"),
                                QStringLiteral("Register host(s)")})
        QTest::newRow(qPrintable(name)) << name;
}

void tst_E2eLostLink::editorKeepsItsEditsWhenTheLinkEnds()
{
    QFETCH(QString, editor);
    const Editor &row = editors().value(editor);

    QPointer<QWidget> dialog;
    QPointer<QWidget> box;
    // What reaches a dispatcher once the link ended.
    LateRequests requests(fixture->server());
    Steps *steps = nullptr;
    const auto fail = [&steps](const QString &why) {
        steps->failure = why;
        return false;
    };
    // Waits `ms` after the first call, then says it is done.
    const auto pause = [](int ms) {
        auto since = std::make_shared<qint64>(-1);
        return Step([since, ms]() {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (*since < 0)
                *since = now;
            return now - *since >= ms;
        });
    };

    QList<Step> session = row.open ? row.open(console(), nodeAddress) : choose(row.menuPath);
    session << [&]() {
        dialog = windowOf(row.windowClass);
        return dialog && !UserInput::modalWindowUp(dialog);
    };
    session << pause(300);
    // The user's change, as steps of their own.
    auto editSteps = std::make_shared<QList<Step>>();
    session << [&, editSteps]() {
        if (editSteps->isEmpty() && !dialog->property("editStarted").toBool()) {
            *editSteps = row.edit(dialog);
            dialog->setProperty("editStarted", true);
        }
        while (!editSteps->isEmpty() && editSteps->first()())
            editSteps->removeFirst();
        return editSteps->isEmpty();
    };
    session << [&]() {
        if (!row.kept(dialog))
            return fail(QStringLiteral("the edit was not taken"));
        requests.start();
        fixture->server()->close();
        return true;
    };
    // The box comes while the editor is still up, over it. It is judged
    // where it settles: a box just shown may not have its size and place
    // yet (0,0 1x1 on a loaded machine), so its frame must read the same
    // on two looks in a row; the editor's frame, too, once read 1x1 on a
    // loaded machine, so it must have its size before the two are compared.
    auto lastPlace = std::make_shared<QRect>();
    session << [&, lastPlace]() {
        box = boxWith(LossText);
        if (!box)
            return false;
        if (!dialog || !dialog->isVisible())
            return fail(QStringLiteral("the editor closed with the link"));
        const QRect boxPlace = box->frameGeometry();
        const QRect editorPlace = dialog->frameGeometry();
        const bool settled = box->windowHandle() && box->windowHandle()->isExposed()
                             && boxPlace.width() > 1 && boxPlace == *lastPlace
                             && editorPlace.width() > 1;
        *lastPlace = boxPlace;
        if (!settled)
            return false;
        if (!editorPlace.contains(boxPlace.center()))
            return fail(QStringLiteral("the box at %1,%2 %3x%4 is not over the editor at %5,%6 %7x%8")
                            .arg(boxPlace.x()).arg(boxPlace.y()).arg(boxPlace.width()).arg(boxPlace.height())
                            .arg(editorPlace.x()).arg(editorPlace.y()).arg(editorPlace.width())
                            .arg(editorPlace.height()));
        return true;
    };
    session << pause(300);
    session << pressUntilGone(box);
    // The dispatcher is back: whatever OK sent would reach it now.
    session << [&]() {
        QString error;
        if (!fixture->server()->listen(&error))
            return fail(error);
        if (!dialog || !dialog->isVisible())
            return fail(QStringLiteral("the editor closed after the box"));
        if (!row.kept(dialog))
            return fail(QStringLiteral("the user's edit is gone"));
        QPushButton *ok = standardButton(dialog, QDialogButtonBox::Ok);
        if (!ok)
            return fail(QStringLiteral("no OK button"));
        if (row.ownLink) {
            if (!ok->isEnabled())
                return fail(QStringLiteral("the dispatcher's end greyed OK, which sends on another link"));
            UserInput::click(ok);
            return true;
        }
        if (ok->isEnabled())
            return fail(QStringLiteral("OK still offers to send into the ended link"));
        UserInput::click(ok);
        UserInput::key(dialog, Qt::Key_Return);
        return true;
    };
    if (row.ownLink) {
        // The summaries that could not go are named; the settings reach the node.
        session << [&]() {
            box = boxWith(SummariesText);
            if (!box)
                return false;
            for (const QString &name : qAsConst(offlineInstances))
                if (!box->findChild<QLabel *>(QStringLiteral("messageText"))->text().contains(name))
                    return fail(QStringLiteral("the box does not name %1").arg(name));
            return true;
        };
        session << pressUntilGone(box);
        session << [&]() { return farmhand->node().storedCount() == 1; };
    } else {
        session << pause(300);
        session << [&]() {
            if (!dialog || !dialog->isVisible())
                return fail(QStringLiteral("OK closed the editor as if its changes were sent"));
            if (!row.kept(dialog))
                return fail(QStringLiteral("the user's edit is gone"));
            if (boxWith(LossText))
                return fail(QStringLiteral("the loss was told twice"));
            QPushButton *cancel = standardButton(dialog, QDialogButtonBox::Cancel);
            if (!cancel || !cancel->isEnabled())
                return fail(QStringLiteral("Cancel cannot close the editor"));
            UserInput::click(cancel);
            return true;
        };
    }
    session << [&]() { return !dialog || !dialog->isVisible(); };

    const QString failure = runSession(session, &steps);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(E2eFixture::waitFor([]() { return !UserInput::modalWindowUp(); }, Timeout));
    QCOMPARE(requests.count(), 0);
    QCOMPARE(farmhand->node().storedCount(), row.ownLink ? 1 : 0);
}

// A box that a view's action opens when the dispatcher goes away: the box up
// then and every box the action opens afterwards keep their OK or Yes grey
// (Rename asks again after an empty name, over the box saying so), and
// nothing reaches the dispatcher once it is back.
void tst_E2eLostLink::actionBoxFollowsItsLink_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Rename asked again") << QStringLiteral("Rename asked again");
    QTest::newRow("Scan for hosts") << QStringLiteral("Scan for hosts");
}

void tst_E2eLostLink::actionBoxFollowsItsLink()
{
    QFETCH(QString, action);
    const bool rename = action == QLatin1String("Rename asked again");

    LateRequests requests(fixture->server());
    Steps *steps = nullptr;
    const auto fail = [&steps](const QString &why) {
        steps->failure = why;
        return false;
    };
    QPointer<QWidget> asking;
    QPointer<QWidget> box;
    // The box up when the link ends, the one that says so, and the box
    // that must keep its sending button grey afterwards.
    const QString upText = rename ? QStringLiteral("Item's name cannot be empty!")
                                  : QStringLiteral("automatic scan for new hosts");
    const QString sender = rename ? QStringLiteral("Ok") : QStringLiteral("Yes");
    const auto endLink = [&]() {
        requests.start();
        fixture->server()->close();
    };

    QList<Step> session;
    if (rename) {
        // A job that may be renamed, selected in the queue view.
        QString jobName;
        for (int id : fixture->farm().jobIds()) {
            const RClientLib::RJob job = fixture->farm().job(id);
            if (!fixture->farm().isFolder(id) && !job.getLocked() && !job.getArchivied()) {
                jobName = QString::fromUtf8(job.getName());
                break;
            }
        }
        QVERIFY(!jobName.isEmpty());
        auto clicked = std::make_shared<bool>(false);
        session << [this, jobName, clicked]() {
            const QList<JobView *> views = console()->findChildren<JobView *>();
            JobView *view = views.isEmpty() || !views.first()->isVisible() ? nullptr : views.first();
            const QModelIndex row = view ? rowShowing(view, jobName) : QModelIndex();
            if (!row.isValid())
                return false;
            if (view->selectionModel()->isSelected(row) && view->hasFocus()) {
                QPointer<JobView> queue = view;
                QTimer::singleShot(0, queue, [queue]() {
                    if (queue)
                        UserInput::key(queue, Qt::Key_U, Qt::ControlModifier);
                });
                return true;
            }
            if (!*clicked) {
                *clicked = true;
                view->scrollTo(row);
                UserInput::click(view->viewport(), view->visualRect(row).center());
            }
            return false;
        };
        session << [&]() {
            asking = windowOf(QStringLiteral("QSkinnedInputDialog"));
            return asking && !UserInput::modalWindowUp(asking);
        };
        auto emptied = std::make_shared<Step>();
        session << [&, emptied]() {
            if (!*emptied)
                *emptied = typeInto(asking, QString(), QString());
            if (!(*emptied)())
                return false;
            UserInput::click(standardButton(asking, QDialogButtonBox::Ok));
            return true;
        };
    } else {
        session << choose({QStringLiteral("Actions"), QStringLiteral("Scan for hosts")});
    }
    session << [&]() {
        box = boxWith(upText);
        if (!box || UserInput::modalWindowUp(box))
            return false;
        endLink();
        return true;
    };
    // The loss is told over a box of the view, and once the console's own
    // question is answered.
    const auto lossTold = [&]() {
        QList<Step> told;
        told << [&]() {
            asking = boxWith(LossText);
            return !asking.isNull();
        };
        told << pressUntilGone(asking);
        return told;
    };
    if (rename) {
        session << [&]() {
            asking = boxWith(LossText);
            return !asking.isNull();
        };
        // The loss box and the box about the empty name go, and Rename asks
        // again. Ok goes to the box that takes input: on a loaded machine
        // the box under the loss may come first in the order of modal
        // windows, and a click on the loss box then goes nowhere.
        auto lastPress = std::make_shared<qint64>(-1);
        session << [&, lastPress]() {
            if ((!box || !box->isVisible()) && (!asking || !asking->isVisible()))
                return true;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            QWidget *top = QApplication::activeModalWidget();
            if (!top || now - *lastPress <= 1000)
                return false;
            *lastPress = now;
            for (QAbstractButton *ok : top->findChildren<QAbstractButton *>())
                if (ok->window() == top && ok->isVisible() && plainText(ok->text()) == QLatin1String("Ok")) {
                    UserInput::click(ok);
                    break;
                }
            return false;
        };
        session << [&]() {
            box = windowOf(QStringLiteral("QSkinnedInputDialog"));
            return box && !UserInput::modalWindowUp(box);
        };
    }
    session << [&]() {
        if (console()->isOnline())
            return false;
        QString error;
        if (!fixture->server()->listen(&error))
            return fail(error);
        if (!box || !box->isVisible())
            return fail(QStringLiteral("the box closed with the link"));
        QAbstractButton *send = buttonOf(box, sender);
        if (!send)
            return fail(QStringLiteral("no %1 button").arg(sender));
        if (send->isEnabled())
            return fail(QStringLiteral("%1 still offers to send into the ended link").arg(sender));
        UserInput::click(send);
        return true;
    };
    session << [&]() {
        if (!box || !box->isVisible())
            return fail(QStringLiteral("%1 closed the box as if it sent").arg(sender));
        return true;
    };
    session << pressUntilGone(box, rename ? QStringLiteral("Cancel") : QStringLiteral("No"));
    if (!rename)
        session << lossTold();

    const QString failure = runSession(session, &steps);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(E2eFixture::waitFor([]() { return !UserInput::modalWindowUp(); }, Timeout));
    QCOMPARE(requests.count(), 0);
}

QTEST_MAIN(tst_E2eLostLink)
#include "tst_e2e_lostlink.moc"
