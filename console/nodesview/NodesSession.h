#pragma once

#include "RemoteControlDefaults.h"

#include <core/DispatcherSession.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class host;
class QMenu;
class QObject;
class QSignalMapper;
class QWidget;

// The nodes view talks to the dispatcher through the console's own session
// interface; tests hand a recording fake.
using NodesSession = DispatcherSession;

// The modal questions and the program launch of the node actions, apart so
// that tests can answer them.
class NodePrompts
{
public:
    virtual ~NodePrompts() = default;
    virtual bool confirm(QWidget *parent, const QString &text);
    virtual bool getText(QWidget *parent, const QString &label, QString &text);
    virtual bool startDetached(const QString &program, const QStringList &arguments);
    virtual void critical(QWidget *parent, const QString &text);
    // Runs a read-only window modally.
    virtual void show(QDialog *dialog);
};

// What the nodes view's menus look up in the rest of the console and what
// its remote-log and service actions reach past the dispatcher through; a
// member left empty answers "nothing" (the action does nothing).
//
// Filled for every nodes view by ConsoleNodes::createHolder
// (console/app/ConsoleNodes.cpp); tst_console's everyServiceEntrySet checks
// a view of a started console has them all.
struct HostViewLinks
{
    // The outcome of a start or stop: whether `status` is a result to keep
    // on the host, and why it failed where it says.
    using ServiceDone = std::function<void(bool kept, int status, const QString &detail)>;

    // Whether the node settings clipboard of a platform (1, 2, 4) holds a
    // record.
    std::function<bool(int platform)> clipboardFilled;
    // The settings presets of a platform, in name order.
    std::function<QStringList(int platform)> presetNames;
    // A template's or job's name; empty when it is not known.
    std::function<QString(int templateId)> templateName;
    std::function<QString(int jobId)> jobName;
    // The id of the job of that name, 0 when none.
    std::function<int(const QByteArray &name)> jobIdOfName;
    // The pools in the console's order, and whether a pool holds a node
    // (pool, instance name, host address).
    std::function<QStringList()> poolNames;
    std::function<bool(const QString &, const QString &, const QString &)> poolHolds;
    // The queue views of the current workspace: id and title, in order.
    std::function<QList<QPair<int, QString>>()> queueViews;
    // Fills the Scripts sub-menu with the user scripts of the hosts view,
    // mapped on the mapper; runs a script with the view as its launcher.
    std::function<void(QMenu *menu, QSignalMapper *mapper)> buildScriptsMenu;
    std::function<void(QObject *script, QObject *view)> launchScript;
    // Runs the supported templates dialog modally: the node's template ids
    // (joined by ","), the window title.
    std::function<void(QWidget *parent, const QString &uids, const QString &title)>
        showSupportedTemplates;
    // Opens the host's remote log browser.
    std::function<void(host *machine)> openLogs;
    // Starts (true) or stops the host's farmhand service behind the progress
    // dialog titled by the text, without waiting for it: `done` is called
    // once at its end, unless `owner` is destroyed first, which cancels the
    // call.
    std::function<void(host *machine, bool start, const QString &text, QObject *owner, ServiceDone done)>
        controlService;
    // Queues a status query of the host's service.
    std::function<void(host *machine)> queueQuery;
    // Keeps a result on the host with that address and redraws its row.
    std::function<void(const QString &address, int status)> updateServiceStatus;
};

// The preferences the node actions read.
struct HostViewPreferences
{
    bool askConfirm = true;
    int doubleClickAction = 0;
    // The progress column: 0 bar only, 1 percentage only, 2 both.
    int jobProgressViewMode = 0;
    QString winExec = QLatin1String(RemoteControlDefaults::WindowsProgram);
    QString winArgs = QLatin1String(RemoteControlDefaults::WindowsArguments);
    QString linuxExec = QLatin1String(RemoteControlDefaults::UnixProgram);
    QString linuxArgs = QLatin1String(RemoteControlDefaults::UnixArguments);
    QString macExec = QLatin1String(RemoteControlDefaults::UnixProgram);
    QString macArgs = QLatin1String(RemoteControlDefaults::UnixArguments);
    // Put in for "%USER%": the remote shell login.
    QString login = QStringLiteral("root");
};
