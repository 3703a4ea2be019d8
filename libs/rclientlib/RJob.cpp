/*
 * Implements RJob's record handling. Marshall writes the Fields record through RFieldWriter, and
 * Unmarshall reads a fresh Fields through RFieldReader and moves it in only when every field
 * parsed and no line is left over. A path translator, when given, rewrites the
 * substitution-flagged attribute values of a copy on the way out and of the parsed record on the
 * way in. The attribute helpers work on m_fields.attributesMap directly.
 */
#include "RJob.h"

#include "RPathTranslator.h"

#include <utility>

namespace RClientLib {

RCLIENTLIB_FIELDS_IMPL(RJob, RCLIENTLIB_RJOB_FIELDS)

namespace {

// Only entries flagged for substitution change; the mutable loop detaches a shared map first, so
// translating a copy taken from the job leaves the job's own map alone.
void translateAttributes(RAttributesMap &attributes, const RPathTranslator *translator)
{
    if (!translator)
        return;
    for (itemAttribute &entry : attributes)
        if (entry.substitution)
            entry.value = translator->translatePath(entry.value);
}

} // namespace

RJob::RJob(int jobId)
{
    m_fields.jobId = jobId;
}

void RJob::clearJob()
{
    // The id is saved first because resetFields puts it back to its initial value.
    const int jobId = m_fields.jobId;
    resetFields();
    m_fields.jobId = jobId;
}

void RJob::copyFromJob(const RJob &source, bool withAttributes, bool withIdentity)
{
    // The source's stored values: a folder's aggregates are not recomputed.
    Fields values = source.m_fields;
    if (!withIdentity) {
        values.jobId = m_fields.jobId;
        values.parentId = m_fields.parentId;
    }
    if (!withAttributes)
        values.attributesMap = m_fields.attributesMap;
    setFields(values);
}

QByteArray RJob::Marshall(const RPathTranslator *translator) const
{
    RFieldWriter writer;
    if (translator) {
        Fields values = fields();
        translateAttributes(values.attributesMap, translator);
        values.write(writer);
    } else {
        writeFields(writer);
    }
    return writer.take();
}

bool RJob::unmarshallFrom(RFieldReader &reader, const RPathTranslator *translator)
{
    Fields values;
    // A short, malformed or over-long text fails here, and on failure the job's fields stay as
    // they were, since nothing has been moved in yet.
    if (!values.read(reader) || !reader.atEnd())
        return false;
    translateAttributes(values.attributesMap, translator);
    // Moved in whole, not copied through the setters a field at a time: the
    // console's job overrides getters only, and a queue reads a record for
    // every job.
    m_fields = std::move(values);
    return true;
}

bool RJob::Unmarshall(const QList<QByteArray> &lines, const RPathTranslator *translator)
{
    RFieldReader reader(lines);
    return unmarshallFrom(reader, translator);
}

bool RJob::Unmarshall(const QByteArray &text, const RPathTranslator *translator)
{
    RFieldReader reader(text);
    return unmarshallFrom(reader, translator);
}

void RJob::attributesClear()
{
    m_fields.attributesMap.clear();
}

bool RJob::attributeGetString(const QByteArray &name, QByteArray &value, bool *state,
                              bool *substitution) const
{
    const auto it = m_fields.attributesMap.constFind(name);
    if (it == m_fields.attributesMap.cend())
        return false;
    value = it->value;
    if (state)
        *state = it->state;
    if (substitution)
        *substitution = it->substitution;
    return true;
}

void RJob::attributeSetString(const QByteArray &name, const QByteArray &value, bool state,
                              bool substitution)
{
    // operator[] adds the name when missing; extra keeps its stored value, and is false for a new
    // entry.
    itemAttribute &entry = m_fields.attributesMap[name];
    entry.value = value;
    entry.state = state;
    entry.substitution = substitution;
}

bool RJob::attributeGetBool(const QByteArray &name, bool &value, bool *state) const
{
    QByteArray text;
    if (!attributeGetString(name, text, state))
        return false;
    // Non-numeric text reads as 0 and so as false: " 2 " gives true, "yes" gives false.
    value = text.trimmed().toLongLong() != 0;
    return true;
}

void RJob::attributeSetBool(const QByteArray &name, bool value, bool state)
{
    attributeSetString(name, value ? "1" : "0", state, false);
}

bool RJob::attributeRemove(const QByteArray &name)
{
    return m_fields.attributesMap.remove(name) > 0;
}

} // namespace RClientLib
