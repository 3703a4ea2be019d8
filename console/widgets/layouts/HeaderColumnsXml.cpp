/*
 * Converts a header-column list to and from an XML text form, and stores that text in the
 * application settings. Writing goes through a byte buffer with one Header element per column.
 * Reading walks the child elements, skips unknown ones and falls back to the defaults on an empty
 * or faulty text. Reading and writing share the root name and the document version, so text
 * written here is read back by the same code.
 */
#include "HeaderColumnsXml.h"

#include <rframework/SkipUnknownElement.h>
#include <rframework/XmlEnvelope.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const char rootName[] = "RovaneHeaders";

// Alignment and size are written as decimal text, which readElementInt parses back when the text
// is read.
void writeHeaderColumn(QXmlStreamWriter &writer, const HeaderColumn &column)
{
    writer.writeStartElement(QStringLiteral("Header"));
    writer.writeTextElement(QStringLiteral("title"), column.title());
    writer.writeTextElement(QStringLiteral("content"), column.content());
    writer.writeTextElement(QStringLiteral("alignment"), QString::number(column.alignment()));
    writer.writeTextElement(QStringLiteral("size"), QString::number(column.size()));
    writer.writeEndElement();
}

void writeHeadersDocument(QXmlStreamWriter &writer, const HeaderColumnList &columns)
{
    writeDocumentStart(writer, QLatin1String(rootName), QLatin1String(XmlDocumentVersion));
    for (const HeaderColumn *column : columns)
        writeHeaderColumn(writer, *column);
    writer.writeEndDocument();
}

HeaderColumn *readHeaderColumn(QXmlStreamReader &reader)
{
    // A child element that is missing leaves these starting values: empty title and content,
    // alignment 1 and size 0. The caller owns the returned column.
    auto *column = new HeaderColumn(QString(), QString(), 1, 0);
    while (nextChildElement(reader)) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("title"))
            column->setTitle(readElementText(reader));
        else if (name == QLatin1String("content"))
            column->setContent(readElementText(reader));
        else if (name == QLatin1String("alignment"))
            column->setAlignment(readElementInt(reader));
        else if (name == QLatin1String("size"))
            column->setSize(readElementInt(reader));
        else
            skipUnknownElement(reader);
    }
    return column;
}

void readHeaders(QXmlStreamReader &reader, HeaderColumnList &columns)
{
    // Only Header children become columns. Any other element is skipped with its whole subtree, so
    // unknown content does not break reading.
    while (nextChildElement(reader)) {
        if (reader.name() == QLatin1String("Header"))
            columns.append(readHeaderColumn(reader));
        else
            skipUnknownElement(reader);
    }
}

void readHeadersDocument(QXmlStreamReader &reader, HeaderColumnList &columns)
{
    // The root name and version are checked against the values used for writing. The translated
    // message is the error given for a document of the wrong structure.
    readDocument(reader, QLatin1String(rootName), QLatin1String(XmlDocumentVersion),
                 QCoreApplication::translate("HeaderManager", "Invalid headers structure file."),
                 [&] { readHeaders(reader, columns); });
}

} // namespace

QString headerColumnsToXml(const HeaderColumnList &columns)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // Auto-formatting indents the XML so the stored text can be read by a person.
    writer.setAutoFormatting(true);
    writeHeadersDocument(writer, columns);
    buffer.close();
    return QString::fromUtf8(bytes);
}

bool headerColumnsFromXml(HeaderColumnList &target, const HeaderColumnList &defaults,
                          const QString &text, QString *errorString)
{
    // Built aside and swapped in at the end, so the target may be the
    // default list itself and a partly read list is never kept.
    HeaderColumnList read;
    if (errorString)
        errorString->clear();
    if (text.isEmpty()) {
        copyHeaderColumns(defaults, read);
    } else {
        // The text is re-encoded to UTF-8 because that is how headerColumnsToXml decoded it.
        QXmlStreamReader reader(text.toUtf8());
        readHeadersDocument(reader, read);
        if (reader.hasError()) {
            if (errorString)
                *errorString = QCoreApplication::translate("HeaderManager", "%1 (line %2, column %3)")
                                   .arg(reader.errorString())
                                   .arg(reader.lineNumber())
                                   .arg(reader.columnNumber());
            copyHeaderColumns(defaults, read);
        }
    }
    // The target's old columns are released before it takes over the list that was just read.
    clearHeaderColumns(target);
    target = read;
    return true;
}

bool storeHeaderColumns(const HeaderColumnList &columns, const QString &group)
{
    // A default-constructed QSettings uses the application's organization and name, so every view
    // shares one settings store, kept apart by group.
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("encodedContent"), headerColumnsToXml(columns));
    settings.endGroup();
    // QSettings replaces its file atomically; a failure only shows here.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
