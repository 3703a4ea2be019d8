#pragma once

#include <QByteArray>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

// Value encodings shared by the job, chunk, preset and archive documents.
//
// Numbers are plain decimal; floating point is written in the shortest form
// that reads back to the same value (1234567 stays 1234567, 0.1f is 0.1) and
// read back from fixed or exponent notation alike. Texts XML 1.0 cannot
// carry (control characters, a carriage return the parser would fold, bytes
// that are not UTF-8) are written as base64 with encoding="base64" on the
// element, so every document reads back byte for byte.
namespace XmlValueCodec {

QString formatDouble(double value);
QString formatFloat(float value);
QString formatBool(bool value);

// Anything unparsable or out of range reads as 0 (false).
int readInt(const QString &text);
qint64 readInt64(const QString &text);
double readDouble(const QString &text);
float readFloat(const QString &text);
bool readBool(const QString &text);

// Whether a UTF-8 byte string can travel as plain XML character data.
bool isPlainXmlText(const QByteArray &utf8);

// A text element (or XML attribute) holding UTF-8 bytes.
void writeTextElement(QXmlStreamWriter &writer, const QString &name, const QByteArray &utf8);
// On the start tag of an element written by writeTextElement: its bytes;
// consumes the end tag.
QByteArray readTextElement(QXmlStreamReader &reader);

// XML attributes: `name` carries the text; when it needs encoding, the
// attribute `name` + "Encoding" says "base64".
void writeTextAttribute(QXmlStreamWriter &writer, const QString &name, const QByteArray &utf8);
QByteArray readTextAttribute(const QXmlStreamReader &reader, const QString &name);

} // namespace XmlValueCodec
