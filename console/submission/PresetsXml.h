#pragma once

#include <QString>

#include <functional>

class QXmlStreamWriter;

namespace PresetsXml {

// Writes a presets file: "<!DOCTYPE Rovane>", then the root element of the
// given tag with version "8.0" around what body writes. Written through a
// temporary file, so a failed write leaves the old file in place; error
// receives the file's error text.
bool write(const QString &path, const QString &rootTag, const std::function<void(QXmlStreamWriter &)> &body,
           QString *error);

} // namespace PresetsXml
