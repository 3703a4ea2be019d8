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
// the settings file is moved into the store (or forgotten when there is no
// store) and removed from the file.
void loadSecret(consolePreferences &prefs, QSettings &settings, SecretStore &store);
// Stores sshPassword; when no keyring answers it is not stored anywhere and
// sshPasswordStorageNote tells why. Returns true when the keyring took it.
bool saveSecret(consolePreferences &prefs, SecretStore &store);

extern const char *const SshPasswordKey;

} // namespace PreferencesSettings
