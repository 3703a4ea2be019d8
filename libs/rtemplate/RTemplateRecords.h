#pragma once

#include <QVariantMap>

namespace RClientLib {
class RChunk;
class RJob;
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
};

} // namespace RTemplateEngine
