/*
 * Reads and writes a template's command-line presets as XML. The file has a root element with a
 * version attribute and one Preset element per preset, holding its name, its cmdline and one empty
 * item element per stored key, with key, value and state attributes. read appends newly allocated
 * presets to the caller's list, which then owns them. write hands the same layout to
 * PresetsXml::write.
 */
#include "cmdPresets.h"

#include "PresetsXml.h"

#include <rframework/XmlEnvelope.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

void readCmdPreset(QXmlStreamReader &reader, cmdPreset &preset)
{
    // Unknown children of a Preset are skipped, so files with extra elements still load. An item's
    // state is true only for the text '1'.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("name")) {
            preset.name = reader.readElementText();
        } else if (reader.name() == QLatin1String("cmdline")) {
            preset.cmdline = reader.readElementText();
        } else if (reader.name() == QLatin1String("item")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            preset.items.setString(attributes.value(QLatin1String("key")).toString().toUtf8(),
                                   attributes.value(QLatin1String("value")).toString().toUtf8(),
                                   attributes.value(QLatin1String("state")) == QLatin1String("1"));
            // item has no content of its own, but the reader must still be moved past its end
            // element before the next child is read.
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
}

} // namespace

namespace CmdPresetsFile {

QString path(const QString &folder, int templateId)
{
    return QDir(folder).filePath(QStringLiteral("cmdPreset_%1.xml").arg(templateId));
}

bool read(const QString &path, QList<cmdPreset *> &presets, QString *error)
{
    QFile file(path);
    // A file that cannot be opened counts as success with no presets.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QXmlStreamReader reader(&file);
    if (reader.readNextStartElement()) {
        // A wrong root name or version raises an error, which stops the loop below; presets read
        // before an error stay appended to the caller's list.
        if (reader.name() != QLatin1String("RovaneCmdPresets")
            || reader.attributes().value(QLatin1String("version"))
                   != QLatin1String(XmlDocumentVersion))
            reader.raiseError(QObject::tr("Invalid XML document tag."));
        while (!reader.hasError() && reader.readNextStartElement()) {
            if (reader.name() != QLatin1String("Preset")) {
                reader.skipCurrentElement();
                continue;
            }
            auto *preset = new cmdPreset;
            readCmdPreset(reader, *preset);
            presets.append(preset);
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    return true;
}

bool write(const QString &path, const QList<cmdPreset *> &presets, QString *error)
{
    return PresetsXml::write(
        path, QStringLiteral("RovaneCmdPresets"),
        [&presets](QXmlStreamWriter &writer) {
            for (const cmdPreset *preset : presets) {
                writer.writeStartElement(QStringLiteral("Preset"));
                writer.writeTextElement(QStringLiteral("name"), preset->name);
                writer.writeTextElement(QStringLiteral("cmdline"), preset->cmdline);
                // Entries are written in the map's order, with state written as '1' or '0', the
                // form readCmdPreset reads back.
                const RClientLib::RAttributesMap entries = preset->items.getMap();
                for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                    writer.writeEmptyElement(QStringLiteral("item"));
                    writer.writeAttribute(QStringLiteral("key"), QString::fromUtf8(it.key()));
                    writer.writeAttribute(QStringLiteral("value"), QString::fromUtf8(it.value().value));
                    writer.writeAttribute(QStringLiteral("state"),
                                          it.value().state ? QStringLiteral("1") : QStringLiteral("0"));
                }
                writer.writeEndElement();
            }
        },
        error);
}

} // namespace CmdPresetsFile
