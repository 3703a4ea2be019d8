#include "RTemplateRecords.h"

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RPropertiesMap.h>

#include <QStringList>
#include <type_traits>

namespace RTemplateEngine {

namespace {
namespace F = RClientLib::RField;

QVariant attributeValue(const RClientLib::itemAttribute &entry)
{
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
} // namespace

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
    return attributes(map.getMap());
}

} // namespace RTemplateEngine
