#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QSignalMapper;
class ScriptsStore;
class TemplateRequests;
class scriptItem;

namespace RTemplateEngine {
class RManager;
}

// Fills the scripts menus (the menu bar's and each view's context menu)
// from the user and API scripts, and launches a chosen script in its
// launching context.
class ScriptsMenu : public QObject
{
    Q_OBJECT
public:
    // Where the error text of a failed local run goes (the Python console's
    // appendError under "_console").
    using ErrorSink = std::function<void(const QString &key, const QString &error)>;

    ScriptsMenu(ScriptsStore &scripts, TemplateRequests &requests, RTemplateEngine::RManager *manager,
                const ErrorSink &errors, QObject *parent = nullptr);

    // Empties the menu and fills it with the scripts of the location (0 jobs
    // view, 1 hosts view, 2 logs view, 3 chunks view, 4 menu bar): the
    // groups as sub-menus in order of first appearance, then the ungrouped
    // entries; user scripts before API scripts. Entries map to their script
    // on the mapper and are enabled only with the Python right.
    void buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location);

    // Called before a script is sent to the dispatcher, so that its output
    // can be asked for and shown.
    void setRemoteRunHook(std::function<void()> hook) { m_remoteRun = std::move(hook); }

    // The target line of a script sent to the dispatcher; empty for a
    // script that runs in the console or nowhere.
    QString targetLine(const scriptItem *script) const;

public slots:
    // Runs the script in its launching context; nothing without the Python
    // right. The second argument is not used.
    void launchScript(scriptItem *script, const QString &preScriptPython = QString());
    // A mapper's target: launches the script the object is.
    void onScriptAction(QObject *object);

private:
    ScriptsStore &m_scripts;
    TemplateRequests &m_requests;
    RTemplateEngine::RManager *m_manager;
    ErrorSink m_errors;
    std::function<void()> m_remoteRun;
};
