#include "QueueServices.h"

#include <QDesktopServices>
#include <QUrl>

std::function<int(int, QWidget *)> QueueServices::chooseTemplate;
std::function<bool(const QString &, QString &)> QueueServices::chooseOwner;
std::function<bool(const QString &, QWidget *, QString &)> QueueServices::choosePools;
std::function<void(QWidget *, job *)> QueueServices::loadIntoSubmission;
std::function<void(QWidget *, int)> QueueServices::selectJobInstances;
std::function<void(QMenu *, QSignalMapper *, int)> QueueServices::buildScriptsMenu;
std::function<void(QObject *, const QString &)> QueueServices::launchScript;
std::function<void(int, QObject *)> QueueServices::setScriptContext;
std::function<QList<QPair<int, QString>>()> QueueServices::templates;
std::function<QStringList()> QueueServices::poolNames;
std::function<bool(const QString &, const QString &, bool)> QueueServices::openChunkLog;
std::function<bool(const QString &)> QueueServices::openFolder = [](const QString &folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};
