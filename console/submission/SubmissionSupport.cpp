#include "SubmissionSupport.h"

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>

#include <QApplication>
#include <QCursor>
#include <QRegularExpression>
#include <QVariant>

namespace SubmissionSupport {

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

int propertyTypeOfItem(int itemType)
{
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
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

int leadingInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+"));
    const QRegularExpressionMatch match = integer.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toInt() : 0;
}

} // namespace SubmissionSupport
