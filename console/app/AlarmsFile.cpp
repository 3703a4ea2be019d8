/*
 * Stores the accepted alarm ids of the cpu, ram and disk kinds in an XML file whose root is
 * Rovane, carrying XmlDocumentVersion. read empties the sets and then fills each one from its own
 * section through readIds, dropping the ids of kinds that the persistence flags do not keep. write
 * emits the same layout through writeIds into an owner-only QSaveFile and commits it in one step.
 */
#include "AlarmsFile.h"

#include <rframework/XmlEnvelope.h>
#include <rframework/OwnerOnlyFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace AlarmsFile {

namespace {
// Reads every child of the current section, so the reader ends past its end element. Children
// other than id are skipped.
void readIds(QXmlStreamReader &xml, QSet<int> &target, bool keep)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("id")) {
            // The text is read even when keep is false, so that the element is consumed. Text that
            // is not a number turns into id 0 rather than an error.
            const int id = xml.readElementText().trimmed().toInt();
            if (keep)
                target.insert(id);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void writeIds(QXmlStreamWriter &xml, const QString &name, const QSet<int> &ids)
{
    // Sorting makes the output stable: the set {7, 3} is always written as 3 then 7.
    QList<int> sorted = ids.values();
    std::sort(sorted.begin(), sorted.end());
    xml.writeStartElement(name);
    for (int id : sorted)
        xml.writeTextElement(QStringLiteral("id"), QString::number(id));
    xml.writeEndElement();
}
} // namespace

ReadResult read(const QString &path, const AlarmPersistence &keep, AcceptedAlarms &alarms,
                QString *error)
{
    // Emptied first, so a missing file yields empty sets.
    alarms = AcceptedAlarms();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ReadResult::Missing;

    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Only a Rovane root with the exact version is accepted. Any other start element at this
        // level raises an error, which ends the loop and makes the result Invalid.
        if (xml.name() == QLatin1String("Rovane")
            && xml.attributes().value(QLatin1String("version"))
                   == QLatin1String(XmlDocumentVersion)) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("ramAlarms"))
                    readIds(xml, alarms.ram, keep.ram);
                else if (xml.name() == QLatin1String("cpuAlarms"))
                    readIds(xml, alarms.cpu, keep.cpu);
                else if (xml.name() == QLatin1String("disksAlarms"))
                    readIds(xml, alarms.disk, keep.disk);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.raiseError(
                QCoreApplication::translate("Console", "Invalid alarms structure file."));
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return ReadResult::Invalid;
    }
    return ReadResult::Ok;
}

bool write(const QString &path, const AcceptedAlarms &alarms, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    xml.writeStartElement(QStringLiteral("Rovane"));
    xml.writeAttribute(QStringLiteral("version"), QLatin1String(XmlDocumentVersion));
    writeIds(xml, QStringLiteral("ramAlarms"), alarms.ram);
    writeIds(xml, QStringLiteral("cpuAlarms"), alarms.cpu);
    writeIds(xml, QStringLiteral("disksAlarms"), alarms.disk);
    xml.writeEndElement();
    xml.writeEndDocument();
    // When the writer reports an error, commit is not called, and the uncommitted save file is
    // discarded, leaving the old file in place.
    if (xml.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace AlarmsFile
