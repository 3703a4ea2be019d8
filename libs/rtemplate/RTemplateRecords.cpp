/*
 * Converts farm records (jobs, chunks, nodes, logs, property maps) into QVariant maps for template
 * callbacks, and writes a job record back. Both directions use each record's fields().visit, which
 * calls a lambda for every field with a kind tag, the field name and the member. The tag picks the
 * conversion at compile time. Attributes and properties become name -> [UTF-8 value text, state,
 * substitution].
 */
#include "RTemplateRecords.h"

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RNode.h>
#include <rclientlib/RPropertiesMap.h>

#include <QStringList>
#include <type_traits>

namespace RTemplateEngine {

namespace {
namespace F = RClientLib::RField;

QVariant attributeValue(const RClientLib::itemAttribute &entry)
{
    // For example, value "C:/scene.ma" with state true and substitution false becomes
    // ["C:/scene.ma", true, false].
    return QVariantList{QString::fromUtf8(entry.value), entry.state, entry.substitution};
}

QVariantMap attributes(const RClientLib::RAttributesMap &map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(QString::fromUtf8(it.key()), attributeValue(it.value()));
    return result;
}

// Every plain field of a record; lists of sub-records and attribute maps
// are left to their own conversions.
template <class Fields>
QVariantMap plainFields(const Fields &fields)
{
    QVariantMap result;
    fields.visit([&result](auto kind, const char *name, const auto &value) {
        using Kind = decltype(kind);
        const QString key = QString::fromLatin1(name);
        // Kinds with no branch here, such as sub-record lists and attribute maps, are left out of
        // the result.
        if constexpr (std::is_same_v<Kind, F::Text>)
            result.insert(key, QString::fromUtf8(value));
        else if constexpr (std::is_same_v<Kind, F::Int>)
            result.insert(key, value);
        else if constexpr (std::is_same_v<Kind, F::Int64> || std::is_same_v<Kind, F::Time>)
            result.insert(key, qlonglong(value));
        else if constexpr (std::is_same_v<Kind, F::UInt64>)
            result.insert(key, qulonglong(value));
        else if constexpr (std::is_same_v<Kind, F::Double> || std::is_same_v<Kind, F::Float>)
            result.insert(key, double(value));
        else if constexpr (std::is_same_v<Kind, F::Bool>)
            result.insert(key, bool(value));
        else if constexpr (std::is_same_v<Kind, F::StringList>) {
            QStringList list;
            for (const QByteArray &text : value)
                list.append(QString::fromUtf8(text));
            result.insert(key, list);
        }
    });
    return result;
}
template <class Fields>
void applyFields(const QVariantMap &values, Fields &fields)
{
    fields.visit([&values](auto kind, const char *name, auto &member) {
        using Kind = decltype(kind);
        const QVariant value = values.value(QString::fromLatin1(name));
        // A name missing from the map leaves its member unchanged, so a partial record only
        // touches the fields it carries.
        if (!value.isValid())
            return;
        // ok guards only the numeric branches. A value that does not convert, such as "abc" for an
        // Int field, keeps the old member. Text, bool and list fields are always assigned.
        bool ok = true;
        if constexpr (std::is_same_v<Kind, F::Text>) {
            member = value.toString().toUtf8();
        } else if constexpr (std::is_same_v<Kind, F::Int>) {
            const int number = value.toInt(&ok);
            if (ok)
                member = number;
        } else if constexpr (std::is_same_v<Kind, F::Int64> || std::is_same_v<Kind, F::Time>) {
            const qlonglong number = value.toLongLong(&ok);
            if (ok)
                member = number;
        } else if constexpr (std::is_same_v<Kind, F::UInt64>) {
            const qulonglong number = value.toULongLong(&ok);
            if (ok)
                member = number;
        } else if constexpr (std::is_same_v<Kind, F::Double> || std::is_same_v<Kind, F::Float>) {
            const double number = value.toDouble(&ok);
            // Float members receive the double narrowed to their own type.
            if (ok)
                member = static_cast<std::decay_t<decltype(member)>>(number);
        } else if constexpr (std::is_same_v<Kind, F::Bool>) {
            member = value.toBool();
        } else if constexpr (std::is_same_v<Kind, F::StringList>) {
            QList<QByteArray> list;
            for (const QString &text : value.toStringList())
                list.append(text.toUtf8());
            member = list;
        }
    });
}
} // namespace

QVariantMap RTemplateRecords::nodeFields(const RClientLib::RNode &node)
{
    return plainFields(node.fields());
}

QVariantMap RTemplateRecords::logFields(const RClientLib::RLog &log)
{
    return plainFields(log.fields());
}

QVariantMap RTemplateRecords::jobRecord(const RClientLib::RJob &job)
{
    return QVariantMap{{QStringLiteral("fields"), jobFields(job)},
                       {QStringLiteral("attributes"), jobAttributes(job)}};
}

void RTemplateRecords::applyJobRecord(const QVariantMap &record, RClientLib::RJob &job)
{
    // The fields are copied out, changed and set back as a whole, because applyFields needs a
    // mutable Fields object.
    RClientLib::RJob::Fields fields = job.fields();
    applyFields(record.value(QStringLiteral("fields")).toMap(), fields);
    job.setFields(fields);
    const QVariantMap attributes = record.value(QStringLiteral("attributes")).toMap();
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        const QVariantList entry = it.value().toList();
        // An empty entry is skipped. A one-element [value] entry sets state and substitution to
        // false, because QList::value returns a default QVariant past the end.
        if (entry.isEmpty())
            continue;
        // Reads [value, state, substitution] in the same order attributeValue writes them, so
        // jobRecord output can be applied back unchanged.
        job.attributeSetString(it.key().toUtf8(), entry.at(0).toString().toUtf8(), entry.value(1).toBool(),
                               entry.value(2).toBool());
    }
}

QVariantMap RTemplateRecords::jobFields(const RClientLib::RJob &job)
{
    return plainFields(job.fields());
}

QVariantMap RTemplateRecords::jobAttributes(const RClientLib::RJob &job)
{
    return attributes(job.getAttributesMap());
}

QVariantMap RTemplateRecords::chunkFields(const RClientLib::RChunk &chunk)
{
    return plainFields(chunk.fields());
}

QVariantMap RTemplateRecords::properties(const RClientLib::RPropertiesMap &map)
{
    // Properties reuse the attribute conversion, so each entry also carries a substitution flag.
    return attributes(map.getMap());
}

} // namespace RTemplateEngine
