// The dispatcher configuration editors: the preferences reply, and the
// mailing lists and repositories editors that the transfers end in.
#include "Console.h"
#include "ConsoleFeeds.h"

#include <dispconfig/ConfigureMails.h>
#include <dispconfig/ConfigurePaths.h>
#include <dispconfig/DispatcherPreferencesFlow.h>
#include <rclientlib/RServerStatus.h>

#include <QPointer>

namespace ConsoleFeeds {

void showDispatcherPreferences(Console &console, const QByteArray &payload)
{
    DispatcherPreferencesHost host;
    host.parent = &console;
    host.dispatcherPlatform = console.serverStatus ? console.serverStatus->getPlatform() : 0;
    host.pageIcon = [&console](const QString &name) {
        QIcon icon;
        console.loadIcon(icon, QStringLiteral("DispPrefs/"), name, QSize(48, 48));
        return icon;
    };
    QPointer<Console> guard(&console);
    host.showWait = [guard](const QString &text) {
        if (guard)
            guard->showWaitDialog(text, false);
    };
    host.closeWait = [guard] {
        if (guard)
            guard->closeWaitDialog();
    };
    host.dataException = [guard] {
        if (guard)
            guard->socketDataException();
    };
    runDispatcherPreferences(*console.dispatcherSession(), payload, host);
}

bool runRepositoriesEditor(Console &console)
{
    ConfigurePaths editor(&console);
    editor.setNextRepositoryId(console.nextRepositoryId);
    editor.setRepositories(console.repositories);
    console.closeWaitDialog();
    if (editor.exec() != QDialog::Accepted)
        return false;
    editor.getRepositories(console.repositories);
    return true;
}

bool runMailListsEditor(Console &console)
{
    ConfigureMails editor(&console);
    editor.setMailLists(console.mailLists);
    console.closeWaitDialog();
    if (editor.exec() != QDialog::Accepted)
        return false;
    editor.getMailLists(console.mailLists);
    return true;
}

} // namespace ConsoleFeeds
