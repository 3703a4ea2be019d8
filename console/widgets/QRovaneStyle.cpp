#include "QRovaneStyle.h"

#include <QStyleFactory>

QRovaneStyle::QRovaneStyle()
    : QProxyStyle(baseStyleName())
{
}

void QRovaneStyle::drawControl(ControlElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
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
