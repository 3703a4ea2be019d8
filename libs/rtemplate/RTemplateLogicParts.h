/*
 * Value types for a template's logic options. Default construction leaves them empty for templates
 * that do not declare them, and the constructors in the .cpp fill them from description maps.
 */
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace RTemplateEngine {

// Options of a multiframe template.
class RTemplateMultiframe
{
public:
    // The default leaves frame checking and movie assembly off.
    RTemplateMultiframe() = default;
    explicit RTemplateMultiframe(const QVariantMap &description);
    bool getEnableFrameCheck() const { return m_frameCheck; }
    bool getEnableMovieAssembler() const { return m_movieAssembler; }

private:
    bool m_frameCheck = false;
    bool m_movieAssembler = false;
};

// Options of an image slicing template; formats are (name, extension) pairs.
class RTemplateImageSlicing
{
public:
    // Pairs stay in the order they were declared, and duplicates are kept as given.
    typedef QList<QPair<QString, QString>> FileFormats;

    RTemplateImageSlicing() = default;
    // Reads "skipAssembler", "inputFormats" and "outputFormats". Malformed format entries are
    // skipped rather than rejected.
    explicit RTemplateImageSlicing(const QVariantMap &description);
    bool getSkipAssembler() const { return m_skipAssembler; }
    FileFormats getInputFileFormats() const { return m_input; }
    FileFormats getOutputFileFormats() const { return m_output; }

private:
    bool m_skipAssembler = false;
    FileFormats m_input;
    FileFormats m_output;
};

} // namespace RTemplateEngine
