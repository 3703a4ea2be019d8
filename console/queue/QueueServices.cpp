/*
 * Opens folders through the desktop services, and runs a user script with its launching view set
 * as the script context only while it runs.
 */
#include "QueueServices.h"
#include "QueueLog.h"

#include <QDesktopServices>
#include <QUrl>

bool openInFileManager(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QueueServices::runScriptFrom(int location, QObject *view, QObject *script) const
{
    if (!launchScript) {
        qCWarning(lcQueue, "queue view: no script launcher to run a user script");
        return;
    }
    if (setScriptContext)
        setScriptContext(location, view);
    launchScript(script, QString());
    // The context is cleared after the launch, so later scripts do not see this view.
    if (setScriptContext)
        setScriptContext(location, nullptr);
}
