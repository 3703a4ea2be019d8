// ConfigPresets.xml: whatever reads is written to a file that reads back to
// the same presets.
#include "FuzzTarget.h"

#include <submission/ConfigPresetsFile.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

// Equal only when the Windows, Linux and Mac preset maps each compare equal.
bool same(const ConfigPresetMaps &a, const ConfigPresetMaps &b)
{
    return a.windowsPresets == b.windowsPresets && a.linuxPresets == b.linuxPresets
           && a.macPresets == b.macPresets;
}
} // namespace

ROVANE_FUZZ_TARGET(configpresets)
{
    // A fixed name in the shared folder; each input truncates the file the previous one left.
    const QString path = folder().filePath(QStringLiteral("ConfigPresets.xml"));
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzzCheck(file.write(input) == input.size());
    }
    ConfigPresetMaps maps;
    QString error;
    // A read that fails must leave an error text, and the round trip is skipped.
    if (!ConfigPresetsFile::read(path, maps, &error)) {
        fuzzCheck(!error.isEmpty());
        return;
    }
    // The presets read are written to saved.xml and read again; that second read must succeed and
    // give maps equal to the first.
    const QString saved = folder().filePath(QStringLiteral("saved.xml"));
    fuzzCheck(ConfigPresetsFile::write(saved, maps, &error));
    ConfigPresetMaps again;
    fuzzCheck(ConfigPresetsFile::read(saved, again, &error));
    fuzzCheck(same(again, maps));
}
