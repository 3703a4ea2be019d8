/*
 * Keeps one process-wide set of hooks that the host may install, each with a fallback while unset.
 * Setters replace a hook outright; an empty function brings the fallback back, since each getter
 * tests the function before calling it.
 */
#include "WidgetsEnvironment.h"

#include <QDir>
#include <QMenu>

namespace {

struct Environment
{
    bool skinned = true;
    WidgetsEnvironment::PixmapLoader pixmapLoader;
    WidgetsEnvironment::MenuFactory viewsMenu;
    WidgetsEnvironment::FolderProvider userFolder;
    WidgetsEnvironment::FlagProvider resources;
};

Environment &environment()
{
    // A function-local static is built on first use, so the hooks exist whenever a setter or
    // getter first runs.
    static Environment env;
    return env;
}

} // namespace

bool WidgetsEnvironment::skinnedWindows()
{
    return environment().skinned;
}

void WidgetsEnvironment::setSkinnedWindows(bool skinned)
{
    environment().skinned = skinned;
}

QPixmap WidgetsEnvironment::loadPixmap(const QString &group, const QString &name)
{
    if (environment().pixmapLoader)
        return environment().pixmapLoader(group, name);
    // For group "Misc/" and name "x.png" this reads ":/Misc/Resources/x.png"; the group must end
    // with its slash.
    return QPixmap(QStringLiteral(":/") + group + QStringLiteral("Resources/") + name);
}

void WidgetsEnvironment::setPixmapLoader(PixmapLoader loader)
{
    environment().pixmapLoader = std::move(loader);
}

bool WidgetsEnvironment::resourcesInUse()
{
    return environment().resources ? environment().resources() : true;
}

void WidgetsEnvironment::setResourcesInUseProvider(FlagProvider provider)
{
    environment().resources = std::move(provider);
}

QMenu *WidgetsEnvironment::createViewsMenu()
{
    return environment().viewsMenu ? environment().viewsMenu() : nullptr;
}

void WidgetsEnvironment::setViewsMenuFactory(MenuFactory factory)
{
    environment().viewsMenu = std::move(factory);
}

QString WidgetsEnvironment::userDataFolder()
{
    return environment().userFolder ? environment().userFolder() : defaultUserDataFolder();
}

void WidgetsEnvironment::setUserDataFolderProvider(FolderProvider provider)
{
    environment().userFolder = std::move(provider);
}

QString WidgetsEnvironment::defaultUserDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is ignored, as the XDG base directory rules require, and
    // the home folder's .local/share is used instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/.Rovane8"));
}
