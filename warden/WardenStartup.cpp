/*
 * Starts the warden in a fixed order: the framework library, a single-instance check that hands
 * off to a running warden, the template manager and scanner singletons, the service manager and
 * tray, then the control window. Fonts, palette, templates, application identity and style follow
 * before the event loop. After the loop ends, the two template singletons and the library are shut
 * down inside the window's scope. The helpers can also be called alone and keep no state of their
 * own.
 */
#include "WardenStartup.h"

#include "DesktopTray.h"
#include "ServiceControl.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTextStream>

#include <QRovaneStyle.h>
#include <rframework/BundledFonts.h>
#include <rframework/RFileSystem.h>
#include <rframework/RFramework.h>
#include <rservice/RServiceManager.h>
#include <rtemplate/CRTemplateScanner.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

using RTemplateEngine::CRTemplateScanner;
using RTemplateEngine::RManager;

namespace WardenStartup {

void loadFonts()
{
    for (const char *name : RFramework::BundledFontFiles) {
        const QString fileName = QLatin1String(name);
        QFile file(QLatin1String(RFramework::BundledFontsFolder) + fileName);
        // A failed open skips the read; the font database returns -1 for data it cannot load.
        const bool ok = file.open(QIODevice::ReadOnly) && QFontDatabase::addApplicationFontFromData(file.readAll()) != -1;
        if (!ok)
            QMessageBox::warning(nullptr, QStringLiteral("Rovane"),
                                 QStringLiteral("Failed to open font resource ") + fileName, QMessageBox::Ok);
    }
}

void applyPalette()
{
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 0)));
    QApplication::setPalette(palette);
}

QStringList preparseTemplates(RManager &manager, const QString &folder)
{
    QStringList tried;
    RFramework::RDirectory directory(folder);
    QString entry;
    for (bool more = RFramework::RFileSystem::EnumDirFirstFile(directory, entry); more;
         more = RFramework::RFileSystem::EnumDirNextFile(directory, entry)) {
        if (!entry.endsWith(QLatin1String(".template")) && !entry.endsWith(QLatin1String(".py")))
            continue;
        QFile file(QDir(folder).filePath(entry));
        // Directories and unreadable entries are neither parsed nor listed in the result.
        if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        QTextStream in(&file);
        in.setCodec("UTF-8");
        const QString text = in.readAll();
        // Listed once read, whether or not it then parses.
        tried.append(entry);
        QString error;
        // Only the scanner needs them; a file that does not parse is skipped.
        if (RTemplateEngine::RTemplate *parsed = manager.parsePython(text, entry, false, error, true))
            parsed->Release();
    }
    RFramework::RFileSystem::EnumDirClose(directory);
    return tried;
}

QString styleSheet()
{
    QString sheet;
    for (const char *name : {":/Styles/rovane.qss", ":/Styles/shared.qss"}) {
        QFile file{QString::fromLatin1(name)};
        // A missing sheet is skipped silently, so the result may hold one, both or neither.
        if (file.open(QIODevice::ReadOnly))
            sheet += QString::fromUtf8(file.readAll());
    }
    return sheet;
}

int run(QApplication &app)
{
    const QStringList arguments = QCoreApplication::arguments();
    RFramework::InitializeLibrary(arguments.value(0));

    SingleInstance single(QCoreApplication::applicationFilePath());
    // A warden already runs for this user: it shows its balloon (or its
    // window), this one ends.
    if (single.sendMessage(QStringLiteral("wakeup"), 5000))
        return 0;

    RManager::initializePythonPath(true, QStringLiteral("warden"));
    RManager *templates = RManager::getUniqueClass(true);
    CRTemplateScanner *scanner = CRTemplateScanner::GetUniqueClass();

    // Closing the window must not end the loop; the warden lives on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<RService::ServiceManager> services = RService::openLocalManager();
    const SystemDesktopTray tray;
    int result = 0;
    {
        ServiceControl window(QCoreApplication::applicationDirPath(), *services, tray);
        // Listening starts only after this process is known to be the first and its window exists
        // to take the messages.
        single.listen();
        QObject::connect(&single, &SingleInstance::messageReceived, &window, &ServiceControl::handleMessage);

        loadFonts();
        applyPalette();

        preparseTemplates(*templates, RFramework::GetModuleBasePath() + QStringLiteral("/templates"));

        // Settings would live in "Halvard Forge/Rovane/8/Warden.conf"; the
        // warden writes none.
        QCoreApplication::setOrganizationName(QStringLiteral("Halvard Forge/Rovane/8"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("halvardforge.com"));
        QCoreApplication::setApplicationName(QStringLiteral("Warden"));

        // The application takes ownership of the style.
        QApplication::setStyle(new QRovaneStyle);
        const QString sheet = styleSheet();
        if (!sheet.isEmpty())
            app.setStyleSheet(sheet);

        // Runs after the pre-parse, so the folder's templates are already in the manager the
        // scanner is given.
        templates->fillInternalHashesMap();
        scanner->initAppScanner(templates);

        // "-scan" anywhere among the arguments shows the window and scans at once.
        if (arguments.contains(QStringLiteral("-scan"))) {
            window.show();
            window.scan();
        } else {
            window.showAtStart();
        }
        result = app.exec();
        CRTemplateScanner::DestroyUniqueClass();
        RManager::destroyUniqueClass();
        RFramework::ShutdownLibrary();
    }
    return result;
}

} // namespace WardenStartup
