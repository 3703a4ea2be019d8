// Shows the node settings dialog over a scripted node's record on a chosen
// page and saves a picture of the screen around it.
// Usage: node_settings_screenshot <output.png> [page] [skin name]

#include <SimFarmhandOptions.h>
#include <SimNode.h>
#include <ExtQtTreePropertyBrowser.h>
#include <dialogs/clientPreferencesDialog.h>
#include <widgets/PageIconLoader.h>
#include <widgets/skin.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QListWidget>

// The skin is applied before the backdrop and the dialog are built, so every widget below is
// created after it is in place.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: node_settings_screenshot <output.png> [page] [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // toInt gives 0 for text that is not a number, so a bad page argument shows the first page
    // rather than failing.
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const QString skinName = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Flat dark");

    // A skin name that is not given falls back to "Flat dark"; the same default is used by the
    // other screenshot tools.
    Screenshot::applySkin(app, skinName);

    // Kept as a local for the whole of main, so it lives until the grab below has returned.
    Screenshot::Backdrop backdrop;

    SimFarmhandOptions options;
    options.hostName = QStringLiteral("render3");
    options.seed = 3;
    SimNode node;
    // The node record comes from a fixed host name and seed, so the dialog is filled from the same
    // options on every run.
    node.generate(options);
    // Two templates with one setting of every kind between them.
    nodeSettingsTemplate bristle{1, QStringLiteral("Bristle"), true, {}};
    // Each item lists key, kind number, label, description, default, a flag, a picker filter and
    // choices; the kinds used here (1, 6, 4, 5, 9) and in Ember (2, 3, 7, 8) are the nine the
    // dialog tests name as file, folder, integer, choice, yes or no, double, text, multiple choice
    // and check.
    bristle.items = {
        {QStringLiteral("EXECUTABLE"), 1, QStringLiteral("Render executable"),
         QStringLiteral("Path of the batch renderer"), QStringLiteral("/opt/bristle/bin/bristle"), false,
         QStringLiteral("*.sh;*.bin"), {}},
        {QStringLiteral("SCRATCH"), 6, QStringLiteral("Scratch folder"),
         QStringLiteral("Where frames are written first"), QStringLiteral("/tmp/bristle"), true, {}, {}},
        {QStringLiteral("THREADS"), 4, QStringLiteral("Threads"), {}, QStringLiteral("8"), false, {}, {}},
        {QStringLiteral("QUALITY"), 5, QStringLiteral("Quality"), {}, QStringLiteral("final"), false, {},
         {{QStringLiteral("Draft"), QStringLiteral("draft")}, {QStringLiteral("Final"), QStringLiteral("final")}}},
        {QStringLiteral("USEGPU"), 9, QStringLiteral("Render on the GPU"), {}, QStringLiteral("1"), false, {}, {}}};
    // Ember is off by default while Bristle is on, so the picture shows a group of each state.
    nodeSettingsTemplate ember{2, QStringLiteral("Ember"), false, {}};
    ember.items = {
        {QStringLiteral("SCALE"), 2, QStringLiteral("Texture scale"), {}, QStringLiteral("1.5"), false, {}, {}},
        {QStringLiteral("NOTES"), 3, QStringLiteral("Log prefix"), {}, QStringLiteral("ember"), false, {}, {}},
        {QStringLiteral("PASSES"), 7, QStringLiteral("Passes"), {}, QStringLiteral("beauty"), false, {},
         {{QStringLiteral("Beauty"), QStringLiteral("beauty")}, {QStringLiteral("Depth"), QStringLiteral("depth")}}},
        {QStringLiteral("VERBOSE"), 8, QStringLiteral("Verbose log"), {}, QStringLiteral("0"), false, {}, {}}};
    // Platform 1 is the one whose Windows network drives page the dialog tests find enabled; the
    // icons come from the embedded "ClientPrefs/" group.
    clientPreferencesDialog dialog(1, {{1, QStringLiteral("Projects")}, {2, QStringLiteral("Textures")}},
                                   {bristle, ember}, {}, pageIconsOf(true, QStringLiteral("ClientPrefs/")));
    dialog.setWindowTitle(QStringLiteral("Settings for host render3(127.0.0.3)"));
    // The record is loaded before a page is chosen and the groups are opened, so the property
    // browser already holds the template groups to expand.
    dialog.setPreferences(node.settingsForConsole());
    // A page number given on the command line picks the row of the page list; with no argument,
    // row 0 is shown.
    dialog.pageList()->setCurrentRow(page);
    // The groups start closed; the picture shows what is inside.
    for (QtBrowserItem *group : dialog.templatesBrowser()->topLevelItems())
        dialog.templatesBrowser()->setExpanded(group, true);
    // Moved before show so the window first appears at this position.
    dialog.move(24, 24);
    dialog.show();

    // main's exit code is whatever the grab returns; 800 and 24 are handed to it unchanged.
    return Screenshot::grabWindowAfter(app, dialog, 800, 24, output);
}
