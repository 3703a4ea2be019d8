// The engine scan: the template engine's scanner finds the render
// applications of this machine, the user confirms each match, and the
// results go into the farmhand's configuration.
#include "ServiceControl.h"

#include "FarmhandLinkCodes.h"
#include "WaitCursor.h"
#include "WardenTexts.h"
#include "scanWindow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <QHFTCPSocket.h>
#include <rframework/CRConfigManager.h>
#include <rtemplate/CRTemplateScanner.h>

using RTemplateEngine::CRTemplateScanner;
using RTemplateEngine::CRTemplateScannerApp;

namespace {
// The scanner calls these on this thread, from inside its start calls.
bool scanProgressCallback(const char *path, void *user)
{
    // user is the scanWindow that runScan registered with the scanner.
    auto *window = static_cast<scanWindow *>(user);
    window->setPath(QString::fromUtf8(path));
    // Processing events here lets the window repaint and register a click on its abort control
    // while the scan blocks this thread.
    QCoreApplication::processEvents();
    // Returning false tells the scanner to stop.
    return !window->aborted;
}

bool scanFoundCallback(CRTemplateScannerApp *app, const char *path, void *user)
{
    auto *window = static_cast<scanWindow *>(user);
    // The user's answer for this match is returned to the scanner unchanged.
    return scanWindow::askAcceptMatch(window, app->getName(), QString::fromUtf8(path));
}
} // namespace

void ServiceControl::scan()
{
    // Yes searches only the known program folders; any other answer searches the whole filesystem.
    const int answer = QMessageBox::question(
        this, WardenTexts::wardenTitle(),
        tr("Do you want to scan in known locations? Choosing NO will tell Rovane to scan your entire filesystem "
           "resulting in longer times to complete!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    runScan(answer == QMessageBox::Yes);
}

void ServiceControl::runScan(bool knownLocations)
{
    // The window is kept in scanDialog until it is deleted after the searches.
    scanDialog = new scanWindow(this);
    CRTemplateScanner *scanner = CRTemplateScanner::GetUniqueClass();
    scanner->registerProgressCallback(scanProgressCallback, scanDialog);
    scanner->registerFoundCallback(scanFoundCallback, scanDialog);
    scanDialog->show();

    // Each search runs even when an earlier one was stopped: its first
    // progress call then stops it.
    bool completed = scanner->startClassScan(true);
    if (knownLocations) {
        const QString programFiles = qEnvironmentVariable("ProgramFiles");
        // An unset ProgramFiles variable skips that search without affecting completed.
        if (!programFiles.isEmpty())
            completed = scanner->startFilesystemScan(true, programFiles) && completed;
        const QString programFiles64 = qEnvironmentVariable("ProgramW6432");
        if (completed && !programFiles64.isEmpty())
            completed = scanner->startFilesystemScan(false, programFiles64) && completed;
    } else {
        completed = scanner->startFilesystemScan(true) && completed;
    }
    // The scanner keeps no pointer to a window that is gone.
    scanner->registerProgressCallback(nullptr, nullptr);
    scanner->registerFoundCallback(nullptr, nullptr);
    delete scanDialog;
    scanDialog = nullptr;
    // A scan that was stopped writes no configuration.
    if (!completed)
        return;

    // The default target is the farmhand's configuration file in the application folder.
    QString target = FarmProgram::farmhand().configPath(applicationFolder);
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Scan complete. Do you want to store the results in the local client configuration file ?"));
    QPushButton *yes = box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::Cancel);
    QPushButton *saveAs = box.addButton(tr("Save as..."), QMessageBox::AcceptRole);
    box.exec();
    // If the user cancels the file dialog, the result is an empty name, which the check below
    // turns into a return.
    if (box.clickedButton() == saveAs)
        target = QFileDialog::getSaveFileName(this, tr("Save configuration..."), applicationFolder,
                                              tr("Config Files (*.conf)"));
    else if (box.clickedButton() != yes)
        return;
    // An empty target, from a cancelled Save as dialog, writes nothing.
    if (target.isEmpty())
        return;

    WaitCursor wait;
    RFramework::CRConfigManager record;
    // The existing file is loaded first, so keys the scan does not set keep their values and the
    // scan's keys overwrite theirs.
    RFramework::LoadConfigFile(record, target);
    scanner->buildConfiguration([&record](const QString &section, const QString &key, const QString &value) {
        RFramework::SetConfigValue(record, section, key, value);
    });
    if (!RFramework::SaveConfigFile(record, target)) {
        // The normal cursor comes back before any message box is shown.
        wait.restore();
        QMessageBox::warning(this, WardenTexts::wardenTitle(), tr("Failed to write file %1").arg(target), QMessageBox::Ok);
        return;
    }
    wait.restore();
    const int restart = QMessageBox::question(this, WardenTexts::wardenTitle(),
                                              tr("Configuration file successfully written! Do you want to send a "
                                                 "soft restart to the local client to let it read the new "
                                                 "configuration ?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (restart != QMessageBox::Yes)
        return;
    // The soft restart request is sent only over a connected link, with payload "0\n"; otherwise
    // the user is told to restart the client by hand.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->send(FarmhandLink::SoftRestart, QByteArrayLiteral("0\n"), 0);
    else
        QMessageBox::warning(this, WardenTexts::wardenTitle(),
                             tr("The local client does not appear to be connected with the Service Control "
                                "applet! You may need to restart it manually or retry later!"),
                             QMessageBox::Ok);
}
