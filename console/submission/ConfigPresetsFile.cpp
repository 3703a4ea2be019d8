/*
 * Loads and saves the three per-platform preset maps as one XML document. read() checks the root
 * element's name and version, then hands each group element it knows to its map, which is cleared
 * and refilled from the group's Preset children by readPreset(). Elements it does not know are
 * skipped at every level. write() goes through PresetsXml::write() and emits the groups in kGroups
 * order, so a written file reads back into the same maps.
 */
#include "ConfigPresetsFile.h"

#include "PresetsXml.h"

#include <rframework/XmlEnvelope.h>

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QMap<QString, QByteArray> &ConfigPresetMaps::forPlatform(int platform)
{
    // Any code other than 1 or 4 falls to the Linux map, so an unknown code never fails; e.g. 0 or
    // 2 both give linuxPresets.
    return platform == 1 ? windowsPresets : platform == 4 ? macPresets : linuxPresets;
}

namespace {

// write() indexes this in the order windows, linux, mac, and groupMap() must keep the same pairing
// of name and map.
const char *const kGroups[] = {"WindowsPresets", "LinuxPresets", "MacPresets"};

QMap<QString, QByteArray> *groupMap(ConfigPresetMaps &maps, const QStringRef &name)
{
    if (name == QLatin1String(kGroups[0]))
        return &maps.windowsPresets;
    if (name == QLatin1String(kGroups[1]))
        return &maps.linuxPresets;
    if (name == QLatin1String(kGroups[2]))
        return &maps.macPresets;
    return nullptr;
}

// A preset without a name, or whose decoded data is empty, is dropped; a repeated name replaces
// the earlier entry, since QMap::insert overwrites.
void readPreset(QXmlStreamReader &reader, QMap<QString, QByteArray> &map)
{
    QString name;
    QByteArray data;
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Name"))
            name = reader.readElementText();
        else if (reader.name() == QLatin1String("Data"))
            data = QByteArray::fromBase64(reader.readElementText().toLatin1());
        else
            reader.skipCurrentElement();
    }
    if (!name.isEmpty() && !data.isEmpty())
        map.insert(name, data);
}

} // namespace

namespace ConfigPresetsFile {

bool read(const QString &path, ConfigPresetMaps &maps, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamReader reader(&file);
    if (reader.readNextStartElement()) {
        // A wrong root name or version raises an error, so the group loop below never runs and the
        // call returns false.
        if (reader.name() != QLatin1String("Rovane")
            || reader.attributes().value(QLatin1String("version"))
                   != QLatin1String(XmlDocumentVersion))
            reader.raiseError(QObject::tr("Invalid presets structure file."));
        while (!reader.hasError() && reader.readNextStartElement()) {
            QMap<QString, QByteArray> *map = groupMap(maps, reader.name());
            if (!map) {
                reader.skipCurrentElement();
                continue;
            }
            // Cleared only once its group is found, so a group absent from the file keeps what the
            // caller had.
            map->clear();
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("Preset"))
                    readPreset(reader, *map);
                else
                    reader.skipCurrentElement();
            }
        }
    }
    // One more token is read so that a fault just past the last element read, such as a document
    // ending early, is raised before the check below.
    if (!reader.hasError() && reader.tokenType() != QXmlStreamReader::EndDocument)
        reader.readNext();
    if (reader.hasError()) {
        if (error)
            *error = QObject::tr("%1 (line %2, column %3)")
                         .arg(reader.errorString())
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber());
        return false;
    }
    return true;
}

bool write(const QString &path, const ConfigPresetMaps &maps, QString *error)
{
    return PresetsXml::write(
        path, QStringLiteral("Rovane"),
        [&maps](QXmlStreamWriter &writer) {
            const QMap<QString, QByteArray> *groups[] = {&maps.windowsPresets, &maps.linuxPresets, &maps.macPresets};
            for (int i = 0; i < 3; ++i) {
                writer.writeStartElement(QLatin1String(kGroups[i]));
                for (auto it = groups[i]->cbegin(); it != groups[i]->cend(); ++it) {
                    writer.writeStartElement(QStringLiteral("Preset"));
                    writer.writeTextElement(QStringLiteral("Name"), it.key());
                    // Base64 keeps the raw record bytes intact inside XML text; read() reverses it
                    // with fromBase64().
                    writer.writeTextElement(QStringLiteral("Data"), QString::fromLatin1(it.value().toBase64()));
                    writer.writeEndElement();
                }
                writer.writeEndElement();
            }
        },
        error);
}

} // namespace ConfigPresetsFile
