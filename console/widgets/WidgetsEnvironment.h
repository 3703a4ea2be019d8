#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QMenu;

// What the skinned widgets need from the program that hosts them. The console
// installs its own answers at start-up; until then sensible defaults apply, so
// the widgets also work in the warden and in tests.
class WidgetsEnvironment
{
public:
    using PixmapLoader = std::function<QPixmap(const QString &group, const QString &name)>;
    using MenuFactory = std::function<QMenu *()>;
    using FolderProvider = std::function<QString()>;
    using FlagProvider = std::function<bool()>;

    // Whether dialogs and docks draw their own frame (true unless cleared).
    static bool skinnedWindows();
    static void setSkinnedWindows(bool skinned);

    // Pictures of a skin group ("Misc/", "Wins/"); the default reads
    // ":/" + group + "Resources/" + name.
    static QPixmap loadPixmap(const QString &group, const QString &name);
    static void setPixmapLoader(PixmapLoader loader);

    // Whether icons and pictures come from the embedded resources (true
    // unless the console runs with -noresources); see IconLoader.
    static bool resourcesInUse();
    static void setResourcesInUseProvider(FlagProvider provider);

    // The console's views menu (parentless, caller deletes); null when none.
    static QMenu *createViewsMenu();
    static void setViewsMenuFactory(MenuFactory factory);

    // The per-user folder (".Rovane8" under the user's data folder).
    static QString userDataFolder();
    static void setUserDataFolderProvider(FolderProvider provider);
    // The default answer: $XDG_DATA_HOME/.Rovane8, else ~/.local/share/.Rovane8.
    static QString defaultUserDataFolder();
};
