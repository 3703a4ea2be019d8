#pragma once

#include <QString>

#include <functional>

class QXmlStreamReader;
class QXmlStreamWriter;

// The frame every console XML file shares: a document whose root element
// carries a version attribute, and the loop that walks an element's children.

// The version attribute of every console XML file's root element.
constexpr char XmlDocumentVersion[] = "8.0";

// Starts the document, its doctype and the root element with its version.
void writeDocumentStart(QXmlStreamWriter &writer, const QString &rootName,
                        const QString &version);

// Reads the document: each root element of that name and version is handed
// to `readRoot`; any other start element found at that level raises
// `invalidText` as the reader's error.
void readDocument(QXmlStreamReader &reader, const QString &rootName, const QString &version,
                  const QString &invalidText, const std::function<void()> &readRoot);

// Advances to the next child of the current element: true on its start tag,
// false on the parent's end tag or at the end of input.
bool nextChildElement(QXmlStreamReader &reader);

// The current element's text (child elements skipped), and that text as a number.
QString readElementText(QXmlStreamReader &reader);
int readElementInt(QXmlStreamReader &reader);
