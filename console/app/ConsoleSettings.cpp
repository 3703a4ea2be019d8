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
    settings.endGroup();
    // Kept from a larger screen, or from a maximised window, the place may
    // not fit this one. Fitted here as far as it can be before the window
    // manager frames it, and with its frame once it shows.
    if (!isVisible())
        ScreenFit::fit(this);
}

void Console::saveWindowState()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("window"));
    settings.setValue(QStringLiteral("mainwnd_size"), geometry().size());
    settings.setValue(QStringLiteral("mainwnd_pos"), pos());
    settings.endGroup();
    settings.sync();
}

void Console::showStatisticsView(bool show)
{
    if (m_reports)
        m_reports->showStatisticsView(show);
}
