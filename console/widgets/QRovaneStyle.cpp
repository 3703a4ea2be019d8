#include "QRovaneStyle.h"

#include <QComboBox>
#include <QStyleFactory>
#include <QStyledItemDelegate>

QRovaneStyle::QRovaneStyle()
    : QProxyStyle(baseStyleName())
{
}

void QRovaneStyle::drawControl(ControlElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
}

void QRovaneStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Qt's own pop-up rows are as high as their letters and take no padding
    // from a style sheet; a delegate a program chose stays.
    auto *combo = qobject_cast<QComboBox *>(widget);
    if (combo && qstrcmp(combo->itemDelegate()->metaObject()->className(), "QComboBoxDelegate") == 0)
        combo->setItemDelegate(new QStyledItemDelegate(combo));
}

QString QRovaneStyle::baseStyleName()
{
    const QStringList keys = QStyleFactory::keys();
    for (const QString &key : keys) {
        if (key.compare(QLatin1String("Plastique"), Qt::CaseInsensitive) == 0)
            return key;
    }
    return QStringLiteral("Fusion");
}
