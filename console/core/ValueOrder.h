#pragma once

class QString;
class QVariant;

// The one order of cell values for every sorting proxy of the console:
// - invalid values and empty texts come last, after every other value, and
//   equal each other;
// - numbers (integers of any width, floating point) compare as numbers, a
//   NaN before every other number, and come before the other values;
// - booleans, characters, dates, times and date-times against their own
//   kind in their natural order;
// - everything else as text, case-insensitively in the user's locale, the
//   exact text breaking ties.
bool valueLess(const QVariant &left, const QVariant &right);

// valueLess() of two texts, with their case-folded forms given (a sort
// folds each text once): empty texts last, then case-insensitively in the
// user's locale, the exact text breaking ties.
bool textLess(const QString &left, const QString &leftFolded, const QString &right,
              const QString &rightFolded);
