// The skins: built-in style sheets first, then the user's own files.
#include "Console.h"

#include "ConsoleMessages.h"
#include "SkinStore.h"
#include "skin.h"

void Console::loadSkins()
{
    qDeleteAll(skins);
    skins = SkinStore::loadSkins(SkinStore::skinsFolder(userDataFolder()), this);
    skinFiles = SkinStore::userSkinFiles(skins);
    currentSkin = SkinStore::chooseCurrent(skins, preferences.defaultskin);
}

void Console::applyStyleSheet()
{
    SkinStore::applyStyleSheet(currentSkin);
}

void Console::saveUserSkins()
{
    if (!SkinStore::saveUserSkins(SkinStore::skinsFolder(userDataFolder()), skins, &skinFiles))
        ConsoleMessages::warning(this, tr("Some skins could not be saved: a skin name must be "
                                          "usable as a file name."));
}
