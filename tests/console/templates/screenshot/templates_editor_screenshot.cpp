// Shows the template editor with the console's default skin over two
// templates made from the skeletons, or the Python console with some
// output, and saves a picture of it.
// Usage: templates_editor_screenshot <output.png> [editor|python]

#include <ScriptsStore.h>
#include <TemplateRequests.h>
#include <pythonConsole.h>
#include <skin.h>
#include <templateseditor.h>

#include <rtemplate/RManager.h>

#include "Screenshot.h"
#include "ScreenshotTemplates.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using RTemplateEngine::RManager;

namespace {

// Request sink for the picture: sends are dropped, the console reads as offline yet may run
// Python, and two instance names fill its context list.
class OfflineRequests : public TemplateRequests
{
public:
    void sendRequest(int, const QByteArray &) override {}
    bool isOnline() const override { return false; }
    bool mayRunPython() const override { return true; }
    QStringList instanceNames(bool) const override { return {QStringLiteral("render-01"), QStringLiteral("render-02")}; }
};

// The fixed position and size keep every picture alike; the 900 and 20 are passed on to
// Screenshot::grabWindowAfter unchanged.
int grabAfterShowing(QApplication &app, QWidget &window, const QString &output)
{
    window.setGeometry(30, 30, 760, 560);
    window.show();
    return Screenshot::grabWindowAfter(app, window, 900, 20, output);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the output path is required; a mode word may follow it.
    if (argc < 2) {
        qWarning("usage: templates_editor_screenshot <output.png>");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    Screenshot::applySkin(app, QStringLiteral("Flat dark"));

    // The embedded Python must be up before any manager is allocated or a skeleton installed; on
    // failure its error is printed and the exit code is 1.
    if (!RManager::initializePythonPath(true, QStringLiteral("console"))) {
        qWarning("%s", qPrintable(RManager::initializationError()));
        return 1;
    }
    RManager *global = RManager::allocateClass();
    RManager *working = RManager::allocateClass();
    // Both skeletons go into the global manager under UIDs 3 and 7, the same UIDs the console
    // script below loops over; either failing ends the run with 1.
    if (!Screenshot::addSkeleton(global, QStringLiteral(":/Template/Resources/multiframe_template_skeleton.txt"), 3,
                                 QStringLiteral("scene_render.py"))
        || !Screenshot::addSkeleton(global, QStringLiteral(":/Template/Resources/singlehost_template_skeleton.txt"), 7,
                                    QStringLiteral("shell_script.py")))
        return 1;

    int status = 1;
    // Only the exact word python picks the console; anything else, or no word, draws the editor.
    if (argc > 2 && QByteArray(argv[2]) == "python") {
        OfflineRequests requests;
        QTemporaryDir profile;
        ScriptsStore scripts(profile.filePath(QStringLiteral("scripts.xml")));
        pythonConsole console(requests, RManager::getUniqueClass(true), scripts, {});
        console.receiveEngineOutput();
        console.findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"))
            ->setPlainText(QStringLiteral("# Lists the templates the console knows\nimport RTemplateAPI\n"
                                          "for uid in (3, 7):\n    print('template', uid)\n"));
        // The loop's prints land in the console's own context, and the division by zero fails, so
        // its error text is appended as a coloured error entry for the picture.
        QString error;
        const QString code = QStringLiteral("for uid in (3, 7):\n    print('template', uid)\n");
        RManager::getUniqueClass(true)->runPythonString(code, QStringLiteral("<console>"), error);
        if (!RManager::getUniqueClass(true)->runPythonString(QStringLiteral("1 / 0"), QStringLiteral("<console>"), error))
            console.appendError(QStringLiteral("_console"), error.toUtf8());
        status = grabAfterShowing(app, console, output);
    } else {
        // The editor gets the working and global managers and a callback that gives an empty set
        // of UIDs.
        templateseditor editor(working, global, [] { return QSet<int>(); }, {});
        status = grabAfterShowing(app, editor, output);
    }
    // The console or editor was built inside its branch and is already destroyed here, so the
    // managers it used are freed last.
    RManager::destroyClass(global);
    RManager::destroyClass(working);
    return status;
}
