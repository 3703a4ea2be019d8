#pragma once

#include <core/HeaderColumn.h>

#include <QString>

// The text form of a column list, as the views keep it under their "headers"
// status key and in the settings: an XML document with the root
// "RovaneHeaders" version "8.0" and one "Header" element per column.

// The headers XML of the columns, auto-formatted.
QString headerColumnsToXml(const HeaderColumnList &columns);

// Empties the target and fills it from the text. An empty text gives a copy
// of the defaults; so does a text that is not a headers document of version
// "8.0" or is not well formed, in which case the reason goes to errorString
// (when given) so that the caller can tell the user. Always returns true.
bool headerColumnsFromXml(HeaderColumnList &target, const HeaderColumnList &defaults,
                          const QString &text, QString *errorString = nullptr);

// Writes the headers XML of the columns into the application's settings under
// the group, key "encodedContent". False when the settings cannot be written.
bool storeHeaderColumns(const HeaderColumnList &columns, const QString &group);
