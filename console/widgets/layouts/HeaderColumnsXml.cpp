#include "HeaderColumnsXml.h"

#include "SkipUnknownElement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const char rootName[] = "RovaneHeaders";
const char documentVersion[] = "8.0";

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
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE Rovane>"));
    writer.writeStartElement(QLatin1String(rootName));
    writer.writeAttribute(QStringLiteral("version"), QLatin1String(documentVersion));
    for (const HeaderColumn *column : columns)
        writeHeaderColumn(writer, *column);
    writer.writeEndDocument();
}

int readInt(QXmlStreamReader &reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toInt();
}

HeaderColumn *readHeaderColumn(QXmlStreamReader &reader)
{
    auto *column = new HeaderColumn(QString(), QString(), 1, 0);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        const QStringRef name = reader.name();
        if (name == QLatin1String("title"))
            column->setTitle(reader.readElementText(QXmlStreamReader::SkipChildElements));
        else if (name == QLatin1String("content"))
            column->setContent(reader.readElementText(QXmlStreamReader::SkipChildElements));
        else if (name == QLatin1String("alignment"))
            column->setAlignment(readInt(reader));
        else if (name == QLatin1String("size"))
            column->setSize(readInt(reader));
        else
            skipUnknownElement(reader);
    }
    return column;
}

void readHeaders(QXmlStreamReader &reader, HeaderColumnList &columns)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement())
            break;
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Header"))
            columns.append(readHeaderColumn(reader));
        else
            skipUnknownElement(reader);
    }
}

void readHeadersDocument(QXmlStreamReader &reader, HeaderColumnList &columns)
{
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String(rootName)
            && reader.attributes().value(QStringLiteral("version")) == QLatin1String(documentVersion)) {
            readHeaders(reader, columns);
        } else {
            reader.raiseError(
                QCoreApplication::translate("HeaderManager", "Invalid headers structure file."));
        }
    }
}

} // namespace

QString headerColumnsToXml(const HeaderColumnList &columns)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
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
    clearHeaderColumns(target);
    target = read;
    return true;
}

bool storeHeaderColumns(const HeaderColumnList &columns, const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("encodedContent"), headerColumnsToXml(columns));
    settings.endGroup();
    // QSettings replaces its file atomically; a failure only shows here.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
