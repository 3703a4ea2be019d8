/*
 * Builds one icon from the skin's pictures of a name at each listed size, adding only the sizes
 * the picture loader finds.
 */
#include "ReportIcons.h"

#include <WidgetsEnvironment.h>

#include <QPixmap>

QIcon loadReportIcon(const QString &group, const QString &name)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 128, 256}) {
        const QPixmap picture =
            WidgetsEnvironment::loadPixmap(group, QStringLiteral("%1_%2.png").arg(name).arg(size));
        if (!picture.isNull())
            icon.addPixmap(picture);
    }
    return icon;
}
