/*
 * Implements the shared submission helpers: a scoped wait cursor, the map from a template item's
 * type to the property type that edits it, the settings key for a file picker's folder, and
 * lenient parsers that read a number at the start of a text or clamp a job's number text into the
 * int range.
 */
#include "SubmissionSupport.h"
#include "SubmissionLog.h"

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>

#include <QApplication>
#include <QCursor>
#include <QRegularExpression>
#include <QVariant>

#include <climits>
#include <cmath>

namespace SubmissionSupport {

BusyCursor::BusyCursor()
{
    // Pushes onto Qt's override-cursor stack; the destructor's restore pops one entry, so nested
    // BusyCursor scopes unwind in order.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

int propertyTypeOfItem(int itemType)
{
    // Types 1 and 6 share the file-path editor; any type not listed, 0 included, gives -1.
    switch (itemType) {
    case 1:
    case 6:
        return ExtVariantManager::filePathTypeId();
    case 2:
        return QVariant::Double;
    case 3:
        return QVariant::String;
    case 4:
        return QVariant::Int;
    case 5:
        return QtVariantPropertyManager::enumTypeId();
    case 7:
        return ExtVariantManager::multiChoiceTypeId();
    case 8:
        return QVariant::Bool;
    case 9:
        return ExtVariantManager::yesNoTypeId();
    default:
        return -1;
    }
}

QString filePickerPathKey(int templateId, const QString &itemName)
{
    return QStringLiteral("cmdBuilderFileSelectorsDirectoryCache/%1/%2").arg(templateId).arg(itemName);
}

double leadingNumber(const QString &text)
{
    // Anchored at the start: optional spaces, a sign, digits with an optional fraction or a bare
    // fraction, then an optional exponent, so "  -2.5e3px" gives -2500.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

int leadingInteger(const QString &text)
{
    // " +7x" gives 7 and "12.9" gives 12.
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+"));
    const QRegularExpressionMatch match = integer.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toInt() : 0;
}

int integerPart(const QString &text, const QString &attribute)
{
    // A text that is no number reads as 0.0 and returns 0 through the last branch, without a
    // warning.
    const double value = text.toDouble();
    // Turned into an int as it is, a NaN or a number past the range would
    // be undefined.
    int part = 0;
    if (std::isnan(value))
        part = 0;
    else if (value >= 2147483648.0)
        part = INT_MAX;
    else if (value <= -2147483649.0)
        part = INT_MIN;
    else
        return int(value);
    qCWarning(lcSubmission).noquote() << "the job's" << attribute << "holds" << text
                                      << "which no integer field can hold; shown as" << part;
    return part;
}

} // namespace SubmissionSupport
