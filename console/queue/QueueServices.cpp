#include "QueueServices.h"

#include <QDesktopServices>
#include <QUrl>

bool openInFileManager(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
