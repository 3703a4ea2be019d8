#pragma once

#include <QStringList>

class QApplication;

namespace RTemplateEngine {
class RManager;
}

// The warden's start-up: single instance, fonts, palette, template
// pre-parse, identity, style, then the window in the tray (shown where the
// desktop has none, and for "-scan").
namespace WardenStartup {

// Registers the ten embedded Lato fonts, warning about each that fails.
void loadFonts();

// Disabled widgets draw their text without the etched light shadow.
void applyPalette();

// Parses the templates of a folder ("*.template" and "*.py") into the
// manager so the engine scanner knows them; returns the files tried.
QStringList preparseTemplates(RTemplateEngine::RManager &manager, const QString &folder);

// ":/Styles/rovane.qss" followed by ":/Styles/shared.qss".
QString styleSheet();

// The whole start-up; returns the process exit code.
int run(QApplication &app);

} // namespace WardenStartup
