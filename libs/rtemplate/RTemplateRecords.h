#pragma once

#include <QVariantMap>

namespace RClientLib {
class RChunk;
class RJob;
class RLog;
class RNode;
class RPropertiesMap;
} // namespace RClientLib

namespace RTemplateEngine {

// Farm records as the plain values handed to template callbacks (and from
// there to the Python records RClientAPI.RJob and RClientAPI.RChunk): every
// field by its getter name without "get" (texts as UTF-8), attributes and
// properties as name -> [value, state, substitution].
class RTemplateRecords
{
public:
    static QVariantMap jobFields(const RClientLib::RJob &job);
    static QVariantMap jobAttributes(const RClientLib::RJob &job);
    static QVariantMap chunkFields(const RClientLib::RChunk &chunk);
    static QVariantMap properties(const RClientLib::RPropertiesMap &map);
    static QVariantMap nodeFields(const RClientLib::RNode &node);
    static QVariantMap logFields(const RClientLib::RLog &log);
    // {"fields": ..., "attributes": ...}, the form RClientAPI.RJob exports.
    static QVariantMap jobRecord(const RClientLib::RJob &job);
    // Sets the fields and attributes found in such a record; fields it
    // lacks and values of the wrong kind are left as they are.
    static void applyJobRecord(const QVariantMap &record, RClientLib::RJob &job);
};

} // namespace RTemplateEngine
