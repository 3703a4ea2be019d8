// Shows a submission-like sheet in the group-box browser beside a node
// settings-like sheet in the tree browser, with a built-in skin, and saves a
// picture of the window.
// Usage: property_sheets_screenshot <output.png> [skin name]

#include <ExtGroupBoxPropertyBrowser.h>
#include <ExtQtTreePropertyBrowser.h>
#include <ExtVariantFactory.h>
#include <ExtVariantManager.h>
#include <skin.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QScrollArea>

namespace {

// Adds one child property to a group, with its value and activator. The choice types first get
// their entry names, because their value is an index into those names: value 0 on the enum picks
// "Default". The default activator, an invalid QVariant, is passed to setActivator unchanged.
QtVariantProperty *field(ExtVariantManager &manager, QtProperty *group, int type, const QString &name,
                         const QVariant &value, const QVariant &activator = QVariant())
{
    QtVariantProperty *property = manager.addProperty(type, name);
    if (type == QtVariantPropertyManager::enumTypeId())
        property->setAttribute(QStringLiteral("enumNames"),
                               QStringList{"Default", "On Queue", "Paused"});
    if (type == ExtVariantManager::multiChoiceTypeId())
        property->setAttribute(QStringLiteral("multiChoice_enumNames"),
                               QStringList{"Beauty", "Depth", "Normals"});
    // The value comes after the names, so an index value is checked against the final list of
    // names.
    property->setValue(value);
    manager.setActivator(property, activator);
    group->addSubProperty(property);
    return property;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A missing output path ends the program with code 2 before anything is built. An unknown skin
    // below gets the same code.
    if (argc < 2) {
        qWarning("usage: property_sheets_screenshot <output.png> [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // The skin comes from the optional second argument, otherwise the built-in one named in the
    // literal.
    const QString skinName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Flat dark");

    // If the applied skin's name differs from the one asked for, no skin of that name was applied.
    if (Screenshot::applySkin(app, skinName)->name != skinName) {
        qWarning("no skin named %s", qPrintable(skinName));
        return 2;
    }

    // The manager and factory are declared before the window, so the window and its browsers are
    // destroyed first, while the manager they show still exists.
    ExtVariantManager manager;
    ExtVariantFactory factory;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);

    auto *sheet = new ExtGroupBoxPropertyBrowser;
    // The factory is bound before any property is added, so every row gets its editor from it.
    sheet->setFactoryForManager(&manager, &factory);
    const int group = QtVariantPropertyManager::groupTypeId();
    QtVariantProperty *general = manager.addProperty(group, QStringLiteral("General"));
    field(manager, general, QVariant::String, "Job name", "Untitled");
    field(manager, general, QtVariantPropertyManager::enumTypeId(), "Job status", 0);
    field(manager, general, QVariant::Int, "Job priority", 50);
    field(manager, general, ExtVariantManager::poolsChooserTypeId(), "Include Pool(s)/Hosts", "Lighting,render01");
    // The last argument is the activator: false shows the field switched off, true switched on.
    field(manager, general, QVariant::DateTime, "Starts on", QDateTime(QDate(2026, 12, 14), QTime(22, 0)), false);
    field(manager, general, QVariant::Double, "Minimum cores speed (GHz)", 2.4, true);
    QtVariantProperty *movie = manager.addProperty(group, QStringLiteral("Movie assembler options"));
    field(manager, movie, QVariant::Double, "Frame rate", 23.976);
    field(manager, movie, ExtVariantManager::yesNoTypeId(), "Build movie from files sequence", true);
    field(manager, movie, ExtVariantManager::ffmpegOutChooserTypeId(), "Output flags", " -vcodec h264", true);
    field(manager, movie, ExtVariantManager::filePathTypeId(), "Output filename", "/renders/shot_010.mov");
    field(manager, movie, ExtVariantManager::multiChoiceTypeId(), "Render passes", 1);
    sheet->addProperty(general);
    sheet->addProperty(movie);
    // A fixed label column of 170 gives long labels such as "Minimum cores speed (GHz)" a stable
    // width.
    sheet->setLabelWidth(170);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    // With a resizable widget the sheet takes the area's width and scrolls when it is taller than
    // the area.
    area->setWidget(sheet);
    // The stretch factors 3 and 2 give the sheet three fifths of the window's width and the tree
    // two fifths.
    layout->addWidget(area, 3);

    // The tree shares the same manager and factory as the sheet but shows its own groups.
    auto *tree = new ExtQtTreePropertyBrowser;
    tree->setFactoryForManager(&manager, &factory);
    QtVariantProperty *bristle = manager.addProperty(group, QStringLiteral("Bristle"));
    // Group activators give the tree's top rows an on/off state: "Bristle" starts on, "Shell
    // command" off.
    manager.setActivator(bristle, true);
    field(manager, bristle, ExtVariantManager::filePathTypeId(), "Executable", "/opt/bristle/bristle");
    field(manager, bristle, QVariant::Int, "Threads", 16, false);
    field(manager, bristle, QVariant::Bool, "Use GPU", true);
    QtVariantProperty *shell = manager.addProperty(group, QStringLiteral("Shell command"));
    manager.setActivator(shell, false);
    field(manager, shell, QVariant::String, "Interpreter", "/bin/sh");
    tree->addProperty(bristle);
    tree->addProperty(shell);
    // Only "Shell command" is collapsed; "Bristle" keeps the tree's default expansion.
    tree->setExpanded(tree->topLevelItem(shell), false);
    layout->addWidget(tree, 2);

    window.setGeometry(20, 20, 900, 520);
    window.show();

    // The window is grabbed through grabWindowAfter with the 800 and 0 given here, and its result
    // becomes the exit code.
    return Screenshot::grabWindowAfter(app, window, 800, 0, output);
}
