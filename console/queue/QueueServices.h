#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QObject;
class QSignalMapper;
class QWidget;
class job;

// Opens a folder in the desktop's file manager; false when that failed.
bool openInFileManager(const QString &folder);

// What the queue views use of subsystems that install themselves: the
// template, owner and pool choosers, the submission panel, the nodes view,
// the user scripts and the remote log browser of a node. The views reach
// them through their QueueContext; each owner sets its entry when it starts,
// and an action whose entry is not set does nothing (views under test run
// without most of them).
//
// Filled by the console at set-up (console/app), one file per owner:
// templates, poolNames in ConsoleQueueServices.cpp; chooseOwner, choosePools
// in ConsoleAdmin.cpp; chooseTemplate, loadIntoSubmission in
// ConsoleSubmission.cpp; selectJobInstances in ConsoleNodes.cpp;
// buildScriptsMenu, launchScript, setScriptContext in ConsoleTemplates.cpp;
// openChunkLog in ConsoleRemote.cpp. tst_console's everyServiceEntrySet
// checks a started console has them all.
struct QueueServices
{
    // The "Select engine" dialog: (initial template id, parent) -> the chosen
    // id, or a negative number when nothing was chosen.
    std::function<int(int, QWidget *)> chooseTemplate;
    // The owner chooser: (current owner, chosen out) -> accepted.
    std::function<bool(const QString &, QString &)> chooseOwner;
    // The pools chooser: (current pools text, parent, chosen out) -> accepted.
    std::function<bool(const QString &, QWidget *, QString &)> choosePools;
    // Loads a job into the submission panel hosted by the widget.
    std::function<void(QWidget *, job *)> loadIntoSubmission;
    // In the instances view hosted by the widget: clears the selection and
    // selects the instances working on the job id.
    std::function<void(QWidget *, int)> selectJobInstances;
    // Fills a menu with the user scripts of a location (0 jobs view, 3
    // chunks view) mapped on the mapper.
    std::function<void(QMenu *, QSignalMapper *, int)> buildScriptsMenu;
    // Runs a user script with an argument text.
    std::function<void(QObject *, const QString &)> launchScript;
    // The launching view of the script context: (location, view or null).
    std::function<void(int, QObject *)> setScriptContext;
    // The job templates as (id, name).
    std::function<QList<QPair<int, QString>>()> templates;
    // The names of the top-level pools of the pools model.
    std::function<QStringList()> poolNames;
    // Opens a chunk's log through the remote log browser of the host of the
    // named instance: (instance name, log file name, external viewer) ->
    // false when that instance or its host is unknown.
    std::function<bool(const QString &, const QString &, bool)> openChunkLog;
    // Opens a folder in the desktop's file manager; false when that failed.
    // Set by default; tests replace it.
    std::function<bool(const QString &)> openFolder = openInFileManager;

    // Runs a user script chosen in a view of the location (0 jobs view, 3
    // chunks view): the view is the script context's launching view while
    // the script runs.
    void runScriptFrom(int location, QObject *view, QObject *script) const;
};
