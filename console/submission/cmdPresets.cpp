#include "cmdPresets.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

void readCmdPreset(QXmlStreamReader &reader, cmdPreset &preset)
{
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
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QXmlStreamReader reader(&file);
    if (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("RovaneCmdPresets")
            || reader.attributes().value(QLatin1String("version")) != QLatin1String("8.0"))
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(QStringLiteral("RovaneCmdPresets"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("8.0"));
    for (const cmdPreset *preset : presets) {
        writer.writeStartElement(QStringLiteral("Preset"));
        writer.writeTextElement(QStringLiteral("name"), preset->name);
        writer.writeTextElement(QStringLiteral("cmdline"), preset->cmdline);
        const RClientLib::RAttributesMap entries = preset->items.getMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            writer.writeEmptyElement(QStringLiteral("item"));
            writer.writeAttribute(QStringLiteral("key"), QString::fromUtf8(it.key()));
            writer.writeAttribute(QStringLiteral("value"), QString::fromUtf8(it.value().value));
            writer.writeAttribute(QStringLiteral("state"), it.value().state ? QStringLiteral("1") : QStringLiteral("0"));
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    if (writer.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace CmdPresetsFile
