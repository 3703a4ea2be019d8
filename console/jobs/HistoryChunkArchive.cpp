/*
 * Writes and reads lists of history chunk records as an XML archive: a root element with a version
 * attribute, then one historyChunk element per record, holding one child element per field. A
 * static table of HistoryField entries built by the H_ macros pairs each element name with a write
 * lambda and a read lambda. Writing walks the table in its order. Reading looks each child up by
 * name in a hash built once from the same table, so the order of the children does not matter and
 * unknown children are skipped. The overloads that take an XmlTargetWriter or XmlTargetReader find
 * the list through the target pointer.
 */
#include "HistoryChunkArchive.h"

#include "XmlValueCodec.h"
#include "historyChunk.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlEnvelope.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

using namespace XmlValueCodec;
using RHistoryChunk = RClientLib::RHistoryChunk;

namespace {

// One archive field: its element name as Latin-1 text, how to write it from a record, and how to
// set it on a record from the element the reader is on.
struct HistoryField
{
    const char *name;
    std::function<void(QXmlStreamWriter &, const QString &, const RHistoryChunk &)> write;
    std::function<void(QXmlStreamReader &, RHistoryChunk &)> read;
};

// Every read lambda must consume its element up to the end tag, as readElementText does, so that
// the next child lookup starts after it.
#define H_INT(tag, getter, setter)                                                                \
    HistoryField                                                                                  \
    {                                                                                             \
        tag,                                                                                      \
            [](QXmlStreamWriter &w, const QString &n, const RHistoryChunk &r) {                   \
                w.writeTextElement(n, QString::number(r.getter()));                               \
            },                                                                                    \
            [](QXmlStreamReader &x, RHistoryChunk &r) { r.setter(readInt(x.readElementText())); } \
    }
// The cast writes the time as a 64-bit number whatever type the getter returns.
#define H_TIME(tag, getter, setter)                                                               \
    HistoryField                                                                                  \
    {                                                                                             \
        tag,                                                                                      \
            [](QXmlStreamWriter &w, const QString &n, const RHistoryChunk &r) {                   \
                w.writeTextElement(n, QString::number(qint64(r.getter())));                       \
            },                                                                                    \
            [](QXmlStreamReader &x, RHistoryChunk &r) {                                           \
                r.setter(readInt64(x.readElementText()));                                         \
            }                                                                                     \
    }
#define H_FLOAT(tag, getter, setter)                                                              \
    HistoryField                                                                                  \
    {                                                                                             \
        tag,                                                                                      \
            [](QXmlStreamWriter &w, const QString &n, const RHistoryChunk &r) {                   \
                w.writeTextElement(n, formatFloat(r.getter()));                                   \
            },                                                                                    \
            [](QXmlStreamReader &x, RHistoryChunk &r) {                                           \
                r.setter(readFloat(x.readElementText()));                                         \
            }                                                                                     \
    }
#define H_BOOL(tag, getter, setter)                                                               \
    HistoryField                                                                                  \
    {                                                                                             \
        tag,                                                                                      \
            [](QXmlStreamWriter &w, const QString &n, const RHistoryChunk &r) {                   \
                w.writeTextElement(n, formatBool(r.getter()));                                    \
            },                                                                                    \
            [](QXmlStreamReader &x, RHistoryChunk &r) { r.setter(readBool(x.readElementText())); } \
    }
// The text fields go through the codec's own element writer and reader, which take the stream
// itself rather than the element's text.
#define H_TEXT(tag, getter, setter)                                                               \
    HistoryField                                                                                  \
    {                                                                                             \
        tag,                                                                                      \
            [](QXmlStreamWriter &w, const QString &n, const RHistoryChunk &r) {                   \
                writeTextElement(w, n, r.getter());                                               \
            },                                                                                    \
            [](QXmlStreamReader &x, RHistoryChunk &r) { r.setter(readTextElement(x)); }           \
    }

// Built once on the first call; the order of the entries is the order of the child elements in a
// written archive.
const QVector<HistoryField> &historyFields()
{
    static const QVector<HistoryField> fields = {
        H_INT("id", getId, setId),
        H_INT("chunkId", getChunkId, setChunkId),
        H_INT("jobId", getJobId, setJobId),
        H_TEXT("jobName", getJobName, setJobName),
        H_TEXT("jobGroup", getJobGroup, setJobGroup),
        H_TEXT("jobDepartment", getJobDepartment, setJobDepartment),
        H_TEXT("jobFile", getJobFile, setJobFile),
        H_TEXT("jobProject", getJobProject, setJobProject),
        H_INT("status", getStatus, setStatus),
        H_TEXT("renderer", getRenderingHost, setRenderingHost),
        H_TEXT("result", getResult, setResult),
        H_INT("packetSize", getPacketSize, setPacketSize),
        H_FLOAT("startFrame", getStartFrame, setStartFrame),
        H_FLOAT("endFrame", getEndFrame, setEndFrame),
        H_FLOAT("byFrame", getByFrame, setByFrame),
        H_INT("startingNumber", getStartingNumber, setStartingNumber),
        H_INT("step", getStepBy, setStepBy),
        H_TIME("startingTime", getStartTime, setStartTime),
        H_TIME("endingTime", getEndTime, setEndTime),
        H_BOOL("isAssembler", getIsAssembler, setIsAssembler),
    };
    return fields;
}

// Holds pointers into the static table, which is never changed after it is built, so the pointers
// stay valid. Names are matched exactly and case-sensitively.
const QHash<QString, const HistoryField *> &historyFieldsByName()
{
    static const QHash<QString, const HistoryField *> map = [] {
        QHash<QString, const HistoryField *> fields;
        for (const HistoryField &field : historyFields())
            fields.insert(QString::fromLatin1(field.name), &field);
        return fields;
    }();
    return map;
}

} // namespace

bool writeHistoryChunksArchive(XmlTargetWriter &writer, QIODevice *device)
{
    const auto *records = static_cast<const QList<historyChunk *> *>(writer.target());
    // With no target, an archive holding only the root is written.
    return writeHistoryChunksArchive(writer, device, records ? *records : QList<historyChunk *>());
}

bool writeHistoryChunksArchive(QXmlStreamWriter &writer, QIODevice *device,
                               const QList<historyChunk *> &records)
{
    // Returns false when the stream writer reports an error, such as a failed write to the device.
    writer.setDevice(device);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(QStringLiteral("Rovane"));
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(XmlDocumentVersion));
    for (const historyChunk *record : records)
        writeHistoryChunkElement(writer, record);
    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

void writeHistoryChunkElement(QXmlStreamWriter &writer, const historyChunk *record)
{
    writer.writeStartElement(QStringLiteral("historyChunk"));
    for (const HistoryField &field : historyFields())
        field.write(writer, QString::fromLatin1(field.name), *record);
    writer.writeEndElement();
}

bool readHistoryChunksArchive(XmlTargetReader &reader, QIODevice *device)
{
    // With no target, the archive is still parsed into a local list, and only the success result
    // is returned.
    auto *records = static_cast<QList<historyChunk *> *>(reader.target());
    QList<historyChunk *> dropped;
    return readHistoryChunksArchive(reader, device, records ? *records : dropped);
}

// Records are appended to the list, which is not cleared first, and any records read before an
// error stay in it while the call returns false.
bool readHistoryChunksArchive(QXmlStreamReader &reader, QIODevice *device,
                              QList<historyChunk *> &records)
{
    reader.setDevice(device);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // Only the first start element is examined: a root with the right name and version has its
        // children read, and any other element raises an error. The loop then stops either way.
        if (reader.name() == QLatin1String("Rovane")
            && reader.attributes().value(QLatin1String("version"))
                   == QLatin1String(XmlDocumentVersion))
            readHistoryChunkElements(reader, records);
        else
            reader.raiseError(
                QCoreApplication::translate("HistoryChunkArchive", "Invalid archive structure file."));
        break;
    }
    // Anything after the root (a second root, garbage) is the parser's error.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    return !reader.hasError();
}

void readHistoryChunkElements(QXmlStreamReader &reader, QList<historyChunk *> &records)
{
    // Each historyChunk child becomes a new record, appended in document order; any other child is
    // skipped whole.
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("historyChunk")) {
            historyChunk *record = new historyChunk(0);
            readHistoryChunkElement(reader, record);
            records.append(record);
        } else {
            skipUnknownElement(reader);
        }
    }
}

// A field missing from the element keeps the value the new record was built with; a field given
// twice ends up with the later value. For example,
// "<historyChunk><id>7</id><extra/></historyChunk>" sets the id through readInt and skips "extra".
void readHistoryChunkElement(QXmlStreamReader &reader, historyChunk *record)
{
    const auto &fields = historyFieldsByName();
    while (nextChildElement(reader)) {
        if (const HistoryField *field = fields.value(reader.name().toString(), nullptr))
            field->read(reader, *record);
        else
            skipUnknownElement(reader);
    }
}
