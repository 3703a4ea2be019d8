#include "XmlValueCodec.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>

namespace XmlValueCodec {

namespace {

const QString kEncoding = QStringLiteral("encoding");
const QString kBase64 = QStringLiteral("base64");

template <class T>
QString formatShortest(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

bool isXmlChar(uint code)
{
    // \r is legal XML but a parser folds it into \n, so it is encoded too.
    return code == 0x9 || code == 0xA || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

QString formatDouble(double value)
{
    return formatShortest(value);
}

QString formatFloat(float value)
{
    return formatShortest(value);
}

QString formatBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

qint64 readInt64(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double readDouble(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

float readFloat(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

bool readBool(const QString &text)
{
    return readInt(text) != 0;
}

bool isPlainXmlText(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    if (text.toUtf8() != utf8)
        return false;
    const QVector<uint> codes = text.toUcs4();
    for (uint code : codes) {
        if (!isXmlChar(code))
            return false;
    }
    return true;
}

void writeTextElement(QXmlStreamWriter &writer, const QString &name, const QByteArray &utf8)
{
    if (isPlainXmlText(utf8)) {
        writer.writeTextElement(name, QString::fromUtf8(utf8));
        return;
    }
    writer.writeStartElement(name);
    writer.writeAttribute(kEncoding, kBase64);
    writer.writeCharacters(QString::fromLatin1(utf8.toBase64()));
    writer.writeEndElement();
}

QByteArray readTextElement(QXmlStreamReader &reader)
{
    const bool base64 = reader.attributes().value(kEncoding) == kBase64;
    const QString text = reader.readElementText();
    if (base64)
        return QByteArray::fromBase64(text.trimmed().toLatin1());
    return text.toUtf8();
}

void writeTextAttribute(QXmlStreamWriter &writer, const QString &name, const QByteArray &utf8)
{
    if (isPlainXmlText(utf8)) {
        writer.writeAttribute(name, QString::fromUtf8(utf8));
        return;
    }
    writer.writeAttribute(name, QString::fromLatin1(utf8.toBase64()));
    writer.writeAttribute(name + QStringLiteral("Encoding"), kBase64);
}

QByteArray readTextAttribute(const QXmlStreamReader &reader, const QString &name)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString text = attributes.value(name).toString();
    if (attributes.value(name + QStringLiteral("Encoding")) == kBase64)
        return QByteArray::fromBase64(text.toLatin1());
    return text.toUtf8();
}

} // namespace XmlValueCodec
