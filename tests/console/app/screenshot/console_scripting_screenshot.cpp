// Shows the console's main window with the Python console (after a few
// local runs) and the template editor open over templates made from the
// skeletons, and saves a picture of the screen.
// Usage: console_scripting_screenshot output.png
#include "Console.h"
#include <link/DispatcherLink.h>
#include <link/TemplateSyncTopic.h>

#include <pythonConsole.h>
#include <templateseditor.h>

#include <rtemplate/RManager.h>

#include "Screenshot.h"
#include "ScreenshotTemplates.h"
#include "ScreenshotConsole.h"

#include <QApplication>
#include <QPlainTextEdit>

using RTemplateEngine::RManager;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The picture's path is the first argument, or console_scripting.png when none is given.
    const QString output = app.arguments().value(1, QStringLiteral("console_scripting.png"));

    Screenshot::startConsoleProgram();
    // The Python path is set up before the unique manager is taken and the skeletons are added; on
    // failure the error is printed and the program exits with 1 without taking a picture.
    if (!RManager::initializePythonPath(true, QStringLiteral("console"))) {
        qWarning("%s", qPrintable(RManager::initializationError()));
        return 1;
    }
    RManager *global = RManager::getUniqueClass(true);
    // The two skeletons go in under UIDs 3 and 7, the same numbers the script below loops over;
    // the first failure stops the chain and exits with 1.
    if (!Screenshot::addSkeleton(global, QStringLiteral(":/Template/Resources/multiframe_template_skeleton.txt"), 3,
                                 QStringLiteral("scene_render.py"))
        || !Screenshot::addSkeleton(global, QStringLiteral(":/Template/Resources/singlehost_template_skeleton.txt"), 7,
                                    QStringLiteral("shell_script.py")))
        return 1;

    Console console;
    Screenshot::prepareMainWindow(console);
    Screenshot::buildMainWindow(console);
    console.show();

    pythonConsole *python = console.pythonConsolePtr();
    console.showPythonConsole();
    python->setGeometry(8, 200, 660, 560);
    // This text is only placed in the editor, not run.
    python->findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"))
        ->setPlainText(QStringLiteral("# Lists the templates the console knows\nimport RTemplateAPI\n"
                                      "for uid in (3, 7):\n    print('template', uid)\n"));
    QString error;
    // The same loop is run through the global manager, and its result is not checked.
    global->runPythonString(QStringLiteral("for uid in (3, 7):\n    print('template', uid)\n"),
                            QStringLiteral("<console>"), error);
    // "1 / 0" is expected to fail, so the error text goes through the startup-script error report.
    if (!global->runPythonString(QStringLiteral("1 / 0"), QStringLiteral("<console>"), error))
        console.reportStartupScriptError(error);

    // The editor works on the link's staging templates, and its callback returns an empty set on
    // every call.
    templateseditor editor(console.link()->templates().stagingTemplates(), global, [] { return QSet<int>(); },
                           console.codeEditorSettings(), &console);
    // Because the editor is non-modal, show() returns at once and the event loop inside grabAfter
    // runs.
    editor.setModal(false);
    editor.setGeometry(690, 110, 580, 580);
    editor.show();

    // The wait is 1500 ms, and the rectangle matches the 1280x800 size and origin set by
    // buildMainWindow; the grab's result is the exit code.
    return Screenshot::grabAfter(app, 1500, QRect(0, 0, 1280, 800), output);
}
