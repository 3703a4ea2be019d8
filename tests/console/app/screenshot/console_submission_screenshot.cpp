// Shows the console's main window with its default workspace, the
// submission dock showing the multiframe skeleton, and saves a picture.
// Usage: console_submission_screenshot <output.png>
#include "Console.h"
#include "ConsoleFeeds.h"

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <layouts/WorkspaceItem.h>
#include <rtemplate/RManager.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewHolder.h>
#include <widgets/QSkinnedDockWidget.h>

#include "Screenshot.h"
#include "ScreenshotTemplates.h"
#include "ScreenshotConsole.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using RTemplateEngine::RManager;

namespace {

// The skeleton of that kind under the UID and name.
bool addSkeleton(RManager *manager, const char *skeleton, int uid, const QString &name)
{
    // The kind selects the resource, for example "multiframe" gives
    // ":/Template/Resources/multiframe_template_skeleton.txt"; the name is passed as given and
    // also as the file name "Scene render.py".
    return Screenshot::addSkeleton(
        manager, QStringLiteral(":/Template/Resources/%1_template_skeleton.txt").arg(QLatin1String(skeleton)), uid,
        name + QStringLiteral(".py"), name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("console_submission.png"));

    Screenshot::startConsoleProgram();
    if (!RManager::initializePythonPath(true, QStringLiteral("console"))) {
        qWarning("%s", qPrintable(RManager::initializationError()));
        return 1;
    }
    RManager *manager = RManager::getUniqueClass(true);
    // UID 3 takes the multiframe skeleton and UID 7 the singlehost one; if either fails, the
    // program exits with 1.
    if (!addSkeleton(manager, "multiframe", 3, QStringLiteral("Scene render"))
        || !addSkeleton(manager, "singlehost", 7, QStringLiteral("Shell script")))
        return 1;

    Console console;
    Screenshot::prepareMainWindow(console);
    // The templates model is reset after prepareMainWindow and before buildMainWindow, so it is
    // fresh before the workspace's panels are made.
    ConsoleFeeds::resetTemplatesModel(console);
    Screenshot::buildMainWindow(console);
    // A panel is skipped when it has no dock or when its content is not a SubmissionViewHolder.
    for (WorkspaceItem *item : console.submissionPanels()) {
        auto *holder = item->dock ? qobject_cast<SubmissionViewHolder *>(item->dock->contentWidget()) : nullptr;
        if (!holder)
            continue;
        SubmissionView *view = holder->view();
        // The Engine field takes the position of "3" in the template ids, for example 0 when the
        // ids are "3" and "7"; that position is -1 if "3" is missing.
        view->fieldByLabel(QStringLiteral("Engine"))->setValue(view->templateIds().indexOf(QStringLiteral("3")));
        view->fieldByLabel(QStringLiteral("Job name"))->setValue(QStringLiteral("Shot 010 lighting"));
        // FILENAME and ENDFRAME are the template's own fields, so they are found by templateField
        // rather than by label.
        view->templateField(QStringLiteral("FILENAME"))->setValue(QStringLiteral("/mnt/projects/shot010/lighting.ma"));
        view->templateField(QStringLiteral("ENDFRAME"))->setValue(240);
    }
    console.show();

    // Scrolled past the General group, to the logic group and the
    // template's own fields.
    QTimer::singleShot(500, &console, [&]() {
        // This runs 500 ms after show(), once the panels are laid out, and well before the grab at
        // 1500 ms; a value of 600 is clamped to the scroll bar's maximum.
        for (WorkspaceItem *item : console.submissionPanels())
            if (item->dock)
                if (auto *scroll = item->dock->contentWidget()->findChild<QScrollArea *>())
                    scroll->verticalScrollBar()->setValue(600);
    });
    return Screenshot::grabAfter(app, 1500, QRect(0, 0, 1280, 800), output);
}
