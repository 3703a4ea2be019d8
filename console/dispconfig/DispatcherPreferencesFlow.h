#pragma once

#include <core/EditorSendGate.h>
#include <widgets/PageIconLoader.h>

#include <rservice/SambaServiceManager.h>

#include <QByteArray>
#include <QString>

#include <functional>

class DispatcherSession;
class QWidget;

// What the dispatcher preferences exchange needs of the console besides the
// session: its wait dialog and its way of dropping a link that sent data it
// cannot read.
struct DispatcherPreferencesHost
{
    QWidget *parent = nullptr;
    // Platform code of the dispatcher (1 Windows) and the page icons of
    // the skin's "DispPrefs/" group.
    int dispatcherPlatform = 0;
    PageIconLoader pageIcon;
    // How the drive mappings' share picker reaches Windows machines.
    RService::WindowsLogin windows;
    std::function<void(const QString &text)> showWait;
    std::function<void()> closeWait;
    std::function<void()> dataException;
    // The link the record came from: OK sends nothing once it ended.
    EditorSendGate gate;
};

// The reply with the dispatcher's configuration: shows it in the preferences
// dialog and, after OK, sends the edited record back. Returns when the
// dialog is closed; true when the record was sent.
bool runDispatcherPreferences(DispatcherSession &session, const QByteArray &payload,
                              const DispatcherPreferencesHost &host);
