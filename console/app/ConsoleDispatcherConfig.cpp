// The dispatcher configuration editors: the preferences reply, and the
// mailing lists and repositories editors that the transfers end in.
#include "Console.h"

#include <widgets/PageIconLoader.h>
#include "ConsoleFeeds.h"
#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"

#include <dispconfig/ConfigureMails.h>
#include <dispconfig/ConfigurePaths.h>
#include <dispconfig/DispatcherPreferencesFlow.h>
#include <rclientlib/RServerStatus.h>

#include <QPointer>

namespace ConsoleFeeds {

// Fills a host with the parent, the dispatcher's platform, the page icons and window access, then
// hands it with the payload to runDispatcherPreferences.
void showDispatcherPreferences(Console &console, const QByteArray &payload)
{
    DispatcherPreferencesHost host;
    host.parent = &console;
    host.dispatcherPlatform = console.link()->serverStatus()->getPlatform();
    host.pageIcon = pageIconsOf(console.useResources(), QStringLiteral("DispPrefs/"));
    host.windows = console.windowsAccess();
    // Each callback checks the guard, so one that runs after the console is destroyed does nothing
    // instead of touching a deleted window.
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
    host.gate = console.link()->editorGate();
    runDispatcherPreferences(*console.dispatcherSession(), payload, host);
}

bool runRepositoriesEditor(Console &console)
{
    ConfigurePaths editor(&console, console.link()->editorGate());
    AccountsTopic &accounts = console.link()->accounts();
    editor.setNextRepositoryId(accounts.nextRepositoryId());
    editor.setRepositories(accounts.repositories());
    // The download's wait dialog is closed before the editor blocks in exec, so it does not stay
    // over the editor.
    console.closeWaitDialog();
    if (editor.exec() != QDialog::Accepted)
        return false;
    // Only an accepted editor writes back into the accounts topic; a cancel leaves the downloaded
    // list as it was.
    editor.getRepositories(accounts.repositories());
    return true;
}

// Follows the repositories editor, with no next-id seed: load, close the wait dialog, write back
// only on accept.
bool runMailListsEditor(Console &console)
{
    ConfigureMails editor(&console, console.link()->editorGate());
    AccountsTopic &accounts = console.link()->accounts();
    editor.setMailLists(accounts.mailLists());
    console.closeWaitDialog();
    if (editor.exec() != QDialog::Accepted)
        return false;
    editor.getMailLists(accounts.mailLists());
    return true;
}

} // namespace ConsoleFeeds
