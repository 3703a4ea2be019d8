#pragma once

#include <QString>

class QSettings;
class SecretStore;
class consolePreferences;

// Reads and writes the console preferences in the Qt settings, one group per
// area, every key with its default. The SSH password goes to the secret
// store instead of the settings.
namespace PreferencesSettings {

void load(consolePreferences &prefs, QSettings &settings, const QString &programFolder);
void save(const consolePreferences &prefs, QSettings &settings);

// Fills sshPassword from the store. A password an older version left in
// the settings file is moved into the store, and its key removed once the
// store has taken it; where no store answers it stays in the file and is
// used from there (sshPasswordInSettingsFile).
void loadSecret(consolePreferences &prefs, QSettings &settings, SecretStore &store);
// Stores sshPassword; when no keyring answers it is not stored anywhere and
// sshPasswordStorageNote tells why. Returns true when the keyring took it,
// and then removes an older version's copy from the settings; a cleared
// password removes that copy even where no keyring answers.
bool saveSecret(consolePreferences &prefs, QSettings &settings, SecretStore &store);

// What to tell the user, once, about a password left in the settings file:
// empty when it is not there or the user was told already.
QString sshPasswordPlaceToTell(const consolePreferences &prefs, const QSettings &settings);
void markSshPasswordPlaceTold(QSettings &settings);

extern const char *const SshPasswordKey;

} // namespace PreferencesSettings
