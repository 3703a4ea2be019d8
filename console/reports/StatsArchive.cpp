/*
 * Converts statistics samples to and from XML, one "Stats" element per sample with one child per
 * kValues entry. The table drives both directions. writeStatsSample walks it in order.
 * readStatsSample looks each child's name up in it and converts the text by the entry's kind, so
 * children may come in any order, and when a name repeats the later child wins. writeStatsArchive
 * and readStatsArchive wrap this in the document envelope and take the sample list from the
 * writer's or reader's target. readStatsElements allocates one sample per "Stats" child and
 * appends it to that list.
 */
#include "StatsArchive.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlEnvelope.h>
#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

using Sample = RConsoleStatisticsSample;

// Picks which member-pointer pair of an entry is used. Time and Offset use none and go through the
// sample's own accessors. Total uses only a getter.
enum class Kind { Time, Bytes, Rate, Count, Offset, Total };

// The values in element order; the two totals are written, never read.
struct StatsValue
{
    // The child element's name, matched exactly when reading.
    const char *element;
    Kind kind;
    // Only the pointers for the entry's kind are set. A Total entry has a rate getter but no
    // setter, so nothing may call through setRate for it.
    quint64 (RClientLib::RStatisticsSample::*bytes)() const;
    void (RClientLib::RStatisticsSample::*setBytes)(const quint64 &);
    double (RClientLib::RStatisticsSample::*rate)() const;
    void (RClientLib::RStatisticsSample::*setRate)(const double &);
    int (RClientLib::RStatisticsSample::*count)() const;
    void (RClientLib::RStatisticsSample::*setCount)(const int &);
};

// Fills the Bytes slots with the getter and setter named by N, e.g. BYTES("_web_in_bytes",
// WebInBytes) takes &Sample::getWebInBytes and &Sample::setWebInBytes.
#define BYTES(e, N)                                                                                \
    {                                                                                              \
        e, Kind::Bytes, &Sample::get##N, &Sample::set##N, nullptr, nullptr, nullptr, nullptr       \
    }
// Same as BYTES, but fills the double-valued Rate slots.
#define RATE(e, N)                                                                                 \
    {                                                                                              \
        e, Kind::Rate, nullptr, nullptr, &Sample::get##N, &Sample::set##N, nullptr, nullptr        \
    }
// Same as BYTES, but fills the int-valued Count slots.
#define COUNT(e, N)                                                                                \
    {                                                                                              \
        e, Kind::Count, nullptr, nullptr, nullptr, nullptr, &Sample::get##N, &Sample::set##N       \
    }

// The written element order is this order: 1 time, 8 byte counters, 2 totals, 8 rates, 6 counts, 1
// offset and 4 counts, 30 elements in all.
const StatsValue kValues[] = {
    {"_last_stat_update", Kind::Time, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    BYTES("_control_in_bytes", ManagementsInBytes),
    BYTES("_control_out_bytes", ManagementsOutBytes),
    BYTES("_fh_in_bytes", NodesInBytes),
    BYTES("_fh_out_bytes", NodesOutBytes),
    BYTES("_not_in_bytes", NotificatorsInBytes),
    BYTES("_not_out_bytes", NotificatorsOutBytes),
    BYTES("_web_in_bytes", WebInBytes),
    BYTES("_web_out_bytes", WebOutBytes),
    {"_total_in_kbs", Kind::Total, nullptr, nullptr, &Sample::getTotalInKbs, nullptr, nullptr,
     nullptr},
    {"_total_out_kbs", Kind::Total, nullptr, nullptr, &Sample::getTotalOutKbs, nullptr, nullptr,
     nullptr},
    RATE("_control_in_kbs", ManagementInKbs),
    RATE("_control_out_kbs", ManagementOutKbs),
    RATE("_fh_in_kbs", NodesInKbs),
    RATE("_fh_out_kbs", NodesOutKbs),
    RATE("_not_in_kbs", NotificatorsInKbs),
    RATE("_not_out_kbs", NotificatorsOutKbs),
    RATE("_web_in_kbs", WebInKbs),
    RATE("_web_out_kbs", WebOutKbs),
    COUNT("_connected_fh", ConnectedNodes),
    COUNT("_connected_ex", ConnectedManagements),
    COUNT("_connected_not", ConnectedNotificators),
    COUNT("_connected_web_sessions", ActiveWebSessions),
    COUNT("_connected_web", ActiveWebConnections),
    COUNT("_connected_https", ActiveWebSSLConnections),
    {"_stats_offset", Kind::Offset, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    COUNT("_fh_used", UsedNodes),
    COUNT("_fh_paused", PausedNodes),
    COUNT("_fh_idle", IdleNodes),
    COUNT("_fh_unavailable", UnavailableNodes),
};

#undef BYTES
#undef RATE
#undef COUNT

// Formats one entry of the sample as element text. Integers are written as full decimal, and
// doubles with six significant digits.
QString valueText(const StatsValue &value, const Sample &sample)
{
    // The getters are the record's own: they are called on the record part
    // of the sample, not through a pointer adjusted to the derived class.
    const RClientLib::RStatisticsSample &record = sample;
    switch (value.kind) {
    case Kind::Time:
        // The time is written as signed 64-bit decimal so that signed64 parses it back unchanged.
        return QString::number(qint64(sample.getSampleTime()));
    case Kind::Offset:
        return QString::number(sample.statsOffset());
    case Kind::Bytes:
        return QString::number((record.*value.bytes)());
    case Kind::Rate:
    case Kind::Total:
        // With 'g' and precision 6, 1234.5678 is written as "1234.57" and 0.000012345 as
        // "1.2345e-05", so reading back keeps at most six significant digits.
        return QString::number((record.*value.rate)(), 'g', 6);
    case Kind::Count:
        return QString::number((record.*value.count)());
    }
    // Reached only for a kind value outside the enum.
    return QString();
}

// Signed 64-bit decimal; anything else, a byte counter past that range
// included, reads as 0.
qint64 signed64(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

void readValue(const StatsValue &value, const QString &text, Sample &sample)
{
    switch (value.kind) {
    case Kind::Time:
        sample.setSampleTime(signed64(text));
        break;
    case Kind::Offset:
        // The value is parsed as signed and then converted, so "-1" is stored as
        // 18446744073709551615.
        sample.setStatsOffset(quint64(signed64(text)));
        break;
    case Kind::Bytes:
        (sample.*value.setBytes)(quint64(signed64(text)));
        break;
    case Kind::Rate: {
        bool ok = false;
        const double rate = text.toDouble(&ok);
        (sample.*value.setRate)(ok ? rate : 0);
        break;
    }
    case Kind::Count: {
        // A count outside int range, such as "3000000000", fails the conversion and reads as 0.
        bool ok = false;
        const int count = text.toInt(&ok, 10);
        (sample.*value.setCount)(ok ? count : 0);
        break;
    }
    // Totals come from the sample's getters. storedValue never returns these entries, so
    // readStatsSample does not reach this case.
    case Kind::Total:
        break;
    }
}

// Scans all 30 entries, skipping the totals, so a "_total_in_kbs" child is treated as unknown and
// skipped. Returns nullptr for any other unmatched name.
const StatsValue *storedValue(QStringRef name)
{
    for (const StatsValue &value : kValues)
        if (value.kind != Kind::Total && name == QLatin1String(value.element))
            return &value;
    return nullptr;
}

} // namespace

// Writes every table entry, totals included, so each "Stats" element carries all 30 children.
void writeStatsSample(QXmlStreamWriter &writer, const RConsoleStatisticsSample &sample)
{
    writer.writeStartElement(QStringLiteral("Stats"));
    for (const StatsValue &value : kValues)
        writer.writeTextElement(QLatin1String(value.element), valueText(value, sample));
    writer.writeEndElement();
}

void readStatsSample(QXmlStreamReader &reader, RConsoleStatisticsSample &sample)
{
    while (nextChildElement(reader)) {
        if (const StatsValue *value = storedValue(reader.name()))
            readValue(*value, reader.readElementText(QXmlStreamReader::SkipChildElements), sample);
        else
            skipUnknownElement(reader);
    }
}

bool writeStatsArchive(XmlTargetWriter &writer, QIODevice *device)
{
    // The target must be a StatsSampleList; the cast does not check this. A null target gives an
    // envelope with no "Stats" elements.
    const auto *samples = static_cast<const StatsSampleList *>(writer.target());
    writer.setDevice(device);
    writeDocumentStart(writer, QStringLiteral("Rovane"), QLatin1String(XmlDocumentVersion));
    if (samples)
        for (const RConsoleStatisticsSample *sample : *samples)
            writeStatsSample(writer, *sample);
    // Closes the root element, after the samples.
    writer.writeEndElement();
    writer.writeEndDocument();
    // Errors are checked only once, at the end, so a write that fails partway still runs to the
    // end before false is returned.
    return !writer.hasError();
}

bool readStatsArchive(XmlTargetReader &reader, QIODevice *device)
{
    reader.setDevice(device);
    // The lambda runs readStatsElements for the root's children. The result is taken from the
    // reader's error state afterwards.
    readDocument(reader, QStringLiteral("Rovane"), QLatin1String(XmlDocumentVersion),
                 QCoreApplication::translate("StatsArchive", "Invalid workspace structure file."),
                 [&reader] { readStatsElements(reader); });
    return !reader.hasError();
}

void readStatsElements(XmlTargetReader &reader)
{
    // With no target, every "Stats" element is skipped and no sample is allocated.
    auto *samples = static_cast<StatsSampleList *>(reader.target());
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Stats") && samples) {
            auto *sample = new RConsoleStatisticsSample;
            readStatsSample(reader, *sample);
            // The sample is appended once its element is read, even if that element held unknown
            // or unconvertible children.
            samples->append(sample);
        } else {
            skipUnknownElement(reader);
        }
    }
}
