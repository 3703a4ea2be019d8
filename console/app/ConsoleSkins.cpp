// The skins: built-in style sheets first, then the user's own files.
#include "Console.h"

#include "ConsoleMessages.h"
#include "SkinStore.h"
#include "skin.h"

#include <QGuiApplication>
#include <QScreen>

void Console::loadSkins()
{
    qDeleteAll(m_skins);
    m_skins = SkinStore::loadSkins(SkinStore::skinsFolder(userDataFolder()), this);
    m_skinFiles = SkinStore::userSkinFiles(m_skins);
    m_currentSkin = SkinStore::chooseCurrent(m_skins, m_preferences.defaultskin);
}

void Console::applyStyleSheet()
{
    SkinStore::applyStyleSheet(m_currentSkin);
}

void Console::followScreenDpi()
{
    // Sizes in points and the style's metrics follow the dots per inch, but
    // only a sheet set anew lays the windows out with them.
    auto follow = [this](QScreen *screen) {
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] {
            if (m_currentSkin)
                applyStyleSheet();
        });
    };
    for (QScreen *screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, follow);
}

void Console::saveUserSkins()
{
    if (!SkinStore::saveUserSkins(SkinStore::skinsFolder(userDataFolder()), m_skins, &m_skinFiles))
        ConsoleMessages::warning(this, tr("Some skins could not be saved: a skin name must be "
                                          "usable as a file name."));
}
