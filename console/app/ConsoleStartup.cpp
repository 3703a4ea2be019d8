/*
 * Runs the console's start-up from the settings identity to the event loop. run reads the command
 * line and, in single-instance mode, hands it to a console that is already running. It then checks
 * the templates folder option, registers the fonts, sets the palette and style, and shows a
 * splash. loadConsole does the heavy loading and reports each step to the splash through its
 * progress callback; it calls prepareMainWindow once the Python context is installed. The settings
 * identity comes first so that every object made later reads the same settings file, and the
 * window is shown only after templates, workspaces and the queue cache are loaded.
 */
#include "ConsoleStartup.h"

#include <widgets/RovaneTexts.h>

#include "Console.h"
#include "ForwardedCommands.h"
#include "SingleInstance.h"
#include "StartupOptions.h"
#include "TemplatesFolder.h"
#include "ConsoleFeeds.h"
#include "ConsoleMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>

#include <rframework/BundledFonts.h>
#include <rframework/RFramework.h>
#include <rservice/LeftLogins.h>
#include <rtemplate/RManager.h>

using RTemplateEngine::RManager;

#include "QRovaneStyle.h"
#include "StartupSplash.h"

namespace ConsoleStartup {

void applySettingsIdentity()
{
    // The settings live in "Halvard Forge/Rovane/8/Console.conf". The
    // "Rovane/8" part goes with the organisation rather than the application
    // name: Qt builds default temporary file names from the application name,
    // which must therefore hold no separator.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvard Forge/Rovane/8"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvardforge.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Console"));
}

// Each bundled font file is read whole and registered from memory. A file that cannot be opened
// and one the font database rejects (id -1) both count as failed, and the loop carries on with the
// rest. With showWarnings each failure gets its own box, so three failures mean three boxes.
QStringList loadFonts(bool showWarnings)
{
    QStringList failed;
    for (const char *name : RFramework::BundledFontFiles) {
        const QString fileName = QLatin1String(name);
        QFile file(QLatin1String(RFramework::BundledFontsFolder) + fileName);
        bool ok = file.open(QIODevice::ReadOnly);
        if (ok)
            ok = QFontDatabase::addApplicationFontFromData(file.readAll()) != -1;
        if (!ok) {
            failed.append(fileName);
            if (showWarnings)
                QMessageBox::warning(nullptr, QStringLiteral("Rovane"),
                                     QStringLiteral("Failed to open font resource ") + fileName,
                                     QMessageBox::Ok);
        }
    }
    return failed;
}

// Window state is restored before initialize. The style sheet is applied only after loadSkins has
// chosen m_currentSkin, because applyStyleSheet passes that pointer as it stands.
void prepareMainWindow(Console &console)
{
    console.restoreWindowState();
    console.setWindowTitle(QObject::tr("Rovane Console %1").arg(RovaneTexts::release()));
    console.initialize();
    console.loadSkins();
    console.applyStyleSheet();
}

void loadConsole(Console &console, const std::function<void(const QString &)> &progress)
{
    // The shared template manager is filled by TemplatesFolder::load. Its internal hashes map is
    // built only after every file is in, and the templates model is reset from it before
    // workspaces and views are built on top.
    RManager *templates = RManager::getUniqueClass(true);
    console.installPythonContext();
    progress(QObject::tr("Restoring states..."));
    prepareMainWindow(console);

    progress(QObject::tr("Enumerating templates..."));
    TemplatesFolder::load(*templates, console.templatesFolder(), &console,
                          [&progress](const QString &entry) {
                              progress(QObject::tr("Loading template %1...").arg(entry));
                          });
    templates->fillInternalHashesMap();
    ConsoleFeeds::resetTemplatesModel(console);

    progress(QObject::tr("Loading workspaces..."));
    console.loadWorkspaces();
    progress(QObject::tr("Loading config presets..."));
    console.loadConfigPresets();
    progress(QObject::tr("Loading scripts..."));
    console.loadScripts();
    progress(QObject::tr("Loading presets..."));
    console.loadSubmissionPresets();
    progress(QObject::tr("Building workspace..."));
    // The workspace is built only after workspaces, both preset kinds and scripts are loaded, and
    // the queue cache is restored last, into the views it built.
    console.buildWorkspace();
    progress(QObject::tr("Restoring items..."));
    console.loadQueueCache();
}

void forwardCommandLines(SingleInstance &single, Console &console)
{
    // Each message from a later start goes to ForwardedCommands::take. This connection is made
    // even when multiple instances are allowed, in which case the instance never listens.
    auto *forwarded = new ForwardedCommands(console);
    QObject::connect(&single, &SingleInstance::messageReceived, forwarded,
                     &ForwardedCommands::take);
}

int run(QApplication &app)
{
    // First of all: whatever is built below may read its settings.
    applySettingsIdentity();
    // Before the embedded Python copies the environment.
    const QStringList arguments = StartupOptions::withPasswordFromEnvironment(QCoreApplication::arguments());
    const QString message = StartupOptions::messageText(arguments);

    RFramework::InitializeLibrary(arguments.value(0));
    RManager::initializePythonPath(true, QStringLiteral("console"));
    RManager *templates = RManager::getUniqueClass(true);

    Console console;
    const StartupOptions options = StartupOptions::parse(arguments);
    if (options.noResources)
        console.setUseResources(false);

    SingleInstance single(QCoreApplication::applicationFilePath());
    if (!options.allowMultipleInstances) {
        // If another instance accepts the message within 5000 ms, that instance handles this
        // command line. This process then exits with 0 before any font, splash or window is made.
        // If the send fails, start-up goes on as the first instance.
        if (single.sendMessage(message, 5000))
            return 0;
    }
    // Logins that older consoles, killed while net or the remote shell ran,
    // left in the temporary folder.
    RService::sweepLeftLoginFolders(QDir::tempPath(), QCoreApplication::applicationName(),
                                    QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    if (!options.templatesDir.isEmpty()) {
        // A refused folder is reported on stderr and in a box, and the process exits with 1 before
        // the splash exists.
        const QString refusal = TemplatesFolder::commandLineRefusal(options.templatesDir);
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(refusal));
            ConsoleMessages::critical(nullptr, refusal);
            return 1;
        }
    }

    loadFonts(true);

    QPalette palette = QApplication::palette();
    // The Light role of disabled widgets gets a fully transparent brush, application-wide.
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 0)));
    QApplication::setPalette(palette);

    QPixmap splashPicture;
    console.loadPixmap(splashPicture, QStringLiteral("Misc/"), QStringLiteral("splash.png"));
    StartupSplash splash(splashPicture);
    splash.showProgress(QObject::tr("Initializing..."));

    // The default folder under the user data folder is set first. The command-line folder, already
    // checked above, replaces it when given.
    console.setTemplatesFolder(Console::userDataFolder() + QDir::separator()
                              + QStringLiteral("templates"));
    if (!options.templatesDir.isEmpty())
        console.setTemplatesFolder(options.templatesDir);

    QApplication::setStyle(new QRovaneStyle);
    splash.show();

    // Only a single-instance console becomes the activation window and listens for later starts.
    if (!options.allowMultipleInstances) {
        single.setActivationWindow(&console);
        single.listen();
    }
    forwardCommandLines(single, console);

    loadConsole(console, [&splash](const QString &text) { splash.showProgress(text); });

    QString scriptError;
    // The startup script runs once all templates are loaded. Its failure is reported, but start-up
    // still goes on to show the window.
    if (!TemplatesFolder::runStartupScript(*templates, RFramework::GetModuleBasePath(),
                                           &scriptError))
        console.reportStartupScriptError(scriptError);

    console.checkForUpdates(false);

    splash.finish(&console);
    console.show();
    console.tellWhereSshPasswordIsKept();
    // processArgs runs on the shown, fully loaded console, so command-line actions find their
    // templates and views.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    console.processArgs(arguments);
    return app.exec();
}

} // namespace ConsoleStartup
