/*
 * Reads and writes the jobs and presets XML documents inside one shared envelope: a root element
 * with a version attribute, which acceptRoot checks on read. The save and load wrappers open the
 * file and set up a stream writer or reader with initJobsXmlWriter or initJobsXmlReader. They then
 * hand it to a lambda that calls writeJobsFile, writePresetsFile, readJobsFile or readPresetsFile.
 * Jobs are written as flat siblings, children before their parent. Readers append to the caller's
 * lists and skip unknown elements, then drive the stream to its end so a malformed tail still
 * fails the read.
 */
#include "JobFiles.h"

#include "JobXml.h"
#include "XmlValueCodec.h"
#include "job.h"
#include "jobPreset.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlEnvelope.h>
#include <rframework/OwnerOnlyFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kRoot = QStringLiteral("Rovane");

// Translated under the JobFiles context, and raised for a wrong root in both the jobs and the
// presets documents.
QString invalidStructureText()
{
    return QCoreApplication::translate("JobFiles", "Invalid preset structure file.");
}

// Leaves the root element open: the caller writes the root's further attributes first, then its
// children, and must close it with writeEnvelopeEnd.
void writeEnvelopeStart(QXmlStreamWriter &writer, QIODevice *device)
{
    writer.setDevice(device);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(kRoot);
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(XmlDocumentVersion));
}

// A device that refused data shows up as the writer's hasError, so false here means some output
// was lost.
bool writeEnvelopeEnd(QXmlStreamWriter &writer)
{
    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

// Moves the reader to the first start element and checks the envelope.
bool acceptRoot(QXmlStreamReader &reader)
{
    // Only the first start element is judged. If the stream ends before any start element, false
    // comes back without this function raising an error.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == kRoot
            && reader.attributes().value(QLatin1String("version"))
                   == QLatin1String(XmlDocumentVersion))
            return true;
        // The raised error stops the caller's readToEnd loop and makes its hasError check report
        // failure.
        reader.raiseError(invalidStructureText());
        return false;
    }
    return false;
}

// Whatever follows the root must still be well formed.
void readToEnd(QXmlStreamReader &reader)
{
    // Consuming the rest makes a malformed tail or an unclosed root set the reader's error; the
    // hasError test ends the loop at the first one.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
}

// Children first, then the job itself, without recursion.
void appendTreeOrder(const QList<job *> &jobs, QList<const job *> &order)
{
    // Each Step is a job plus the index of its next child to visit, kept on an explicit stack.
    // Example: top A with children B and C, where B has child D, gives D, B, C, A.
    struct Step
    {
        const job *item;
        int next;
    };
    for (const job *top : jobs) {
        QVector<Step> stack{{top, 0}};
        while (!stack.isEmpty()) {
            // The reference is not used after stack.append, which may reallocate the vector.
            Step &step = stack.last();
            if (step.next < step.item->children().size()) {
                const job *child = step.item->children().at(step.next++);
                stack.append({child, 0});
            } else {
                order.append(step.item);
                stack.removeLast();
            }
        }
    }
}

// Fills `error` (when asked for) with a file's error; always false.
bool fileFailed(const QFileDevice &file, QString *error)
{
    if (error)
        *error = file.errorString();
    return false;
}

// On a refused write the partial output is dropped with cancelWriting, so the target is replaced
// only by a successful commit. The error text always comes from the file, not from the XML writer.
template <class Write>
bool saveThrough(const QString &path, QString *error, Write write)
{
    QSaveFile file(path);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly))
        return fileFailed(file, error);
    QXmlStreamWriter writer;
    initJobsXmlWriter(writer);
    if (!write(writer, &file)) {
        // The reason is read from the file before the write is cancelled.
        fileFailed(file, error);
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return fileFailed(file, error);
    return true;
}

// An open failure reports the file's error, while a failed read reports the XML reader's error,
// such as a parse error or a wrong root.
template <class Read>
bool loadThrough(const QString &path, QString *error, Read read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileFailed(file, error);
    QXmlStreamReader reader;
    initJobsXmlReader(reader);
    const bool ok = read(reader, &file);
    if (!ok && error)
        *error = reader.errorString();
    return ok;
}

} // namespace

void initJobsXmlWriter(QXmlStreamWriter &writer)
{
    // Indented output, four spaces per level.
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
}

void initJobsXmlReader(QXmlStreamReader &reader)
{
    // With namespace processing off, names are matched as written, prefixes included.
    reader.setNamespaceProcessing(false);
}

// The root's attributes must come before its first child, so dispatcherAddress and username follow
// writeEnvelopeStart directly, as UTF-8 bytes through XmlValueCodec. lastUpdateTime, when given,
// is a child after every Job element.
bool writeJobsFile(QXmlStreamWriter &writer, QIODevice *device, const QList<job *> &jobs,
                   bool withChunks, const QString &dispatcherAddress, const QString &username,
                   const qint64 *lastUpdateTime, bool withFlags)
{
    writeEnvelopeStart(writer, device);
    XmlValueCodec::writeTextAttribute(writer, QStringLiteral("dispatcherAddress"),
                                      dispatcherAddress.toUtf8());
    XmlValueCodec::writeTextAttribute(writer, QStringLiteral("username"), username.toUtf8());
    writeJobTree(writer, jobs, withChunks, withFlags);
    if (lastUpdateTime)
        writer.writeTextElement(QStringLiteral("lastUpdateTime"),
                                QString::number(*lastUpdateTime));
    return writeEnvelopeEnd(writer);
}

// A parent's element always follows the elements of all its descendants.
void writeJobTree(QXmlStreamWriter &writer, const QList<job *> &jobs, bool withChunks,
                  bool withFlags)
{
    QList<const job *> order;
    appendTreeOrder(jobs, order);
    for (const job *item : qAsConst(order))
        writeJobElement(writer, item, withChunks, withFlags);
}

// The root's attributes are read while the reader still stands on the root start element, before
// readJobElements moves on. On a wrong root the outputs stay untouched and the raised error makes
// the result false.
bool readJobsFile(QXmlStreamReader &reader, QIODevice *device, QList<job *> &jobs,
                  QString &dispatcherAddress, QString &username, qint64 *lastUpdateTime,
                  bool withFlags)
{
    reader.setDevice(device);
    if (acceptRoot(reader)) {
        dispatcherAddress =
            QString::fromUtf8(XmlValueCodec::readTextAttribute(reader, QStringLiteral("dispatcherAddress")));
        username = QString::fromUtf8(XmlValueCodec::readTextAttribute(reader, QStringLiteral("username")));
        readJobElements(reader, jobs, lastUpdateTime, withFlags);
    }
    readToEnd(reader);
    return !reader.hasError();
}

void readJobElements(QXmlStreamReader &reader, QList<job *> &jobs, qint64 *lastUpdateTime,
                     bool withFlags)
{
    // Each Job element becomes a new job that is appended even if its content fails to parse.
    // lastUpdateTime is parsed even when the caller passed null, so the element is consumed either
    // way.
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Job")) {
            job *read = new job(-1);
            readJobElement(reader, read, withFlags);
            jobs.append(read);
        } else if (reader.name() == QLatin1String("lastUpdateTime")) {
            const qint64 value = XmlValueCodec::readInt64(reader.readElementText());
            if (lastUpdateTime)
                *lastUpdateTime = value;
        } else {
            skipUnknownElement(reader);
        }
    }
}

bool writePresetsFile(QXmlStreamWriter &writer, QIODevice *device,
                      const QList<jobPreset *> &presets)
{
    writeEnvelopeStart(writer, device);
    for (const jobPreset *preset : presets)
        writePresetElement(writer, preset);
    return writeEnvelopeEnd(writer);
}

void writePresetElement(QXmlStreamWriter &writer, const jobPreset *preset)
{
    writer.writeStartElement(QStringLiteral("Preset"));
    XmlValueCodec::writeTextElement(writer, QStringLiteral("name"), preset->name().toUtf8());
    // A preset without a job writes only its name; its job is written without chunks.
    if (preset->job())
        writeJobElement(writer, preset->job(), false);
    writer.writeEndElement();
}

bool readPresetsFile(QXmlStreamReader &reader, QIODevice *device, QList<jobPreset *> &presets)
{
    reader.setDevice(device);
    // Same pattern as readJobsFile: a wrong root leaves the presets untouched.
    if (acceptRoot(reader))
        readPresetElements(reader, presets);
    readToEnd(reader);
    return !reader.hasError();
}

void readPresetElements(QXmlStreamReader &reader, QList<jobPreset *> &presets)
{
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Preset")) {
            job empty(-1);
            jobPreset *preset = new jobPreset(&empty);
            // The preset is appended before its children are read, so it stays in the caller's
            // list even if reading fails partway.
            presets.append(preset);
            readPresetElement(reader, preset);
        } else {
            skipUnknownElement(reader);
        }
    }
}

void readPresetElement(QXmlStreamReader &reader, jobPreset *preset)
{
    // A Job child is read into the preset's existing job only when there is one; otherwise it is
    // skipped like any unknown element.
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("name"))
            preset->setName(QString::fromUtf8(XmlValueCodec::readTextElement(reader)));
        else if (reader.name() == QLatin1String("Job") && preset->job())
            readJobElement(reader, preset->job());
        else
            skipUnknownElement(reader);
    }
}

bool saveJobsFile(const QString &path, const QList<job *> &jobs, bool withChunks,
                  const QString &dispatcherAddress, const QString &username,
                  const qint64 *lastUpdateTime, bool withFlags, QString *error)
{
    // The lambda captures by reference and runs inside saveThrough before this call returns.
    return saveThrough(path, error, [&](QXmlStreamWriter &writer, QIODevice *device) {
        return writeJobsFile(writer, device, jobs, withChunks, dispatcherAddress, username,
                             lastUpdateTime, withFlags);
    });
}

bool savePresetsFile(const QString &path, const QList<jobPreset *> &presets, QString *error)
{
    return saveThrough(path, error, [&](QXmlStreamWriter &writer, QIODevice *device) {
        return writePresetsFile(writer, device, presets);
    });
}

bool loadJobsFile(const QString &path, QList<job *> &jobs, QString &dispatcherAddress,
                  QString &username, qint64 *lastUpdateTime, bool withFlags, QString *error)
{
    // Jobs appended before a failure remain in `jobs` for the caller to own.
    return loadThrough(path, error, [&](QXmlStreamReader &reader, QIODevice *device) {
        return readJobsFile(reader, device, jobs, dispatcherAddress, username, lastUpdateTime,
                            withFlags);
    });
}

bool loadPresetsFile(const QString &path, QList<jobPreset *> &presets, QString *error)
{
    return loadThrough(path, error, [&](QXmlStreamReader &reader, QIODevice *device) {
        return readPresetsFile(reader, device, presets);
    });
}
