/*
 * Writes and reads the envelope shared by the console's XML files. Writing emits the declaration,
 * a fixed doctype and a root element with a version. Reading hands each matching root to a
 * callback, which walks the children with nextChildElement and reads leaves with the text helpers.
 */
#include "XmlEnvelope.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

void writeDocumentStart(QXmlStreamWriter &writer, const QString &rootName,
                        const QString &version)
{
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(rootName);
    writer.writeAttribute(QStringLiteral("version"), version);
}

void readDocument(QXmlStreamReader &reader, const QString &rootName, const QString &version,
                  const QString &invalidText, const std::function<void()> &readRoot)
{
    // readRoot must consume the root through its end tag: otherwise this loop meets the root's
    // children as start elements and raises invalidText. raiseError ends the loop, because atEnd
    // then holds.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == rootName
            && reader.attributes().value(QStringLiteral("version")) == version)
            readRoot();
        else
            reader.raiseError(invalidText);
    }
}

bool nextChildElement(QXmlStreamReader &reader)
{
    while (!reader.atEnd()) {
        reader.readNext();
        // On false the reader rests on the parent's end tag. Text and comments between children
        // are passed over.
        if (reader.isEndElement())
            return false;
        if (reader.isStartElement())
            return true;
    }
    return false;
}

QString readElementText(QXmlStreamReader &reader)
{
    // SkipChildElements drops the text of nested elements and leaves the reader on this element's
    // end tag.
    return reader.readElementText(QXmlStreamReader::SkipChildElements);
}

int readElementInt(QXmlStreamReader &reader)
{
    // toInt gives 0 for empty or non-numeric text, so a missing number reads as 0.
    return readElementText(reader).trimmed().toInt();
}
