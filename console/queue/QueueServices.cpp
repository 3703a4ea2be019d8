#include "QueueServices.h"

#include <QDesktopServices>
#include <QUrl>

bool openInFileManager(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QueueServices::runScriptFrom(int location, QObject *view, QObject *script) const
{
    if (setScriptContext)
        setScriptContext(location, view);
    if (launchScript)
        launchScript(script, QString());
    if (setScriptContext)
        setScriptContext(location, nullptr);
}
