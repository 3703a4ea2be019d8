// A job's chunks window over a large chunk list: the scripted dispatcher
// runs as its own process with four jobs of up to 600,000 chunks; a console,
// built and shown as the program builds it, connects to it and opens the
// chunks window of a job of about 100,000 chunks, then of one of about
// 360,000, as a user does (the job clicked in the queue, Ctrl+C). The event
// loop is watched through each step a user takes in the window, from the
// input until its effect is there and a second after:
// - the download and the filling of the list;
// - a click on the first row, then End (the first jump to the list's end);
// - a click on the "Rendered by" header (a sort of every row by text);
// - Ctrl+A (every chunk selected);
// - 1,000 chunks requeued or completed with Ctrl+R or Ctrl+C, whose live
//   updates the dispatcher sends back.
// Each round runs in a console process of its own; the worst round is
// judged: no turn over 100 ms, in wall time and in processor time. For
// each size a line gives the longest turn of all the steps.

#include "BenchReport.h"
#include "BenchSides.h"
#include "ConsoleBenchApplication.h"
#include "DispatcherProcess.h"
#include "StepWatch.h"

#include <E2eFixture.h>
#include <UserInput.h>

#include <Console.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/chunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <queue/JobView.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMap>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QTreeView>


#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double TurnLimitMs = 100.0;
constexpr int SettleMs = 1000;
constexpr int StepTimeoutMs = 300000;
constexpr int ConnectTimeoutMs = 600000;
constexpr int SideTimeoutMs = 3600000;
// The chunks changed at once: one message of ids.
constexpr int ChangedChunks = 1000;
constexpr int SortColumn = 8; // "Rendered by"
const QString Password = QStringLiteral("admin");
// The scripted dispatcher's most chunks of a job, and jobs of its farm,
// smaller first: 99,820 and 359,591 chunks.
constexpr int MostChunks = 600000;
const QStringList DefaultJobs = {QStringLiteral("job_0004"), QStringLiteral("job_0001")};


// Runs `act`, then the event loop until `done` holds and a while after.
StepTurns watch(const std::function<void()> &act, const std::function<bool()> &done)
{
    return watchStep(act, done, SettleMs, StepTimeoutMs);
}

// ---- the console side ---------------------------------------------------------

[[noreturn]] void fail(const QString &why)
{
    finishSide(QStringLiteral("error ") + why);
}

// A step that never came to its end is said with what it measured until
// then; the side stops there.
void say(int chunks, const QString &step, const StepTurns &longest)
{
    std::printf("result %d %s %.1f %.1f %d\n", chunks, qPrintable(step), longest.wall * 1000,
                longest.processor * 1000, longest.done ? 1 : 0);
    std::fflush(stdout);
    if (!longest.done)
        fail(QStringLiteral("step %1 at %2 chunks never came to its end within %3 s")
                 .arg(step)
                 .arg(chunks)
                 .arg(StepTimeoutMs / 1000));
}

job *jobNamed(const QVector<job *> &jobs, const QByteArray &name)
{
    for (job *item : jobs) {
        if (!item->isFolder() && item->getName() == name)
            return item;
        if (job *found = jobNamed(item->children(), name))
            return found;
    }
    return nullptr;
}

JobView *queueView(Console *console)
{
    for (JobView *view : console->findChildren<JobView *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

QPoint rowPoint(QTreeView *tree, int row)
{
    const QRect rect = tree->visualRect(tree->model()->index(row, 0));
    return QPoint(rect.left() + 20, rect.center().y());
}

// The rows' order by the sort column's text is what a sort gives: the
// first rows in order, the first and last holding the least and the most.
bool sortedBy(QTreeView *tree, const QString &least, const QString &most)
{
    const QAbstractItemModel *model = tree->model();
    const int rows = model->rowCount();
    if (rows == 0 || model->index(0, SortColumn).data().toString() != least
        || model->index(rows - 1, SortColumn).data().toString() != most)
        return false;
    QString previous = least;
    for (int row = 1; row < qMin(rows, 200); ++row) {
        const QString text = model->index(row, SortColumn).data().toString();
        if (text < previous)
            return false;
        previous = text;
    }
    return true;
}

void openChunks(Console *console, job *item)
{
    JobView *view = queueView(console);
    if (!view)
        fail(QStringLiteral("no queue view"));
    const int id = item->getJobId();
    const QString name = QString::fromUtf8(item->getName());
    view->selectJob(id);
    const QModelIndex index = view->proxy()->mapFromSource(console->jobsModel()->indexOfJob(id));
    view->scrollTo(index);
    QApplication::processEvents();
    UserInput::click(view->viewport(), view->visualRect(index).center());
    if (!E2eFixture::waitFor([&] { return view->selectedJobs() == QList<job *>{item}; }, StepTimeoutMs))
        fail(QStringLiteral("%1 never selected").arg(name));

    chunksView *window = nullptr;
    QTreeView *tree = nullptr;
    auto filled = [&] {
        window = dynamic_cast<chunksView *>(item->chunksWindow());
        tree = window ? window->tree() : nullptr;
        return tree && window->isVisible() && tree->isEnabled() && !window->progressBar()->isVisible()
               && item->chunkCount() > 0 && tree->model()->rowCount() == item->chunkCount();
    };
    const StepTurns fill = watch([&] { UserInput::key(view, Qt::Key_C, Qt::ControlModifier); }, filled);
    const int chunks = item->chunkCount();
    say(chunks, QStringLiteral("download-and-fill"), fill);
    QAbstractItemModel *model = tree->model();
    UserInput::standStill(window, StepTimeoutMs);

    say(chunks, QStringLiteral("click-first-row"), watch([&] { UserInput::click(tree->viewport(), rowPoint(tree, 0)); },
                                                         [&] { return tree->currentIndex().row() == 0; }));
    const StepTurns end = watch([&] { UserInput::key(tree, Qt::Key_End); }, [&] {
        return tree->currentIndex().row() == model->rowCount() - 1
               && tree->verticalScrollBar()->value() == tree->verticalScrollBar()->maximum();
    });
    say(chunks, QStringLiteral("first-end"), end);

    // The header of the sort column in sight, as the user scrolls to it.
    QString least, most;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString text = model->index(row, SortColumn).data().toString();
        if (row == 0 || text < least)
            least = text;
        if (row == 0 || most < text)
            most = text;
    }
    QHeaderView *header = tree->header();
    tree->horizontalScrollBar()->setValue(header->sectionPosition(SortColumn));
    QApplication::processEvents();
    const QPoint section(header->sectionViewportPosition(SortColumn) + header->sectionSize(SortColumn) / 2,
                         header->height() / 2);
    say(chunks, QStringLiteral("sort"), watch([&] { UserInput::click(header->viewport(), section); },
                                              [&] { return sortedBy(tree, least, most); }));

    say(chunks, QStringLiteral("select-all"), watch([&] { UserInput::key(tree, Qt::Key_A, Qt::ControlModifier); }, [&] {
            QItemSelectionModel *selection = tree->selectionModel();
            return selection->isRowSelected(0, QModelIndex())
                   && selection->isRowSelected(model->rowCount() - 1, QModelIndex());
        }));

    // Chunks of one kind, in the list's order: done ones are requeued,
    // else waiting or running ones completed.
    QHash<int, chunk *> byId;
    int done = 0;
    for (chunk *held : *item->chunks()) {
        byId.insert(held->getChunkId(), held);
        const int status = held->getStatus();
        if (status == RClientLib::ChunkStatus::Completed || status == RClientLib::ChunkStatus::Warnings
            || status == RClientLib::ChunkStatus::Errors)
            ++done;
    }
    const bool requeue = done >= ChangedChunks;
    QItemSelection rows;
    QList<chunk *> changing;
    for (int row = 0; row < model->rowCount() && changing.size() < ChangedChunks; ++row) {
        chunk *held = byId.value(model->index(row, 0).data().toInt());
        if (!held)
            continue;
        const int status = held->getStatus();
        const bool wanted = requeue ? status == RClientLib::ChunkStatus::Completed
                                          || status == RClientLib::ChunkStatus::Warnings
                                          || status == RClientLib::ChunkStatus::Errors
                                    : status == RClientLib::ChunkStatus::OnHold
                                          || status == RClientLib::ChunkStatus::Submitted;
        if (!wanted)
            continue;
        rows.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
        changing << held;
    }
    tree->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    const int target = requeue ? RClientLib::ChunkStatus::Submitted : RClientLib::ChunkStatus::Completed;
    // The keys act on the user's own job; on another's, the menu's entry.
    const bool own = item->isOwnJob();
    if (changing.isEmpty())
        fail(QStringLiteral("no chunk of %1 to change").arg(name));
    say(chunks, QStringLiteral("live-updates"), watch(
                                                    [&] {
                                                        if (own)
                                                            UserInput::key(tree, requeue ? Qt::Key_R : Qt::Key_C,
                                                                           Qt::ControlModifier);
                                                        else if (requeue)
                                                            window->chunkActionRequeue();
                                                        else
                                                            window->chunkActionComplete();
                                                    },
                                                    [&] {
            for (const chunk *held : qAsConst(changing))
                if (held->getStatus() != target)
                    return false;
            return !changing.isEmpty();
        }));
}

[[noreturn]] void runConsole(quint16 port, const QStringList &jobs)
{
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    Console *console = fixture.console();
    console->processArgs(connectArguments(port, Password));
    jobsBaseModel *model = console->jobsModel();
    if (!E2eFixture::waitFor([&] { return console->isOnline() && model->jobCount() > 0 && model->isSettled()
                                          && !model->isBuilding(); },
                             ConnectTimeoutMs))
        fail(QStringLiteral("never connected"));
    for (const QString &name : jobs) {
        job *item = jobNamed(model->rootJobs(), name.toUtf8());
        if (!item)
            fail(QStringLiteral("no job %1").arg(name));
        openChunks(console, item);
    }
    finishSide(QStringLiteral("end"));
}

// ---- the parent -------------------------------------------------------------------

struct StepResult
{
    double wall = 0;
    double processor = 0;
    bool ended = true;
};

// One round: size -> step -> longest turn, in the order they came.
struct Round
{
    QList<int> sizes;
    QMap<int, QList<QPair<QString, StepResult>>> steps;
};

bool runRound(quint16 port, const QStringList &jobs, Round *round, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--side=console"), QStringLiteral("--port=%1").arg(port),
                   QStringLiteral("--jobs=") + jobs.join(QLatin1Char(','))});
    // The dispatcher's log and the console's are read as they come, so
    // that neither blocks on a full pipe.
    QByteArray out;
    const double deadline = benchNow() + SideTimeoutMs / 1000.0;
    while (process.state() != QProcess::NotRunning && benchNow() < deadline) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
        process.readAllStandardError();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("the console never finished");
        return false;
    }
    out += process.readAllStandardOutput();
    // The steps measured count, also those of a round that stopped early.
    bool ended = false;
    for (const QByteArray &raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw.trimmed());
        const QStringList parts = line.split(QLatin1Char(' '));
        if (line.startsWith(QLatin1String("error ")))
            *error = line.mid(6);
        if (line == QLatin1String("end"))
            ended = true;
        if (parts.size() != 6 || parts.at(0) != QLatin1String("result"))
            continue;
        const int size = parts.at(1).toInt();
        if (!round->sizes.contains(size))
            round->sizes << size;
        round->steps[size] << qMakePair(parts.at(2), StepResult{parts.at(3).toDouble(), parts.at(4).toDouble(), parts.at(5) == QLatin1String("1")});
    }
    if (!ended && error->isEmpty())
        *error = QStringLiteral("the console ended early");
    return ended;
}

int runParent(BenchReport &report, const QStringList &jobs, int mostChunks)
{
    DispatcherProcess dispatcher(QStringLiteral(ROVANE_DISPATCHER_PROGRAM));
    QString error;
    const QStringList farm = {QStringLiteral("--jobs"),   QStringLiteral("4"),
                              QStringLiteral("--hosts"),  QStringLiteral("4"),
                              QStringLiteral("--chunks"), QString::number(mostChunks),
                              QStringLiteral("--seed"),   QStringLiteral("7")};
    if (!dispatcher.start(farm, Password, &error)) {
        report.note(QStringLiteral("ERROR: the scripted dispatcher did not start: %1").arg(error));
        return report.finish();
    }
    const int rounds = report.repeats(3);
    QList<Round> done;
    for (int i = 0; i < rounds; ++i) {
        Round round;
        error.clear();
        if (!runRound(dispatcher.port(), jobs, &round, &error))
            report.note(QStringLiteral("ERROR in round %1: %2").arg(i + 1).arg(error));
        for (int size : qAsConst(round.sizes)) {
            QStringList steps;
            for (const auto &step : qAsConst(round.steps[size]))
                steps << QStringLiteral("%1 %2 ms (%3)%4")
                             .arg(step.first)
                             .arg(step.second.wall, 0, 'f', 0)
                             .arg(step.second.processor, 0, 'f', 0)
                             .arg(step.second.ended ? QString() : QStringLiteral(" never ended"));
            report.note(QStringLiteral("round %1, %2 chunks: %3").arg(i + 1).arg(size).arg(steps.join(QStringLiteral(", "))));
        }
        done << round;
    }
    QList<int> sizes;
    for (const Round &round : qAsConst(done))
        for (int size : round.sizes)
            if (!sizes.contains(size))
                sizes << size;
    for (int size : qAsConst(sizes)) {
        StepResult worst;
        for (const Round &round : qAsConst(done))
            for (const auto &step : round.steps.value(size)) {
                worst.wall = qMax(worst.wall, step.second.wall);
                worst.processor = qMax(worst.processor, step.second.processor);
            }
        report.note(QStringLiteral("chunks %1: longest turn %2 ms (processor %3 ms)")
                        .arg(size)
                        .arg(worst.wall, 0, 'f', 0)
                        .arg(worst.processor, 0, 'f', 0));
        const QString at = QStringLiteral(" at %1 chunks, worst round").arg(size);
        report.atMost(QStringLiteral("longest event-loop turn") + at, worst.wall, TurnLimitMs, QStringLiteral("ms"), 0);
        report.atMost(QStringLiteral("most processor time of a turn") + at, worst.processor, TurnLimitMs,
                      QStringLiteral("ms"), 0);
    }
    return report.finish();
}

} // namespace

int main(int argc, char **argv)
{
    ConsoleBenchApplication app(argc, argv);
    const BenchSide side = BenchSide::fromArguments();
    QStringList jobs = DefaultJobs;
    int mostChunks = MostChunks;
    for (const QString &arg : QCoreApplication::arguments()) {
        if (arg.startsWith(QLatin1String("--jobs=")))
            jobs = arg.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (arg.startsWith(QLatin1String("--chunks=")))
            mostChunks = arg.mid(9).toInt();
    }
    if (side.name == QLatin1String("console"))
        runConsole(side.port, jobs);
    BenchReport report(QStringLiteral("chunks"), argc, argv);
    return runParent(report, jobs, mostChunks);
}
