#include "DispatcherPreferencesFlow.h"

#include "DispatcherPreferencesDialog.h"

#include <core/DispatcherSession.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QCoreApplication>
#include <QDialog>

bool runDispatcherPreferences(DispatcherSession &session, const QByteArray &payload,
                              const DispatcherPreferencesHost &host)
{
    // The wait dialog stays up while the pages are built, a turn each.
    DispatcherPreferencesDialog dialog(host.dispatcherPlatform, host.windows, host.pageIcon, host.parent,
                                       DispatcherPreferencesDialog::PageBuilding::OverTurns);
    dialog.buildPagesOverTurns();
    if (!dialog.loadConfiguration(payload)) {
        if (host.dataException)
            host.dataException();
        if (host.closeWait)
            host.closeWait();
        return false;
    }
    if (host.closeWait)
        host.closeWait();
    dialog.setSendGate(host.gate);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The link may have ended while the dialog was open: then nothing can
    // be sent, and no wait dialog may outlive it.
    if (!session.isOnline() || !session.sendRequest(MessageCode::StoreDispatcherConfig, dialog.saveConfiguration()))
        return false;
    if (host.showWait)
        host.showWait(QCoreApplication::translate("DispatcherPreferencesDialog",
                                                  "Streaming data to/from the Dispatcher service..."));
    return true;
}
