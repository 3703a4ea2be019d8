// The console's preferences and window state in its settings.
#include "Console.h"
#include "ConsoleReports.h"

#include "ConsoleMessages.h"
#include "PreferencesSettings.h"
#include "SecretStore.h"

#include <ScreenFit.h>
#include <core/ConsoleLog.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

#include <rframework/RFramework.h>

namespace {
QString programFolder()
{
    const QString base = RFramework::GetModuleBasePath();
    return base.isEmpty() ? QCoreApplication::applicationDirPath() : base;
}
} // namespace

void Console::loadPreferences()
{
    QSettings settings;
    PreferencesSettings::load(m_preferences, settings, programFolder());
    if (secrets)
        PreferencesSettings::loadSecret(m_preferences, settings, *secrets);
}

void Console::savePreferences()
{
    QSettings settings;
    PreferencesSettings::save(m_preferences, settings);
    settings.sync();
    if (secrets && !PreferencesSettings::saveSecret(m_preferences, settings, *secrets)
        && !m_preferences.sshPassword.isEmpty())
        statusBar()->showMessage(m_preferences.sshPasswordStorageNote, 10000);
    settings.sync();
    // The next start would come up with the preferences of before.
    if (settings.status() != QSettings::NoError)
        qCWarning(lcConsole).noquote() << "preferences not written to" << settings.fileName();
}

void Console::tellWhereSshPasswordIsKept()
{
    QSettings settings;
    const QString text = PreferencesSettings::sshPasswordPlaceToTell(m_preferences, settings);
    if (text.isEmpty())
        return;
    // Told once, as soon as no other box is up.
    ConsoleMessages::whenNoBoxOpen(this, [this, text]() {
        QSettings told;
        PreferencesSettings::markSshPasswordPlaceTold(told);
        told.sync();
        ConsoleMessages::information(this, text);
    });
}

void Console::restoreWindowState()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("window"));
    QRect screen(0, 0, 800, 600);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();
    const QPoint defaultPos((screen.width() - 800) / 2, (screen.height() - 600) / 2);
    resize(settings.value(QStringLiteral("mainwnd_size"), QSize(800, 600)).toSize());
    move(settings.value(QStringLiteral("mainwnd_pos"), defaultPos).toPoint());
    const bool maximised = settings.value(QStringLiteral("mainwnd_maximized"), false).toBool();
    settings.endGroup();
    // Kept from a larger screen, or from a maximised window, the place may
    // not fit this one. Fitted here as far as it can be before the window
    // manager frames it, and with its frame once it shows.
    if (!isVisible())
        ScreenFit::fit(this);
    // Maximised on whatever screen it opens on, the size above being the
    // one it takes back when the user restores it.
    if (maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void Console::saveWindowState()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("window"));
    const bool maximised = isMaximized();
    // A maximised window keeps the place it had before, to go back to; the
    // maximised size would fit only the screen it was taken on.
    const QRect normal = maximised && normalGeometry().isValid() ? normalGeometry() : geometry();
    settings.setValue(QStringLiteral("mainwnd_size"), normal.size());
    settings.setValue(QStringLiteral("mainwnd_pos"), normal.topLeft() - (geometry().topLeft() - pos()));
    settings.setValue(QStringLiteral("mainwnd_maximized"), maximised);
    settings.endGroup();
    settings.sync();
}

void Console::showStatisticsView(bool show)
{
    if (m_reports)
        m_reports->showStatisticsView(show);
}
