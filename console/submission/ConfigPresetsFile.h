#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The configuration presets of the three node platforms: a node's
// preferences record kept unchanged under a name.
struct ConfigPresetMaps
{
    QMap<QString, QByteArray> windowsPresets;
    QMap<QString, QByteArray> linuxPresets;
    QMap<QString, QByteArray> macPresets;

    // The map of a node platform code (1 Windows, 4 Mac, any other Linux).
    QMap<QString, QByteArray> &forPlatform(int platform);
};

namespace ConfigPresetsFile {

// Reads "ConfigPresets.xml" into the maps: a platform group present in the
// file replaces its map, a missing one leaves it. False with the reader's
// error when the file cannot be read or is not a version 8.0 document;
// what was read before the fault stays.
bool read(const QString &path, ConfigPresetMaps &maps, QString *error);
// Writes all three groups through a save file, so that a failed write
// leaves the previous file; false with the reason.
bool write(const QString &path, const ConfigPresetMaps &maps, QString *error);

} // namespace ConfigPresetsFile
