/*
 * Writes the shared envelope of a presets file and lets the caller's body fill the root element.
 */
#include "PresetsXml.h"

#include <rframework/XmlEnvelope.h>
#include <rframework/OwnerOnlyFile.h>

#include <QSaveFile>
#include <QXmlStreamWriter>

namespace PresetsXml {

bool write(const QString &path, const QString &rootTag, const std::function<void(QXmlStreamWriter &)> &body,
           QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so any return
    // before commit leaves the old file.
    QSaveFile file(path);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(rootTag);
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(XmlDocumentVersion));
    body(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    // A writer error skips commit(), so the temporary file is discarded; the reported text still
    // comes from the file.
    if (writer.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace PresetsXml
