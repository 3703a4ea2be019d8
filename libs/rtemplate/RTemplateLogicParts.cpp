/*
 * Builds the multiframe and image-slicing options from their description maps. Absent keys leave
 * the flags false and the format lists empty.
 */
#include "RTemplateLogicParts.h"

namespace RTemplateEngine {

RTemplateMultiframe::RTemplateMultiframe(const QVariantMap &d)
    : m_frameCheck(d.value(QStringLiteral("frameCheck")).toBool()),
      m_movieAssembler(d.value(QStringLiteral("movieAssembler")).toBool())
{
}

// Turns a list of [name, extension] lists into pairs in order, skipping entries that are not
// exactly two long. A value that is not a list gives an empty result.
static RTemplateImageSlicing::FileFormats formats(const QVariant &value)
{
    RTemplateImageSlicing::FileFormats result;
    const QVariantList list = value.toList();
    for (const QVariant &entry : list) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2)
            result.append(qMakePair(pair.at(0).toString(), pair.at(1).toString()));
    }
    return result;
}

RTemplateImageSlicing::RTemplateImageSlicing(const QVariantMap &d)
    : m_skipAssembler(d.value(QStringLiteral("skipAssembler")).toBool()),
      m_input(formats(d.value(QStringLiteral("inputFormats")))),
      m_output(formats(d.value(QStringLiteral("outputFormats"))))
{
}

} // namespace RTemplateEngine
