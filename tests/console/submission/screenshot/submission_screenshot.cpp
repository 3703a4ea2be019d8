// Shows the submission panel with the console's default skin (or the one named)
// over the multiframe skeleton, or the template test dialog on that panel with the
// command lines built, and saves a picture of it.
// Usage: submission_screenshot <output.png> [panel|test] [skin name]

#include <skin.h>
#include <submission/SubmissionPrompts.h>
#include <core/DispatcherSession.h>
#include <submission/SubmissionTestPanel.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewHolder.h>
#include <templates/templatesModel.h>
#include <templates/templatesTestDialog.h>

#include <QtVariantProperty.h>
#include <rtemplate/RManager.h>

#include "Screenshot.h"
#include "ScreenshotTemplates.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using RTemplateEngine::RManager;

namespace {

class OfflineSession : public DispatcherSession
{
public:
    bool sendRequest(int, const QByteArray &) override { return false; }
    unsigned long long rights() const override { return 0; }
    bool isOnline() const override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: submission_screenshot <output.png> [panel|test] [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    Screenshot::applySkin(app, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Flat dark"));

    if (!Screenshot::startTemplateEngine())
        return 1;
    RManager *manager = RManager::allocateClass();
    if (!Screenshot::addRenderSkeletons(manager, Screenshot::SkeletonNames::Shown))
        return 1;
    int status = 1;
    if (argc > 2 && QByteArray(argv[2]) == "test") {
        OfflineSession session;
        SubmissionMessageBoxes prompts;
        auto *panel = new SubmissionTestPanel(session, prompts, SubmissionDefaults());
        templatesTestDialog dialog(manager, nullptr, panel);
        dialog.showTemplate(3);
        if (QtVariantProperty *scene = panel->view()->templateField(QStringLiteral("FILENAME")))
            scene->setValue(QStringLiteral("/projects/shot_010/scene.mb"));
        // Opened before the command lines come in: the window grows to hold them.
        dialog.setGeometry(30, 30, 560, 460);
        dialog.show();
        dialog.simulateCmd();
        // Scrolled past the General group, to the template's own fields.
        QTimer::singleShot(300, [&] {
            if (auto *scroll = dialog.findChild<QScrollArea *>())
                scroll->verticalScrollBar()->setValue(560);
        });
        status = Screenshot::grabWindowAfter(app, dialog, 900, 20, output);
    } else {
        templatesModel model(manager);
        OfflineSession session;
        SubmissionMessageBoxes prompts;
        SubmissionDefaults defaults;
        defaults.defaultEngine = 3;
        SubmissionViewHolder holder(-1, -1, manager, &model, nullptr, session, prompts, defaults);
        holder.setWindowTitle(QStringLiteral("Submission"));
        holder.setGeometry(30, 30, 520, 760);
        holder.show();
        // Scrolled past the General group, to the template's own fields.
        QTimer::singleShot(300, [&] {
            if (auto *scroll = holder.findChild<QScrollArea *>())
                scroll->verticalScrollBar()->setValue(560);
        });
        status = Screenshot::grabWindowAfter(app, holder, 900, 20, output);
    }
    RManager::destroyClass(manager);
    return status;
}
