// Where windows come up and stay under a window manager: every box and
// dialog over the window it belongs to, and a resize by the frame's own
// borders keeping the place the user gave the window. Positions are read
// from the X server itself, not from what Qt believes.
#include "E2eFixture.h"
#include "ScreenSize.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <ChunksHistoryView.h>
#include <Console.h>
#include <ConsoleMenuBar.h>
#include <QSkinnedDockWidget.h>
#include <QSkinnedDialog.h>
#include <QSkinnedInputDialog.h>
#include <QSkinnedMessageBox.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <DispatcherMessageCodes.h>
#include <JobView.h>
#include <jobs/jobsProxyModel.h>

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;
// Enough windows that a fault showing in one of a few openings shows.
constexpr int ChunksWindows = 8;

// A corner of a skinned window dragged by an offset, and what that adds to
// the window's place and size: the corner opposite the dragged one stays.
struct CornerDrag
{
    const char *name;
    const char *border;
    QPoint offset;
    QRect change;
};
const CornerDrag kCornerDrags[] = {
    {"bottom-right", "skinnedDialogBottomRightBorder", QPoint(40, 30), QRect(0, 0, 40, 30)},
    {"top-left", "skinnedDialogTopLeftBorder", QPoint(-40, -30), QRect(-40, -30, 40, 30)},
    {"top-right", "skinnedDialogTopRightBorder", QPoint(40, -30), QRect(0, -30, 40, 30)},
    {"bottom-left", "skinnedDialogBottomLeftBorder", QPoint(-40, 30), QRect(-40, 0, 40, 30)},
};

// Waits until the window is shown and the window manager has put it where
// Qt has it and stopped moving it; its place on the screen as the X server
// has it then.
QRect settledRect(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window, Timeout))
        return QRect();
    // A window that never settles is read as it is, and its place tells.
    (void)ScreenSize::settled(window, Timeout);
    return ScreenSize::clientOnScreen(window);
}

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Over its parent: its centre on the parent, or as near as the screen lets.
QString overParent(const QRect &child, const QRect &parent)
{
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    QRect wanted = child;
    wanted.moveCenter(parent.center());
    wanted.moveLeft(qBound(screen.left(), wanted.left(), screen.right() - child.width() + 1));
    wanted.moveTop(qBound(screen.top(), wanted.top(), screen.bottom() - child.height() + 1));
    if (qAbs(child.center().x() - wanted.center().x()) <= 40
        && qAbs(child.center().y() - wanted.center().y()) <= 40)
        return QString();
    return QStringLiteral("window at %1, parent at %2").arg(text(child), text(parent));
}

// A skinned dialog with a one-line form.
class FormDialog : public QSkinnedDialog
{
public:
    explicit FormDialog(const QString &text, QWidget *parent = nullptr)
        : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    {
        auto *layout = new QVBoxLayout(innerDialog);
        layout->addWidget(new QLabel(text));
    }
};

// A skinned dialog standing for the window a box belongs to, placed away
// from the screen's corner and centre.
std::unique_ptr<QSkinnedDialog> ownerDialog()
{
    std::unique_ptr<QSkinnedDialog> owner(new FormDialog(QStringLiteral("owner")));
    owner->setDialogName(QStringLiteral("placementOwner"));
    owner->applySkin();
    owner->setWindowTitle(QStringLiteral("Owner"));
    owner->setGeometry(760, 560, 420, 320);
    owner->show();
    return owner;
}

// Presses the left button on `widget`, drags by `offset` in a few steps and
// lets go, as a user's pointer does: the pointer moves on the screen, the
// window under it may move too.
void drag(QWidget *widget, const QPoint &offset)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    const QPoint start = widget->mapToGlobal(widget->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(start));
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(window, top->mapFromGlobal(start + offset * step / 4));
        QTest::qWait(20);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(start + offset));
}

} // namespace

class tst_E2ePlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxesOpenOverTheirOwner_data();
    void boxesOpenOverTheirOwner();
    void cornerResizeKeepsThePlace_data();
    void cornerResizeKeepsThePlace();
    void chunksWindowsUnderTheUsersHands_data();
    void chunksWindowsUnderTheUsersHands();
    void chunksWindowQuestionOverIt();
    void floatingViewsFitTheScreen();
};

void tst_E2ePlacement::initTestCase()
{
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("placement needs an X display with a window manager (tests/support/with-window-manager.sh)");
}

void tst_E2ePlacement::boxesOpenOverTheirOwner_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("question box") << QStringLiteral("question");
    QTest::newRow("input box") << QStringLiteral("input");
    QTest::newRow("modal dialog") << QStringLiteral("chunks history");
}

// Each kind of window opened with the owner as parent, as the console opens
// its boxes and reports.
void tst_E2ePlacement::boxesOpenOverTheirOwner()
{
    QFETCH(QString, kind);
    std::unique_ptr<QSkinnedDialog> owner = ownerDialog();
    const QRect ownerRect = settledRect(owner.get());
    QVERIFY(ownerRect.isValid());

    QRect seen;
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&]() {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box == owner.get() || answered)
            return;
        answered = true;
        poll.stop();
        seen = settledRect(box);
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
    });
    poll.start();

    QList<historyChunk *> noChunks;
    if (kind == QLatin1String("question")) {
        QSkinnedMessageBox::question(owner.get(), QStringLiteral("Rovane"), QStringLiteral("Sure?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    } else if (kind == QLatin1String("input")) {
        bool ok = false;
        QSkinnedInputDialog::getText(owner.get(), QStringLiteral("Rovane"),
                                     QStringLiteral("Confirm the new password:"), QLineEdit::Password,
                                     QString(), &ok);
    } else {
        ChunksHistoryView report(&noChunks, owner.get());
        report.exec();
    }
    QVERIFY(answered);
    const QString placement = overParent(seen, ownerRect);
    QVERIFY2(placement.isEmpty(), qPrintable(placement));
}

void tst_E2ePlacement::cornerResizeKeepsThePlace_data()
{
    QTest::addColumn<QString>("border");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QRect>("change"); // added to the place and size
    for (const CornerDrag &corner : kCornerDrags)
        QTest::newRow(corner.name) << QString::fromLatin1(corner.border) << corner.offset
                                     << corner.change;
}

// The first resize of a window the window manager placed, by each corner.
void tst_E2ePlacement::cornerResizeKeepsThePlace()
{
    QFETCH(QString, border);
    QFETCH(QPoint, offset);
    QFETCH(QRect, change);
    std::unique_ptr<QSkinnedDialog> owner = ownerDialog();
    QVERIFY(settledRect(owner.get()).isValid());
    FormDialog window(QStringLiteral("resized"), owner.get());
    window.applySkin();
    window.resize(300, 200);
    window.show();
    const QRect before = settledRect(&window);
    QVERIFY(before.isValid());

    drag(window.findChild<QWidget *>(border), offset);
    const QRect after = settledRect(&window);
    const QRect expected(before.topLeft() + change.topLeft(), before.size() + change.size());
    QVERIFY2(after == expected, qPrintable(QStringLiteral("was %1, now %2, expected %3")
                                               .arg(text(before), text(after), text(expected))));
}

void tst_E2ePlacement::chunksWindowsUnderTheUsersHands_data()
{
    // The windows in rows that ctest runs as entries of their own, side by
    // side, each from a console of its own: all of them in one took near
    // two minutes on a busy machine.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    for (int first = 1; first <= ChunksWindows; first += 2)
        QTest::addRow("windows %d-%d", first, first + 1) << first << first + 1;
}

// The chunks windows of several jobs, opened in turn as a user opens them
// (the job's row clicked, Ctrl+C) with their chunks arriving from the
// dispatcher: each over the main window, and each of its corners dragged in
// turn, the first drag right after its chunks came. The window is shown
// once when its download begins and again when it ends.
void tst_E2ePlacement::chunksWindowsUnderTheUsersHands()
{
    QFETCH(int, first);
    QFETCH(int, last);
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    SimFarmSettings settings;
    settings.seed = 7;
    settings.jobs = 30;
    settings.hosts = 3;
    settings.logs = 5;
    const QString error = fixture.startAndConnect(settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    const QRect mainRect = settledRect(console);
    QVERIFY(mainRect.isValid());

    JobView *queue = nullptr;
    for (JobView *candidate : console->findChildren<JobView *>())
        if (candidate->isVisible() && candidate->model()->rowCount() > 0)
            queue = candidate;
    QVERIFY(queue);
    QList<int> jobIds;
    for (int row = 0; row < queue->model()->rowCount() && jobIds.size() < ChunksWindows; ++row) {
        const job *item = queue->proxy()->jobAt(queue->model()->index(row, 0));
        if (item && !item->isFolder() && !fixture.farm().chunks(item->getJobId()).isEmpty())
            jobIds.append(item->getJobId());
    }
    QCOMPARE(jobIds.size(), ChunksWindows);

    for (int jobId : jobIds.mid(first - 1, last - first + 1)) {
        const QModelIndex index = queue->proxy()->mapFromSource(console->jobsModel()->indexOfJob(jobId));
        queue->scrollTo(index);
        UserInput::click(queue->viewport(), queue->visualRect(index).center());
        UserInput::key(queue, Qt::Key_C, Qt::ControlModifier);
        job *owner = console->jobsModel()->findJob(jobId);
        chunksView *window = nullptr;
        const int chunks = fixture.farm().chunks(jobId).size();
        QVERIFY2(E2eFixture::waitFor([&] {
            window = dynamic_cast<chunksView *>(owner->chunksWindow());
            return window && window->isVisible() && window->tree()->isEnabled()
                   && window->tree()->model()->rowCount() == chunks;
        }, Timeout), qPrintable(QStringLiteral("job %1: no chunks window with its chunks").arg(jobId)));
        QRect before = settledRect(window);
        const QString placement = overParent(before, mainRect);
        QVERIFY2(placement.isEmpty(), qPrintable(QStringLiteral("job %1: %2").arg(jobId).arg(placement)));

        for (const CornerDrag &corner : kCornerDrags) {
            drag(window->findChild<QWidget *>(QLatin1String(corner.border)), corner.offset);
            const QRect after = settledRect(window);
            const QRect expected(before.topLeft() + corner.change.topLeft(),
                                 before.size() + corner.change.size());
            QVERIFY2(after == expected,
                     qPrintable(QStringLiteral("job %1, %2 dragged: was %3, now %4, expected %5")
                                    .arg(jobId)
                                    .arg(QLatin1String(corner.name), text(before), text(after),
                                         text(expected))));
            before = after;
        }
    }
}

// The chunks window's default-size question opens over the window.
void tst_E2ePlacement::chunksWindowQuestionOverIt()
{
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    SimFarmSettings settings;
    settings.seed = 7;
    settings.jobs = 10;
    settings.hosts = 3;
    settings.logs = 5;
    const QString error = fixture.startAndConnect(settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    QVERIFY(settledRect(console).isValid());

    const int jobId = fixture.farm().jobIds().first();
    job *owner = console->jobsModel()->findJob(jobId);
    QVERIFY(owner);
    QVERIFY(console->sendRequest(MessageCode::ChunksRequest, QByteArray::number(jobId) + '\n'));
    owner->prepareChunksView(console->jobWindows());
    auto *window = dynamic_cast<chunksView *>(owner->chunksWindow());
    QVERIFY(window);
    window->show();
    const QRect opened = settledRect(window);
    QVERIFY(opened.isValid());

    QRect question;
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&]() {
        auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
        if (!box || answered)
            return;
        answered = true;
        poll.stop();
        question = settledRect(box);
        box->reject();
    });
    poll.start();
    // The header's buttons in the order they are made: close, store size.
    const QList<QPushButton *> buttons =
        window->findChildren<QPushButton *>(QStringLiteral("skinnedDialogCloseButton"));
    QVERIFY(buttons.size() == 3 && buttons.at(1)->isVisible());
    UserInput::click(buttons.at(1));
    QVERIFY(E2eFixture::waitFor([&]() { return answered; }, Timeout));
    const QString placement = overParent(question, opened);
    QVERIFY2(placement.isEmpty(), qPrintable(placement));
}

// "Default floating views" sizes the views from the main window; on a
// screen no larger than the window they stay whole on it, below the main
// window's menu bar and toolbar.
void tst_E2ePlacement::floatingViewsFitTheScreen()
{
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    SimFarmSettings settings;
    settings.seed = 9;
    settings.jobs = 5;
    settings.hosts = 2;
    const QString error = fixture.startAndConnect(settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    const QRect screen = console->screen()->availableGeometry();
    console->setGeometry(screen);
    QVERIFY(settledRect(console).isValid());

    QComboBox *chooser = console->consoleMenuBar()->workspaceChooser();
    const int floating = chooser->findText(QStringLiteral("Default floating views"));
    QVERIFY(floating >= 0);
    chooser->setCurrentIndex(floating);
    const QList<QSkinnedDockWidget *> docks = console->findChildren<QSkinnedDockWidget *>();
    QCOMPARE(docks.size(), 4);
    QToolBar *toolBar = console->findChild<QToolBar *>();
    QVERIFY(toolBar && toolBar->isVisible());
    const int barsBottom = toolBar->mapToGlobal(QPoint(0, toolBar->height())).y();
    for (QSkinnedDockWidget *dock : docks) {
        QVERIFY(dock->isFloating());
        const QRect shown = settledRect(dock);
        const QString where = QStringLiteral("%1 at %2 on a screen of %3, toolbar ending at %4")
                                  .arg(dock->windowTitle(), text(shown), text(screen))
                                  .arg(barsBottom);
        QVERIFY2(screen.contains(shown), qPrintable(where));
        QVERIFY2(shown.top() >= barsBottom, qPrintable(where));
    }
}

ROVANE_TEST_MAIN(tst_E2ePlacement)
#include "tst_e2e_placement.moc"
