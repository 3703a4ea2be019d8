// File > Preferences: the console's own preferences dialog over its record,
// skins and models; what OK changed is stored and put to work here.
#include "Console.h"

#include <widgets/PageIconLoader.h>

#include <prefs/preferencesDialog.h>
#include <templates/templatesModel.h>

#include <QSortFilterProxyModel>

void Console::filePreferences()
{
    PreferencesContext context;
    context.preferences = &m_preferences;
    context.skins = &m_skins;
    context.currentSkin = &m_currentSkin;
    context.skinsOwner = this;
    context.templates = m_templatesModelPtr;
    context.pools = m_sortedPools;
    context.pageIcon = pageIconsOf(useResources(), QStringLiteral("LocalPrefs/"));
    context.applyStyleSheet = [this] { applyStyleSheet(); };

    const bool oldShowFloating = m_preferences.showFloating;
    const bool oldPaintDetailed = m_preferences.paintDetailed;
    preferencesDialog dialog(context, this);
    if (dialog.exec() == QDialog::Accepted)
        applyAcceptedPreferences(oldShowFloating, oldPaintDetailed);
}
