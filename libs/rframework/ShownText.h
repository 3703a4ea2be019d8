#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace RFramework {

// A text as a line of a widget shows it: its start, at most
// MostShownChars characters, and an ellipsis for the rest. Measuring or
// laying out a text costs in proportion to its whole length, though one
// line shows a few hundred characters at most: a job's name of a megabyte
// held the window for seconds at each paint of its row or its tool tip.
// What is edited, compared or sent keeps the whole text.
constexpr int MostShownChars = 1024;

QString shownText(const QString &text);
// The same of UTF-8 bytes, of which only the start is decoded.
QString shownText(const QByteArray &utf8);
// A text value as shown; any other value as it is.
QVariant shownValue(const QVariant &value);

} // namespace RFramework
