// A job whose name is about a megabyte, as a faulty or hostile dispatcher
// may send it live: the console shown as the program shows it, connected
// to a small scripted farm, is watched turn by turn while the job comes,
// is selected in the queue, shows its tool tip, is sent to a submission
// panel (its name in the panel's property browser) and shows that field's
// tool tip. Each step's longest turn (wall and processor time) is given for
// names of 64 bytes (the baseline), 900,000 and 980,000 bytes (about the
// most one frame of the dispatcher carries); no turn
// may pass 100 ms.

#include "BenchReport.h"
#include "ConsoleBenchApplication.h"
#include "StepWatch.h"

#include <E2eFixture.h>

#include <Console.h>
#include <QSkinnedDockWidget.h>
#include <layouts/WorkspaceItem.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <queue/JobView.h>
#include <queue/QueueServices.h>
#include <rclientlib/RFarmConstants.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

#include <functional>

namespace {

constexpr double TurnLimitMs = 100.0;
constexpr int SettleMs = 1500;
constexpr int StepTimeoutMs = 120000;


// Runs `act`, then the event loop until `done` holds and a while after.
StepTurns watch(const std::function<void()> &act, const std::function<bool()> &done)
{
    return watchStep(act, done, SettleMs, StepTimeoutMs);
}

JobView *queueView(Console *console)
{
    for (JobView *view : console->findChildren<JobView *>())
        if (view->isVisible())
            return view;
    return nullptr;
}

QWidget *submissionPanel(Console *console)
{
    for (WorkspaceItem *item : console->submissionPanels())
        if (item->dock && item->dock->contentWidget())
            return item->dock->contentWidget();
    return nullptr;
}

// The view's index of the job at the column that shows its name.
QModelIndex nameCell(JobView *view, jobsBaseModel *jobs, int id, int nameSize)
{
    const QModelIndex first = view->proxy()->mapFromSource(jobs->indexOfJob(id));
    const QAbstractItemModel *model = view->model();
    for (int column = 0; first.isValid() && column < model->columnCount(first.parent()); ++column) {
        const QModelIndex cell = first.sibling(first.row(), column);
        if (model->data(cell).toString().size() >= nameSize)
            return cell;
    }
    return first;
}

void toolTipAt(QWidget *widget, const QPoint &at)
{
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

void runSize(BenchReport &report, E2eFixture &fixture, int nameSize, int sourceId)
{
    Console *console = fixture.console();
    jobsBaseModel *model = console->jobsModel();
    RClientLib::RJob record = fixture.farm().job(sourceId);
    QByteArray name(nameSize, 'n');
    name.replace(0, 8, "longname");
    record.setName(name);
    int id = 0;
    const QString at = QStringLiteral(" with a name of %1 bytes").arg(nameSize);
    auto judge = [&](const QString &step, const StepTurns &longest) {
        report.atMost(step + at, longest.wall * 1000, TurnLimitMs, QStringLiteral("ms"), 0);
        report.note(QStringLiteral("%1%2: most processor time of a turn %3 ms")
                        .arg(step, at)
                        .arg(longest.processor * 1000, 0, 'f', 0));
    };

    judge(QStringLiteral("longest turn as the job comes"),
          watch([&] { id = fixture.farm().addJob(record); }, [&] { return id && model->hasJob(id); }));
    JobView *view = queueView(console);
    if (!view || !model->hasJob(id)) {
        report.note(QStringLiteral("ERROR: no queue view, or the job never came"));
        return;
    }
    judge(QStringLiteral("longest turn as it is selected and scrolled to"), watch(
                                                                               [&] {
                                                                                   view->selectJob(id);
                                                                                   view->scrollTo(nameCell(view, model, id, nameSize));
                                                                               },
                                                                               [] { return true; }));
    const QModelIndex cell = nameCell(view, model, id, nameSize);
    judge(QStringLiteral("longest turn as its name's tool tip shows"),
          watch([&] { toolTipAt(view->viewport(), view->visualRect(cell).center()); }, [] { return true; }));
    QToolTip::hideText();

    QWidget *panel = submissionPanel(console);
    if (!panel || !console->queueServices().loadIntoSubmission) {
        report.note(QStringLiteral("ERROR: no submission panel"));
        return;
    }
    judge(QStringLiteral("longest turn as it is sent to a submission panel"),
          watch([&] { console->queueServices().loadIntoSubmission(panel, model->findJob(id)); }, [] { return true; }));
    QLineEdit *field = nullptr;
    for (QLineEdit *edit : panel->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->text().startsWith(QLatin1String("longname")))
            field = edit;
    if (!field) {
        report.note(QStringLiteral("ERROR: the panel shows no field with the name"));
        return;
    }
    judge(QStringLiteral("longest turn as the panel's name field shows its tool tip"),
          watch([&] { toolTipAt(field, field->rect().center()); }, [] { return true; }));
    QToolTip::hideText();
}

} // namespace

int main(int argc, char **argv)
{
    ConsoleBenchApplication app(argc, argv);
    BenchReport report(QStringLiteral("longname"), argc, argv);
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    SimFarmSettings settings;
    settings.seed = 75;
    settings.jobs = 200;
    settings.hosts = 4;
    settings.logs = 20;
    settings.pools = 2;
    settings.maxChunksPerJob = 4;
    const QString error = fixture.startAndConnect(settings);
    if (!error.isEmpty()) {
        report.note(QStringLiteral("ERROR: %1").arg(error));
        return report.finish();
    }
    int sourceId = 0;
    for (int id : fixture.farm().jobIds())
        if (!fixture.farm().isFolder(id)) {
            sourceId = id;
            break;
        }
    for (int size : {64, 900000, 980000})
        runSize(report, fixture, size, sourceId);
    return report.finish();
}
