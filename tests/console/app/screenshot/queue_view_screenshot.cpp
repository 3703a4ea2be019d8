// Shows the console's main window with its queue view filled with a few
// hundred jobs in folders and saves a picture of it, in the skin named (the
// first built-in one by default).
// Usage: queue_view_screenshot output.png [skin name]
#include "Console.h"
#include <link/DispatcherLink.h>

#include <JobView.h>
#include <JobViewBar.h>
#include <JobViewHolder.h>
#include <rclientlib/RFarmConstants.h>

#include <QSkinnedDockWidget.h>
#include <layouts/Workspace.h>
#include <layouts/WorkspaceItem.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include "Screenshot.h"
#include "ScreenshotConsole.h"

#include <QApplication>
#include <QTimer>

namespace {

// Every field is derived from the id, so each run draws the same queue; folders (type 1) get only
// the shared fields and return early.
job *makeJob(int id, int parentId, int type, const QByteArray &name)
{
    auto *item = new job(id);
    item->setParentId(parentId);
    item->setJobType(type);
    item->setName(name);
    // When id % 3 is not zero the owner is alice, the login name, so two jobs in three are hers;
    // id 3, for example, goes to bob.
    item->setOwner(id % 3 ? "alice" : "bob");
    item->setProject(id % 2 ? "Feature" : "Commercial");
    item->setDepartment("Lighting");
    item->setPriority(50 + id % 40);
    item->setTemplateID(1);
    item->setPacketType(1);
    // Submission times start at a fixed second and are one minute apart.
    item->setSubmissionTime(1765700000 + id * 60);
    if (type == 1)
        return item;
    using namespace RClientLib::JobStatus;
    // The table has nine entries and is read at id % 9; InProgress appears three times, which
    // makes it the most common status.
    static const int statuses[] = {OnQueue,   InProgress,        InProgress,      InProgressWarnings,
                                   Completed, Completed,         CompletedWarnings, CompletedErrors,
                                   InProgress};
    const int status = statuses[id % 9];
    item->setStatus(status);
    // Completed kinds show 100 and queued jobs 0; any other status shows (id * 7) % 100, so id 20
    // (InProgress) shows 40.
    item->setProgress(isCompleted(status) ? 100.0 : (status == OnQueue ? 0.0 : (id * 7) % 100));
    item->setPaused(id % 13 == 0);
    item->setLocked(id % 17 == 0);
    // Only InProgress jobs get working nodes, between 1 and 6.
    item->setWorkingNodes(status == InProgress ? 1 + id % 6 : 0);
    // Every eleventh job depends on the one before it, so id 22 depends on "21".
    item->setDepends(id % 11 == 0 ? QByteArray::number(id - 1) : QByteArray());
    QByteArray states;
    // The array holds 40 characters: id % 40 of them are '4', then one '2', then '1' for the rest;
    // id 43 gives three '4', one '2' and 36 '1'.
    for (int c = 0; c < 40; ++c)
        states += c < (id % 40) ? '4' : (c == id % 40 ? '2' : '1');
    item->setAttributeString(QStringLiteral("status_array"), QString::fromLatin1(states), true,
                             false);
    item->setAttributeString(QStringLiteral("start_frame"), QStringLiteral("1"), true, false);
    item->setAttributeString(QStringLiteral("end_frame"), QStringLiteral("240"), true, false);
    item->setAttributeString(QStringLiteral("total_frames"), QStringLiteral("240"), true, false);
    return item;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("queue_view.png"));

    Screenshot::startConsoleProgram();

    Console console;
    Screenshot::prepareMainWindow(console);
    // A skin is only reloaded and its style sheet applied when a second argument names one.
    if (app.arguments().size() > 2) {
        console.preferences().defaultskin = app.arguments().at(2);
        console.loadSkins();
        console.applyStyleSheet();
    }
    // A model is created only when the console has none, and the console is its parent.
    if (!console.jobsModel())
        console.setJobsModel(new jobsBaseModel(&console));
    // The link takes on the console's current online state with all rights.
    console.link()->assumeState(console.isOnline(), RClientLib::Rights::AllRights);
    console.setUserName(QStringLiteral("alice"));
    job::setLoginName(console.userName());
    JobViewBar::loadJobStatusPixmaps();

    // Twelve folders (two nested) of shots, and loose jobs at the root.
    jobsBaseModel *model = console.jobsModel();
    // Jobs are first collected as incoming and then built into the model in one pass by
    // buildFromIncoming.
    model->clearIncoming();
    int id = 1;
    QList<int> folders;
    for (int f = 0; f < 12; ++f) {
        // Folders 10 and 11 are nested under the first two folders, ids 1 and 2; the folders
        // themselves take ids 1 to 12.
        const int parent = f >= 10 ? folders.at(f - 10) : -1;
        folders << id;
        model->storeIncoming(makeJob(id++, parent, 1, "Sequence " + QByteArray::number(f + 1)));
    }
    for (int n = 0; n < 360; ++n) {
        // Shot n goes in folder n % 12 for the first 330 shots, and the last 30 sit at the root;
        // shots take ids 13 to 372, named shot_0010_comp to shot_0369_comp.
        const int folder = n < 330 ? folders.at(n % folders.size()) : -1;
        model->storeIncoming(makeJob(id++, folder, 0,
                                     "shot_" + QByteArray::number(n + 10).rightJustified(4, '0')
                                         + "_comp"));
    }
    model->buildFromIncoming();

    // The workspace is built only once the model is filled.
    Screenshot::buildMainWindow(console);
    console.show();

    QTimer::singleShot(500, &console, [&]() {
        // Open the first folders, the way a user would look at them.
        for (WorkspaceItem *item : console.queueViews()) {
            auto *holder = item->dock ? qobject_cast<JobViewHolder *>(item->dock->contentWidget())
                                      : nullptr;
            if (!holder)
                continue;
            // The queue dock is sized to 900 wide and 560 high.
            console.resizeDocks({item->dock}, {900}, Qt::Horizontal);
            console.resizeDocks({item->dock}, {560}, Qt::Vertical);
            holder->bar()->changeNetFilter(true);
            // The counters are refreshed after the filter changes.
            holder->bar()->updateCounters();
            JobView *view = holder->view();
            // This expands the first three top-level rows in whatever order the view's model holds
            // them.
            for (int row = 0; row < 3; ++row)
                view->expand(view->model()->index(row, 0));
            // Job 15 is shot n = 2, stored under the folder with id 3.
            view->selectJob(15);
        }
    });
    // The grab waits 1800 ms, after the 500 ms timer has opened the folders.
    return Screenshot::grabMainWindowAfter(app, 1800, output);
}
