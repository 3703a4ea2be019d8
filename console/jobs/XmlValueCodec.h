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

// The same encodings on bytes, for the queue cache's own writer and reader:
// markup laid out as the stream writer lays it out, values read as the
// functions above read them.
bool isPlainXmlBytes(const QByteArray &utf8);
// Escapes as the stream writer does: <, >, & and " always; in an
// attribute also tab and line feed.
void appendEscaped(QByteArray &out, const char *utf8, int size, bool attribute);
// <name>text</name>, base64 with encoding="base64" where needed.
void appendTextElement(QByteArray &out, const char *name, const QByteArray &utf8);
// <name>text</name> for text that needs no escaping (numbers).
void appendPlainElement(QByteArray &out, const char *name, const char *text, int size);
void appendIntElement(QByteArray &out, const char *name, qint64 value);
void appendDoubleElement(QByteArray &out, const char *name, double value);
void appendFloatElement(QByteArray &out, const char *name, float value);
// ` name="text"` (leading space), base64 with ` nameEncoding="base64"`.
void appendTextAttribute(QByteArray &out, const char *name, const QByteArray &utf8);

// Element texts as decoded bytes (UTF-8).
int readIntBytes(const QByteArray &text);
qint64 readInt64Bytes(const QByteArray &text);
double readDoubleBytes(const QByteArray &text);
float readFloatBytes(const QByteArray &text);
// A text element's bytes: a copy, or the base64 decoded (trimmed as
// readTextElement trims it).
QByteArray readTextBytes(const QByteArray &text, bool base64);
// An attribute's bytes: a copy, or the base64 decoded.
QByteArray readAttributeBytes(const QByteArray &text, bool base64);

} // namespace XmlValueCodec
