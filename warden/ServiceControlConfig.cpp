// The services' configuration files: the fields of both tabs, write-back
// before a start, the editor and the activity logs.
#include "ServiceControl.h"

#include <RovaneRelease.h>

#include "TextEditor.h"
#include "WaitCursor.h"
#include "ui_ServiceControl.h"

#include <QDir>
#include <QFileInfo>
#include <QIntValidator>
#include <QMessageBox>

#include <rframework/CRConfigManager.h>

using RFramework::GetConfigValue;
using RFramework::SetConfigValue;

namespace {
// Section names in both programs' configuration files. fillConfigurationFields reads keys under
// them and writeBackFields writes the same keys, so a renamed key must change in both places.
const QString kNetwork = QStringLiteral("Network");
const QString kDatabase = QStringLiteral("Database");
const QString kLogs = QStringLiteral("Logs");

// One choice of the engine box. The text is translated when it is added; the value is the item's
// data and is what the engine key receives.
struct EngineItem
{
    const char *text;
    const char *value;
};
// The row order is the index the fill picks: 0 for sqlite, 1 for mysql, 2 for sqlserver.
// Reordering these rows without changing that choice selects the wrong engine.
const EngineItem kEngines[] = {{"Embedded Sqlite (local file)", "sqlite"},
                               {"Mysql", "mysql"},
                               {"Microsoft SQL Server (ODBC)", "sqlserver"}};

// Under an editor failure: the file it was for, and how to set an editor.
QString editorFailureDetails(const QString &path)
{
    // Appended after the main message: a blank line, then the file, then the hint on how to set an
    // editor.
    return QStringLiteral("\n\n") + QObject::tr("File: %1").arg(path) + QStringLiteral("\n")
           + TextEditor::setupHint();
}
} // namespace

// Loads the farmhand file, then the dispatcher file, and fills each tab. A key the file lacks
// shows the default given here. The edit signals are connected after the fields are filled, so
// filling alone leaves both tabs unmarked.
void ServiceControl::fillConfigurationFields()
{
    loadFhConfig();
    ui->dispatcherIP->setText(GetConfigValue(*fhConfig, kNetwork, QStringLiteral("dispatcher"), QStringLiteral("127.0.0.1")));
    ui->dispatcherPort->setText(
        GetConfigValue(*fhConfig, kNetwork, QStringLiteral("dispatcher_port"), QStringLiteral("9780")));
    ui->clientManagementPort->setText(
        GetConfigValue(*fhConfig, kNetwork, QStringLiteral("management_port"), QStringLiteral("9785")));
    // The dispatcher port takes the shared validator built in the constructor, which takes 1000 to
    // 65535.
    ui->dispatcherPort->setValidator(portValidator);
    for (QLineEdit *field : {ui->dispatcherIP, ui->dispatcherPort, ui->clientManagementPort})
        connect(field, &QLineEdit::textEdited, this, &ServiceControl::changedFh);

    loadDispatcherConfig();
    ui->managementPort->setText(
        GetConfigValue(*dispatcherConfig, kNetwork, QStringLiteral("control_port"), QStringLiteral("9781")));
    ui->managementPort->setValidator(portValidator);
    ui->fhPort->setText(
        GetConfigValue(*dispatcherConfig, kNetwork, QStringLiteral("farmhand_port"), QStringLiteral("9780")));
    ui->fhPort->setValidator(portValidator);

    // Adding the first item makes it current and emits currentIndexChanged. This happens before
    // that signal is connected below.
    for (const EngineItem &engine : kEngines)
        ui->dbEngine->addItem(tr(engine.text), QString::fromLatin1(engine.value));

    ui->dbAddress->setText(
        GetConfigValue(*dispatcherConfig, kDatabase, QStringLiteral("address"), QStringLiteral("127.0.0.1")));
    ui->dbName->setText(
        GetConfigValue(*dispatcherConfig, kDatabase, QStringLiteral("db_name"), QStringLiteral("rovane.db")));
    ui->dbHistoryName->setText(GetConfigValue(*dispatcherConfig, kDatabase, QStringLiteral("db_historyname"),
                                              QStringLiteral("rovane_history.db")));
    ui->dbUser->setText(GetConfigValue(*dispatcherConfig, kDatabase, QStringLiteral("username"), QString()));
    ui->dbPassword->setText(GetConfigValue(*dispatcherConfig, kDatabase, QStringLiteral("password"), QString()));

    // An engine value not in the table falls to index 0. For example, "oracle" shows as sqlite,
    // and a later write-back of this tab stores "sqlite" in its place.
    const QString engine = GetConfigValue(*dispatcherConfig, kDatabase, QStringLiteral("engine"), QStringLiteral("sqlite"));
    int engineIndex = 0;
    if (engine == QLatin1String("sqlserver"))
        engineIndex = 2;
    else if (engine == QLatin1String("mysql"))
        engineIndex = 1;
    ui->dbEngine->setCurrentIndex(engineIndex);

    for (QLineEdit *field : {ui->managementPort, ui->fhPort, ui->dbName, ui->dbHistoryName, ui->dbUser,
                             ui->dbPassword, ui->dbAddress})
        connect(field, &QLineEdit::textEdited, this, &ServiceControl::changedDispatcher);
    // Connected only after setCurrentIndex, so that choosing the loaded engine does not mark the
    // dispatcher tab edited.
    connect(ui->dbEngine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ServiceControl::changedDispatcher);
}

// Picks the manager by kind and loads that program's file under applicationFolder. The wait cursor
// lasts for the call. The result is returned, but the slots below drop it.
bool ServiceControl::loadConfig(FarmProgram::Kind kind)
{
    WaitCursor wait;
    RFramework::CRConfigManager *config = kind == FarmProgram::Dispatcher ? dispatcherConfig : fhConfig;
    return RFramework::LoadConfigFile(*config, FarmProgram::of(kind).configPath(applicationFolder));
}

// Slot form of loadConfig for the dispatcher; the load result is not looked at.
void ServiceControl::loadDispatcherConfig()
{
    loadConfig(FarmProgram::Dispatcher);
}

void ServiceControl::loadFhConfig()
{
    loadConfig(FarmProgram::Farmhand);
}

// On success it returns true with no message. On failure the user sees the manager's own error
// text under a line naming the program, and false tells the caller to keep the tab marked edited.
bool ServiceControl::saveConfig(FarmProgram::Kind kind)
{
    WaitCursor wait;
    RFramework::CRConfigManager *config = kind == FarmProgram::Dispatcher ? dispatcherConfig : fhConfig;
    if (RFramework::SaveConfigFile(*config, FarmProgram::of(kind).configPath(applicationFolder)))
        return true;
    const QString text = kind == FarmProgram::Dispatcher ? tr("Cannot save the Dispatcher configuration file!")
                                                         : tr("Cannot save the Farmhand configuration file!");
    QMessageBox::critical(this, tr("Application error"), text + QLatin1Char('\n') + config->errorString(),
                          QMessageBox::Ok);
    return false;
}

// Slot form of saveConfig; a failure has already been shown to the user.
void ServiceControl::saveDispatcherConfig()
{
    saveConfig(FarmProgram::Dispatcher);
}

void ServiceControl::saveFhConfig()
{
    saveConfig(FarmProgram::Farmhand);
}

// Set by any user edit of a dispatcher field or engine choice. Only a successful writeBackFields
// clears it.
void ServiceControl::changedDispatcher()
{
    dispatcherDirty = true;
}

// The same for the farmhand tab's three fields.
void ServiceControl::changedFh()
{
    fhDirty = true;
}

// The edited fields go into the file as it is now (keys without a field
// keep what the file holds, edits made in the editor included). The tab
// stays marked edited when the file cannot be written, so the edits are
// written at the next start.
void ServiceControl::writeBackFields(FarmProgram::Kind kind)
{
    // A file that exists but cannot be read is not written over: the save
    // refuses it and says so.
    loadConfig(kind);
    // Taken after the load, so each key set below goes over the file's current contents rather
    // than an older copy.
    RFramework::CRConfigManager &config = kind == FarmProgram::Dispatcher ? *dispatcherConfig : *fhConfig;
    if (kind == FarmProgram::Dispatcher) {
        SetConfigValue(config, kNetwork, QStringLiteral("control_port"), ui->managementPort->text());
        SetConfigValue(config, kNetwork, QStringLiteral("farmhand_port"), ui->fhPort->text());
        SetConfigValue(config, kDatabase, QStringLiteral("address"), ui->dbAddress->text());
        SetConfigValue(config, kDatabase, QStringLiteral("db_name"), ui->dbName->text());
        SetConfigValue(config, kDatabase, QStringLiteral("db_historyname"), ui->dbHistoryName->text());
        SetConfigValue(config, kDatabase, QStringLiteral("username"), ui->dbUser->text());
        SetConfigValue(config, kDatabase, QStringLiteral("password"), ui->dbPassword->text());
        // The engine key takes the item's data, such as "mysql", not the translated text shown.
        SetConfigValue(config, kDatabase, QStringLiteral("engine"), ui->dbEngine->currentData().toString());
    } else {
        SetConfigValue(config, kNetwork, QStringLiteral("dispatcher"), ui->dispatcherIP->text());
        SetConfigValue(config, kNetwork, QStringLiteral("dispatcher_port"), ui->dispatcherPort->text());
        SetConfigValue(config, kNetwork, QStringLiteral("management_port"), ui->clientManagementPort->text());
    }
    // A failed save leaves the flag set.
    if (saveConfig(kind)) {
        if (kind == FarmProgram::Dispatcher)
            dispatcherDirty = false;
        else
            fhDirty = false;
    }
}

// Opens the file in the external editor and returns at once when that works. Neither the file nor
// the fields are read again here. An editor change to a key that has a field is replaced by that
// field's text at the next write-back.
void ServiceControl::editConfig(FarmProgram::Kind kind)
{
    WaitCursor wait;
    const QString path = FarmProgram::of(kind).configPath(applicationFolder);
    if (TextEditor::open(path))
        return;
    const QString text = kind == FarmProgram::Dispatcher
                             ? tr("Cannot launch %1 to edit the Dispatcher configuration file")
                             : tr("Cannot launch %1 to edit the Farmhand configuration file");
    QMessageBox::critical(this, tr("Application error"), text.arg(TextEditor::name()) + editorFailureDetails(path),
                          QMessageBox::Ok);
}

// Slot form of editConfig for the dispatcher file.
void ServiceControl::editDispatcherConfig()
{
    editConfig(FarmProgram::Dispatcher);
}

void ServiceControl::editFHconfig()
{
    editConfig(FarmProgram::Farmhand);
}

// The folder comes from the in-memory configuration as last loaded, not from a fresh read. For
// example, with no activity_logs_folder key, applicationFolder "/opt/r" and a default folder
// "logs", the path is "/opt/r/logs/" followed by the program's log file name, with native
// separators.
void ServiceControl::viewLog(FarmProgram::Kind kind)
{
    WaitCursor wait;
    const FarmProgram &farmProgram = FarmProgram::of(kind);
    const RFramework::CRConfigManager &config = kind == FarmProgram::Dispatcher ? *dispatcherConfig : *fhConfig;
    const QString folder = GetConfigValue(config, kLogs, QStringLiteral("activity_logs_folder"),
                                          applicationFolder + QLatin1Char('/') + farmProgram.defaultLogFolder);
    const QString path = QDir::toNativeSeparators(folder + QLatin1Char('/') + farmProgram.logFileName);
    if (TextEditor::open(path))
        return;
    const QString text = kind == FarmProgram::Dispatcher
                             ? tr("Cannot launch %1 to view the dispatcher current activity log!")
                             : tr("Cannot launch %1 to view the client current activity log!");
    // This box carries the release title; the configuration boxes carry "Application error".
    QMessageBox::critical(this, QStringLiteral(ROVANE_TITLE),
                          text.arg(TextEditor::name()) + editorFailureDetails(path), QMessageBox::Ok);
}

void ServiceControl::viewDispatcherLog()
{
    viewLog(FarmProgram::Dispatcher);
}

// Slot form of viewLog for the farmhand's activity log.
void ServiceControl::viewFhLog()
{
    viewLog(FarmProgram::Farmhand);
}
