/*
 * Puts cell values into one order. valueLess() sends invalid, null and empty-text values last and
 * places every number ahead of the other kinds, comparing numbers in numberLess(). It compares
 * booleans, characters, dates, times and date-times only against the same type, and turns
 * everything else into text for textLess(). textLess() compares the case-folded texts in the
 * locale and breaks ties by the exact text, so two different texts never compare equal.
 */
#include "ValueOrder.h"

#include <QDateTime>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

bool isEmpty(const QVariant &value)
{
    // Only a QString is checked for empty text; a value of any other type counts as empty only
    // when it is invalid or null.
    if (!value.isValid() || value.isNull())
        return true;
    return value.userType() == QMetaType::QString && value.toString().isEmpty();
}

bool isNumber(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isInteger(int type)
{
    return isNumber(type) && type != QMetaType::Double && type != QMetaType::Float;
}

double orderedDouble(double value)
{
    // Mapping NaN to minus infinity puts it before every other number and keeps the order strict
    // and consistent, since a plain < with NaN is false both ways.
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
}

bool numberLess(const QVariant &left, const QVariant &right)
{
    const int l = left.userType();
    const int r = right.userType();
    // Two integers never go through double, so 64-bit values a double would round, such as 2^53
    // and 2^53+1, stay apart.
    if (isInteger(l) && isInteger(r)) {
        const bool leftUnsigned = l == QMetaType::ULongLong || l == QMetaType::ULong;
        const bool rightUnsigned = r == QMetaType::ULongLong || r == QMetaType::ULong;
        if (!leftUnsigned && !rightUnsigned)
            return left.toLongLong() < right.toLongLong();
        if (leftUnsigned && rightUnsigned)
            return left.toULongLong() < right.toULongLong();
        // With mixed signs, an unsigned left is less only when the signed right is non-negative:
        // ULongLong 5 against LongLong -1 gives false, where an unsigned compare would read -1 as
        // 2^64-1.
        if (leftUnsigned)
            return right.toLongLong() >= 0 && left.toULongLong() < right.toULongLong();
        // A negative signed left lies below any unsigned right; otherwise both are non-negative
        // and compare as unsigned.
        return left.toLongLong() < 0 || left.toULongLong() < right.toULongLong();
    }
    return orderedDouble(left.toDouble()) < orderedDouble(right.toDouble());
}

} // namespace

bool valueLess(const QVariant &left, const QVariant &right)
{
    const bool leftEmpty = isEmpty(left);
    const bool rightEmpty = isEmpty(right);
    // Two empty values are false both ways, so they are equal; an empty value against a non-empty
    // one loses, which sends it last.
    if (leftEmpty || rightEmpty)
        return !leftEmpty;
    const int l = left.userType();
    const int r = right.userType();
    // Numbers before the other values.
    if (isNumber(l) || isNumber(r))
        return isNumber(l) && isNumber(r) ? numberLess(left, right) : isNumber(l);
    // Types that differ, such as a date against a boolean, skip these cases and compare as text.
    if (l == r) {
        switch (l) {
        case QMetaType::Bool:
            return left.toBool() < right.toBool();
        case QMetaType::QChar:
            return left.toChar() < right.toChar();
        case QMetaType::QDate:
            return left.toDate() < right.toDate();
        case QMetaType::QTime:
            return left.toTime() < right.toTime();
        case QMetaType::QDateTime:
            return left.toDateTime() < right.toDateTime();
        default:
            break;
        }
    }
    const QString leftText = left.toString();
    const QString rightText = right.toString();
    return textLess(leftText, leftText.toCaseFolded(), rightText, rightText.toCaseFolded());
}

bool textLess(const QString &left, const QString &leftFolded, const QString &right,
              const QString &rightFolded)
{
    const bool leftEmpty = left.isEmpty();
    const bool rightEmpty = right.isEmpty();
    if (leftEmpty || rightEmpty)
        return !leftEmpty;
    const int folded = QString::localeAwareCompare(leftFolded, rightFolded);
    if (folded != 0)
        return folded < 0;
    return left < right;
}
