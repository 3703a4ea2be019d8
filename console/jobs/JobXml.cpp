/*
 * Writes job and chunk records as XML and reads them back, along two paths: through
 * QXmlStreamWriter and QXmlStreamReader, and as bytes appended straight to a QByteArray, with a
 * per-element setter for a separate byte parser. Both paths use the same static Field tables,
 * which pair each element name with four codecs, so element names and order are defined in one
 * place. The paused, locked and archivied flags sit outside the tables, between the two job
 * tables, and every path gates them by withFlags. The stream reader finds fields through
 * name-keyed hashes; the byte path uses ordered slot vectors searched from a moving hint.
 */
#include "JobXml.h"

#include "XmlValueCodec.h"
#include "chunk.h"
#include "job.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlEnvelope.h>

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace XmlValueCodec;

namespace {

// One child element of a Job or Chunk element. Every codec reaches the record only through its
// getter or setter, so a table entry is all it takes to add a field to both paths.
template <class Record>
struct Field
{
    const char *name;
    // read is called on the element's start tag and must consume through its end tag;
    // readElementText and readTextElement both do, which keeps the reader loop in step.
    void (*write)(QXmlStreamWriter &, const QString &, const Record &);
    void (*read)(QXmlStreamReader &, Record &);
    // The same on bytes: the whole element, and the value from the
    // element's text (base64 when the element says so).
    void (*append)(QByteArray &, const char *, const Record &);
    // The bool says whether the text is base64. Only TEXT_FIELD looks at it; the other kinds
    // ignore it.
    void (*take)(const QByteArray &, bool, Record &);
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers that
// Field holds. A capture added here would not compile.
#define INT_FIELD(R, tag, getter, setter)                                                         \
    Field<R>                                                                                      \
    {                                                                                             \
        tag, [](QXmlStreamWriter &w, const QString &n, const R &r) {                              \
            w.writeTextElement(n, QString::number(r.getter()));                                   \
        },                                                                                        \
            [](QXmlStreamReader &x, R &r) { r.setter(readInt(x.readElementText())); }             \
            ,                                                                                     \
            [](QByteArray &o, const char *n, const R &r) { appendIntElement(o, n, r.getter()); }, \
            [](const QByteArray &t, bool, R &r) { r.setter(readIntBytes(t)); }                    \
    }
// The getter's value is cast to qint64 so that a time is written as a 64-bit integer on both paths
// and read back through the 64-bit readers.
#define TIME_FIELD(R, tag, getter, setter)                                                        \
    Field<R>                                                                                      \
    {                                                                                             \
        tag, [](QXmlStreamWriter &w, const QString &n, const R &r) {                              \
            w.writeTextElement(n, QString::number(qint64(r.getter())));                           \
        },                                                                                        \
            [](QXmlStreamReader &x, R &r) { r.setter(readInt64(x.readElementText())); }           \
            ,                                                                                     \
            [](QByteArray &o, const char *n, const R &r) { appendIntElement(o, n, qint64(r.getter())); },\
            [](const QByteArray &t, bool, R &r) { r.setter(readInt64Bytes(t)); }                  \
    }
// The byte path writes a single "1" or "0", and reads any nonzero integer as true, so "2" reads
// back as true. The stream path uses formatBool and readBool instead.
#define BOOL_FIELD(R, tag, getter, setter)                                                        \
    Field<R>                                                                                      \
    {                                                                                             \
        tag, [](QXmlStreamWriter &w, const QString &n, const R &r) {                              \
            w.writeTextElement(n, formatBool(r.getter()));                                        \
        },                                                                                        \
            [](QXmlStreamReader &x, R &r) { r.setter(readBool(x.readElementText())); }            \
            ,                                                                                     \
            [](QByteArray &o, const char *n, const R &r) { appendPlainElement(o, n, r.getter() ? "1" : "0", 1); },\
            [](const QByteArray &t, bool, R &r) { r.setter(readIntBytes(t) != 0); }               \
    }
// DOUBLE_FIELD and FLOAT_FIELD each pair their own XmlValueCodec formatter with the reader of the
// same width, so a value is written and read at one precision.
#define DOUBLE_FIELD(R, tag, getter, setter)                                                      \
    Field<R>                                                                                      \
    {                                                                                             \
        tag, [](QXmlStreamWriter &w, const QString &n, const R &r) {                              \
            w.writeTextElement(n, formatDouble(r.getter()));                                      \
        },                                                                                        \
            [](QXmlStreamReader &x, R &r) { r.setter(readDouble(x.readElementText())); }          \
            ,                                                                                     \
            [](QByteArray &o, const char *n, const R &r) { appendDoubleElement(o, n, r.getter()); },\
            [](const QByteArray &t, bool, R &r) { r.setter(readDoubleBytes(t)); }                 \
    }
#define FLOAT_FIELD(R, tag, getter, setter)                                                       \
    Field<R>                                                                                      \
    {                                                                                             \
        tag, [](QXmlStreamWriter &w, const QString &n, const R &r) {                              \
            w.writeTextElement(n, formatFloat(r.getter()));                                       \
        },                                                                                        \
            [](QXmlStreamReader &x, R &r) { r.setter(readFloat(x.readElementText())); }           \
            ,                                                                                     \
            [](QByteArray &o, const char *n, const R &r) { appendFloatElement(o, n, r.getter()); },\
            [](const QByteArray &t, bool, R &r) { r.setter(readFloatBytes(t)); }                  \
    }
// Text goes through the codec's own text writers and readers on both paths, not through plain
// writeTextElement; this is the only kind whose byte reader receives the base64 flag.
#define TEXT_FIELD(R, tag, getter, setter)                                                        \
    Field<R>                                                                                      \
    {                                                                                             \
        tag, [](QXmlStreamWriter &w, const QString &n, const R &r) {                              \
            writeTextElement(w, n, r.getter());                                                   \
        },                                                                                        \
            [](QXmlStreamReader &x, R &r) { r.setter(readTextElement(x)); }                       \
            ,                                                                                     \
            [](QByteArray &o, const char *n, const R &r) { appendTextElement(o, n, r.getter()); },\
            [](const QByteArray &t, bool b64, R &r) { r.setter(readTextBytes(t, b64)); }          \
    }

using RJob = RClientLib::RJob;
using RChunk = RClientLib::RChunk;

// The Job element's children in the order written. The three flags sit
// between requeued and submissionTime and are handled apart.
const Field<RJob> kJobFieldsBeforeFlags[] = {
    INT_FIELD(RJob, "id", getJobId, setJobId),
    INT_FIELD(RJob, "parentId", getParentId, setParentId),
    INT_FIELD(RJob, "type", getJobType, setJobType),
    INT_FIELD(RJob, "template", getTemplateID, setTemplateID),
    INT_FIELD(RJob, "priority", getPriority, setPriority),
    INT_FIELD(RJob, "maxCpu", getMaximumNodes, setMaximumNodes),
    INT_FIELD(RJob, "packetSize", getPacketSize, setPacketSize),
    INT_FIELD(RJob, "exitCodesErrorCheckType", getExitCodesErrorCheckType,
              setExitCodesErrorCheckType),
    INT_FIELD(RJob, "logsErrorCheckType", getLogsErrorCheckType, setLogsErrorCheckType),
    BOOL_FIELD(RJob, "overrideMailAddress", getOverrideMailAddress, setOverrideMailAddress),
    TEXT_FIELD(RJob, "mailAddress", getMailAddress, setMailAddress),
    BOOL_FIELD(RJob, "overrideJobCheck", getOverrideNotificationsAtJobLevel,
               setOverrideNotificationsAtJobLevel),
    BOOL_FIELD(RJob, "overrideChunkCheck", getOverrideNotificationsAtChunkLevel,
               setOverrideNotificationsAtChunkLevel),
    INT_FIELD(RJob, "jobCheckType", getNotificationsAtJobLevelType,
              setNotificationsAtJobLevelType),
    INT_FIELD(RJob, "chunkCheckType", getNotificationsAtChunkLevelType,
              setNotificationsAtChunkLevelType),
    BOOL_FIELD(RJob, "overrideChunksTimeout", getOverrideChunksTimeout, setOverrideChunksTimeout),
    INT_FIELD(RJob, "overrideChunksTimeoutValue", getOverrideChunksTimeoutValue,
              setOverrideChunksTimeoutValue),
    TEXT_FIELD(RJob, "includedPools", getIncludedPools, setIncludedPools),
    TEXT_FIELD(RJob, "excludedPools", getExcludedPools, setExcludedPools),
    TEXT_FIELD(RJob, "name", getName, setName),
    TEXT_FIELD(RJob, "group", getProject, setProject),
    TEXT_FIELD(RJob, "department", getDepartment, setDepartment),
    TEXT_FIELD(RJob, "dependId", getDepends, setDepends),
    // A folder answers the sum of its children (the virtual override).
    INT_FIELD(RJob, "cpuWorking", getWorkingNodes, setWorkingNodes),
    INT_FIELD(RJob, "packetType", getPacketType, setPacketType),
    INT_FIELD(RJob, "status", getStatus, setStatus),
    DOUBLE_FIELD(RJob, "progress", getProgress, setProgress),
    INT_FIELD(RJob, "requeued", getRequeued, setRequeued),
};

// These continue the Job children after the three flags. Together with the first table and the
// flags, they fix the child order used by writeJobElement, appendJobElement and jobSlots.
const Field<RJob> kJobFieldsAfterFlags[] = {
    TIME_FIELD(RJob, "submissionTime", getSubmissionTime, setSubmissionTime),
    TEXT_FIELD(RJob, "submitter", getOwner, setOwner),
    TIME_FIELD(RJob, "startingTime", getStartTime, setStartTime),
    TIME_FIELD(RJob, "endingTime", getEndTime, setEndTime),
    TIME_FIELD(RJob, "startOn", getStartsOn, setStartsOn),
    TIME_FIELD(RJob, "pauseOn", getPauseOn, setPauseOn),
    TIME_FIELD(RJob, "resumeOn", getResumesOn, setResumesOn),
    TIME_FIELD(RJob, "lastUpdate", getUpdateTime, setUpdateTime),
    BOOL_FIELD(RJob, "overrideValidExitCodes", getOverrideValidExitCodes,
               setOverrideValidExitCodes),
    BOOL_FIELD(RJob, "overrideWarningExitCodes", getOverrideWarningExitCodes,
               setOverrideWarningExitCodes),
    BOOL_FIELD(RJob, "overrideErrorExitCodes", getOverrideErrorExitCodes,
               setOverrideErrorExitCodes),
    BOOL_FIELD(RJob, "overrideValidLogTexts", getOverrideValidLogTexts, setOverrideValidLogTexts),
    BOOL_FIELD(RJob, "overrideWarningLogTexts", getOverrideWarningLogTexts,
               setOverrideWarningLogTexts),
    BOOL_FIELD(RJob, "overrideErrorLogTexts", getOverrideErrorLogTexts, setOverrideErrorLogTexts),
    BOOL_FIELD(RJob, "overrideMinimumThreads", getOverrideMinimumThreads,
               setOverrideMinimumThreads),
    BOOL_FIELD(RJob, "overrideMinimumCores", getOverrideMinimumCores, setOverrideMinimumCores),
    BOOL_FIELD(RJob, "overrideMinimumPhysical", getOverrideMinimumPhysical,
               setOverrideMinimumPhysical),
    BOOL_FIELD(RJob, "overrideMinimumSpeed", getOverrideMinimumSpeed, setOverrideMinimumSpeed),
    BOOL_FIELD(RJob, "overrideMinimumRam", getOverrideMinimumRam, setOverrideMinimumRam),
    BOOL_FIELD(RJob, "overrideMinimumDiskSpace", getOverrideMinimumDiskSpace,
               setOverrideMinimumDiskSpace),
    TEXT_FIELD(RJob, "overrideValidExitCodesValue", getOverrideValidExitCodesValue,
               setOverrideValidExitCodesValue),
    TEXT_FIELD(RJob, "overrideValidWarningCodesValue", getOverrideWarningExitCodesValue,
               setOverrideWarningExitCodesValue),
    TEXT_FIELD(RJob, "overrideErrorExitCodesValues", getOverrideErrorExitCodesValue,
               setOverrideErrorExitCodesValue),
    TEXT_FIELD(RJob, "overrideValidLogTextsValue", getOverrideValidLogTextsValue,
               setOverrideValidLogTextsValue),
    TEXT_FIELD(RJob, "overrideWarningLogTextsValue", getOverrideWarningLogTextsValue,
               setOverrideWarningLogTextsValue),
    TEXT_FIELD(RJob, "overrideErrorLogTextsValue", getOverrideErrorLogTextsValue,
               setOverrideErrorLogTextsValue),
    INT_FIELD(RJob, "overrideMinimumThreadsValue", getOverrideMinimumThreadsValue,
              setOverrideMinimumThreadsValue),
    INT_FIELD(RJob, "overrideMinimumCoresValue", getOverrideMinimumCoresValue,
              setOverrideMinimumCoresValue),
    INT_FIELD(RJob, "overrideMinimumPhysicalValue", getOverrideMinimumPhysicalValue,
              setOverrideMinimumPhysicalValue),
    DOUBLE_FIELD(RJob, "overrideMinimumSpeedValue", getOverrideMinimumSpeedValue,
                 setOverrideMinimumSpeedValue),
    DOUBLE_FIELD(RJob, "overrideMinimumRamValue", getOverrideMinimumRamValue,
                 setOverrideMinimumRamValue),
    DOUBLE_FIELD(RJob, "overrideMinimumDiskSpaceValue", getOverrideMinimumDiskSpaceValue,
                 setOverrideMinimumDiskSpaceValue),
    BOOL_FIELD(RJob, "overrideMaximumChunksRequeue", getOverrideMaximumChunksRequeue,
               setOverrideMaximumChunksRequeue),
    INT_FIELD(RJob, "overrideMaximumChunksRequeueValue", getOverrideMaximumChunksRequeueValue,
              setOverrideMaximumChunksRequeueValue),
    INT_FIELD(RJob, "dependMode", getDependMode, setDependMode),
};

// The Chunk element's children, in written order. Chunks have no flags, so one table covers them.
const Field<RChunk> kChunkFields[] = {
    INT_FIELD(RChunk, "id", getId, setId),
    INT_FIELD(RChunk, "chunkId", getChunkId, setChunkId),
    INT_FIELD(RChunk, "jobId", getJobId, setJobId),
    INT_FIELD(RChunk, "status", getStatus, setStatus),
    INT_FIELD(RChunk, "requeued", getRequeued, setRequeued),
    FLOAT_FIELD(RChunk, "startFrame", getStartFrame, setStartFrame),
    FLOAT_FIELD(RChunk, "endFrame", getEndFrame, setEndFrame),
    FLOAT_FIELD(RChunk, "byFrame", getByFrame, setByFrame),
    INT_FIELD(RChunk, "startingNumber", getFrameStart, setFrameStart),
    INT_FIELD(RChunk, "step", getFrameStep, setFrameStep),
    TEXT_FIELD(RChunk, "result", getResult, setResult),
    TEXT_FIELD(RChunk, "renderer", getRenderedBy, setRenderedBy),
};

// Keys each entry by its tag. The pointers aim into static arrays, so they stay valid for the life
// of the program. A tag that appeared twice would keep only its later entry.
template <class Record, size_t N>
void addFields(QHash<QString, const Field<Record> *> &map, const Field<Record> (&fields)[N])
{
    for (const Field<Record> &field : fields)
        map.insert(QString::fromLatin1(field.name), &field);
}

// Built once, on first use, and shared by every read. Both job tables are merged into one hash, so
// the stream reader accepts a Job's children in any order.
const QHash<QString, const Field<RJob> *> &jobFieldsByName()
{
    static const QHash<QString, const Field<RJob> *> map = [] {
        QHash<QString, const Field<RJob> *> fields;
        addFields(fields, kJobFieldsBeforeFlags);
        addFields(fields, kJobFieldsAfterFlags);
        return fields;
    }();
    return map;
}

// The same name map for Chunk children, built once from the single chunk table.
const QHash<QString, const Field<RChunk> *> &chunkFieldsByName()
{
    static const QHash<QString, const Field<RChunk> *> map = [] {
        QHash<QString, const Field<RChunk> *> fields;
        addFields(fields, kChunkFields);
        return fields;
    }();
    return map;
}

// Each field writes its own element, in table order, named by the tag converted to a QString.
template <class Record, size_t N>
void writeFields(QXmlStreamWriter &writer, const Record &record, const Field<Record> (&fields)[N])
{
    for (const Field<Record> &field : fields)
        field.write(writer, QString::fromLatin1(field.name), record);
}

// The job's chunks are cleared before reading, so a chunks element replaces the list rather than
// adding to it. Each Chunk child becomes a new chunk, filled from its element and then appended;
// any other child is skipped.
void readChunkList(QXmlStreamReader &reader, job *item)
{
    item->clearChunks();
    item->ensureChunkList();
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Chunk")) {
            chunk *read = new chunk(item, -1);
            readChunkElement(reader, read);
            item->appendChunk(read);
        } else {
            skipUnknownElement(reader);
        }
    }
}

} // namespace

// Writes the children in this order: the fields before the flags, the three flags, the fields
// after them, the attributes, then the chunks if asked for.
void writeJobElement(QXmlStreamWriter &writer, const job *item, bool withChunks, bool withFlags)
{
    writer.writeStartElement(QStringLiteral("Job"));
    writeFields<RJob>(writer, *item, kJobFieldsBeforeFlags);
    // Each flag is written as withFlags && value, so without withFlags every flag is written
    // false, whatever the job holds.
    writer.writeTextElement(QStringLiteral("paused"), formatBool(withFlags && item->getPaused()));
    writer.writeTextElement(QStringLiteral("locked"), formatBool(withFlags && item->getLocked()));
    // The tag is spelled "archivied" on every path. The reader and the byte path match it exactly,
    // so a change here must be made in all three places.
    writer.writeTextElement(QStringLiteral("archivied"),
                            formatBool(withFlags && item->getArchivied()));
    writeFields<RJob>(writer, *item, kJobFieldsAfterFlags);
    writeJobAttributes(writer, item);
    // Chunks are written only when asked for and the job has a list. An empty list still yields an
    // empty chunks element.
    if (withChunks && item->chunks()) {
        writer.writeStartElement(QStringLiteral("chunks"));
        for (const chunk *part : *item->chunks())
            writeChunkElement(writer, part);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// Writes one attribute element per map entry, in the map's iteration order. The key and value go
// through the codec's text-attribute writer; state and subst are written as bools.
void writeJobAttributes(QXmlStreamWriter &writer, const job *item)
{
    writer.writeStartElement(QStringLiteral("attributes"));
    const RClientLib::RAttributesMap attributes = item->getAttributesMap();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("attribute"));
        writeTextAttribute(writer, QStringLiteral("key"), it.key());
        writeTextAttribute(writer, QStringLiteral("value"), it->value);
        writer.writeAttribute(QStringLiteral("state"), formatBool(it->state));
        writer.writeAttribute(QStringLiteral("subst"), formatBool(it->substitution));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

void writeChunkElement(QXmlStreamWriter &writer, const chunk *item)
{
    writer.writeStartElement(QStringLiteral("Chunk"));
    writeFields<RChunk>(writer, *item, kChunkFields);
    writer.writeEndElement();
}

// Looks each child up by name, so order does not matter on this path. A field missing from the
// element keeps the job's previous value.
void readJobElement(QXmlStreamReader &reader, job *item, bool withFlags)
{
    const auto &fields = jobFieldsByName();
    while (nextChildElement(reader)) {
        const QString name = reader.name().toString();
        if (const Field<RJob> *field = fields.value(name, nullptr)) {
            field->read(reader, *item);
        } else if (name == QLatin1String("paused")) {
            const bool value = readBool(reader.readElementText());
            item->setPaused(withFlags && value);
        } else if (name == QLatin1String("locked")) {
            const bool value = readBool(reader.readElementText());
            item->setLocked(withFlags && value);
        } else if (name == QLatin1String("archivied")) {
            const bool value = readBool(reader.readElementText());
            item->setArchivied(withFlags && value);
        } else if (name == QLatin1String("attributes")) {
            // The job's attributes are cleared first, so the element replaces the map instead of
            // merging into it.
            item->attributesClear();
            readJobAttributes(reader, item);
        } else if (name == QLatin1String("chunks")) {
            readChunkList(reader, item);
        } else {
            skipUnknownElement(reader);
        }
    }
}

// Reads only attribute children and skips anything else. The key, value, state and subst all come
// from XML attributes of the start tag.
void readJobAttributes(QXmlStreamReader &reader, job *item)
{
    while (nextChildElement(reader)) {
        if (reader.name() != QLatin1String("attribute")) {
            skipUnknownElement(reader);
            continue;
        }
        const QByteArray key = readTextAttribute(reader, QStringLiteral("key"));
        const QByteArray value = readTextAttribute(reader, QStringLiteral("value"));
        // The attributes must be taken while the reader is still on the start tag; readElementText
        // moves it past the element.
        const QXmlStreamAttributes attributes = reader.attributes();
        // state and subst are parsed as integers, so any nonzero value counts as true and "0" as
        // false.
        const bool state = readInt(attributes.value(QLatin1String("state")).toString()) != 0;
        const bool subst = readInt(attributes.value(QLatin1String("subst")).toString()) != 0;
        // Consumes the element through its end tag and ignores any nested content, keeping the
        // loop positioned on the next sibling.
        reader.readElementText(QXmlStreamReader::SkipChildElements);
        item->attributeSetString(key, value, state, subst);
    }
}

// Works like readJobElement, with chunk fields only: fields the element lacks are left as they
// were, and unknown children are skipped.
void readChunkElement(QXmlStreamReader &reader, chunk *item)
{
    const auto &fields = chunkFieldsByName();
    while (nextChildElement(reader)) {
        if (const Field<RChunk> *field = fields.value(reader.name().toString(), nullptr))
            field->read(reader, *item);
        else
            skipUnknownElement(reader);
    }
}

// ---- bytes ---------------------------------------------------------------------

namespace {

// A Job child in the order written; the flags have no Field.
struct JobSlot
{
    // Points at the static tag text of a table entry, or at a literal for the flags, so it stays
    // valid for as long as the static vector does.
    QLatin1String name;
    // Null for the three flags. takeJobField relies on this to pick the flag branch.
    const Field<RJob> *field;
    int flag; // 0: a field; 1 paused, 2 locked, 3 archivied
};

struct ChunkSlot
{
    QLatin1String name;
    const Field<RChunk> *field;
};

// Flattens the Job children into exactly the order appendJobElement writes them. A byte reader
// that meets children in written order then finds each one at the hint.
const QVector<JobSlot> &jobSlots()
{
    static const QVector<JobSlot> order = [] {
        QVector<JobSlot> all;
        for (const Field<RJob> &field : kJobFieldsBeforeFlags)
            all.append({QLatin1String(field.name), &field, 0});
        all.append({QLatin1String("paused"), nullptr, 1});
        all.append({QLatin1String("locked"), nullptr, 2});
        all.append({QLatin1String("archivied"), nullptr, 3});
        for (const Field<RJob> &field : kJobFieldsAfterFlags)
            all.append({QLatin1String(field.name), &field, 0});
        return all;
    }();
    return order;
}

template <class Slot>
const Slot *findSlot(const QVector<Slot> &order, QLatin1String name, int &hint)
{
    const int count = order.size();
    for (int tried = 0; tried < count; ++tried) {
        const int at = (hint + tried) % count;
        if (name == order.at(at).name) {
            hint = at + 1;
            return &order.at(at);
        }
    }
    return nullptr;
}

// The chunk counterpart of jobSlots, in table order.
const QVector<ChunkSlot> &chunkSlots()
{
    static const QVector<ChunkSlot> order = [] {
        QVector<ChunkSlot> all;
        for (const Field<RChunk> &field : kChunkFields)
            all.append({QLatin1String(field.name), &field});
        return all;
    }();
    return order;
}

// Four spaces per level. The buffer holds 24 spaces, enough for depth 6; this file uses depths 1
// to 4.
void appendIndent(QByteArray &out, int depth)
{
    static const char spaces[] = "                        ";
    out.append(spaces, 4 * depth);
}

// One element per line at the given depth, each followed by a newline, matching the layout of the
// stream writer.
template <class Record, size_t N>
void appendFields(QByteArray &out, int depth, const Record &record, const Field<Record> (&fields)[N])
{
    for (const Field<Record> &field : fields) {
        appendIndent(out, depth);
        field.append(out, field.name, record);
        out.append('\n');
    }
}

// Flags are always Job children, so they sit at depth 2, and like BOOL_FIELD they are written as
// one-character "1" or "0".
void appendFlag(QByteArray &out, const char *name, bool value)
{
    appendIndent(out, 2);
    appendPlainElement(out, name, value ? "1" : "0", 1);
    out.append('\n');
}

} // namespace

// Mirrors writeJobElement's child order with fixed indentation: Job at depth 1 (one below the
// root), its children at 2, attribute and Chunk at 3, chunk fields at 4.
void appendJobElement(QByteArray &out, const job *item, bool withChunks, bool withFlags)
{
    appendIndent(out, 1);
    out.append("<Job>\n");
    appendFields<RJob>(out, 2, *item, kJobFieldsBeforeFlags);
    appendFlag(out, "paused", withFlags && item->getPaused());
    appendFlag(out, "locked", withFlags && item->getLocked());
    appendFlag(out, "archivied", withFlags && item->getArchivied());
    appendFields<RJob>(out, 2, *item, kJobFieldsAfterFlags);
    const RClientLib::RAttributesMap attributes = item->getAttributesMap();
    appendIndent(out, 2);
    // An empty map is written as a self-closing element, not as an open and close pair.
    if (attributes.isEmpty()) {
        out.append("<attributes/>\n");
    } else {
        out.append("<attributes>\n");
        // Each attribute is one self-closing line. The key and value go through the codec's
        // attribute appender; state and subst become "1" or "0".
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            appendIndent(out, 3);
            out.append("<attribute");
            appendTextAttribute(out, "key", it.key());
            appendTextAttribute(out, "value", it->value);
            out.append(it->state ? " state=\"1\"" : " state=\"0\"");
            out.append(it->substitution ? " subst=\"1\"/>\n" : " subst=\"0\"/>\n");
        }
        appendIndent(out, 2);
        out.append("</attributes>\n");
    }
    // As in the stream writer, chunks are written only when asked for and the list exists. An
    // empty list becomes a self-closing chunks element.
    if (withChunks && item->chunks()) {
        appendIndent(out, 2);
        if (item->chunks()->isEmpty()) {
            out.append("<chunks/>\n");
        } else {
            out.append("<chunks>\n");
            for (const chunk *part : *item->chunks()) {
                appendIndent(out, 3);
                out.append("<Chunk>\n");
                appendFields<RChunk>(out, 4, *part, kChunkFields);
                appendIndent(out, 3);
                out.append("</Chunk>\n");
            }
            appendIndent(out, 2);
            out.append("</chunks>\n");
        }
    }
    appendIndent(out, 1);
    out.append("</Job>\n");
}

// The byte reader calls this once per Job child, with the child's name and its text already
// decoded. An unknown name returns false and leaves both the job and hint untouched.
bool takeJobField(job *item, QLatin1String name, const QByteArray &text, bool base64, bool withFlags,
                  int &hint)
{
    const JobSlot *slot = findSlot(jobSlots(), name, hint);
    if (!slot)
        return false;
    if (slot->field) {
        slot->field->take(text, base64, *item);
        return true;
    }
    // Any nonzero integer counts as set, but only with withFlags. A text of "1" read without
    // withFlags clears the flag, just as readJobElement does.
    const bool value = withFlags && readIntBytes(text) != 0;
    if (slot->flag == 1)
        item->setPaused(value);
    else if (slot->flag == 2)
        item->setLocked(value);
    else
        item->setArchivied(value);
    return true;
}

// Chunk slots always have a field, so there is no flag branch. The hint works as it does for jobs.
bool takeChunkField(chunk *item, QLatin1String name, const QByteArray &text, bool base64, int &hint)
{
    const ChunkSlot *slot = findSlot(chunkSlots(), name, hint);
    if (!slot)
        return false;
    slot->field->take(text, base64, *item);
    return true;
}
