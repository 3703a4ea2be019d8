// The console's side of the Python callback context and the update check.
#include "Console.h"
#include "link/DispatcherLink.h"

#include "ConsoleContext.h"
#include "ConsoleMenuBar.h"
#include "InstanceModelDirectory.h"
#include "UpdateChecker.h"

#include <nodes/instancesBaseModel.h>
#include <queue/chunksView.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>

#include <memory>

void Console::createPythonContext()
{
    // Slot 0 and the callbacks now; the models, the socket and the menu bar
    // once the set-up has made them.
    pythonContextRecord = new ConsoleContext(this, this);
    // Each hook reaches the console through g_console rather than a captured pointer, and checks
    // it for null, so a call made when there is no console gives false, an empty list or nullptr.
    ConsoleContext::Hooks hooks;
    hooks.hasRight = [](quint64 mask) { return g_console && g_console->hasRight(mask); };
    // The dlog pointers are copied into a CRObject list, which is empty when there is no logs
    // model.
    hooks.allLogs = [] {
        QList<CRObject *> entries;
        if (g_console && g_console->logsModel())
            for (dlog *entry : g_console->logsModel()->logs())
                entries.append(entry);
        return entries;
    };
    hooks.logById = [](int eventId) -> CRObject * {
        return g_console && g_console->logsModel() ? g_console->logsModel()->getLog(eventId) : nullptr;
    };
    hooks.selectedChunks = [](QWidget *window) {
        // Only a chunksView yields chunks; any other window, or a null one, gives an empty list.
        const auto *chunks = qobject_cast<const chunksView *>(window);
        return chunks ? chunks->selectedChunks() : QList<chunk *>();
    };
    hooks.addScript = [](const ConsoleContext::ApiScript &script) {
        if (g_console)
            g_console->addApiScript(script.actionName, script.groupName, script.location,
                                    script.content, script.launchingContext,
                                    script.launchingFilter);
    };
    pythonContextRecord->setHooks(hooks);
    pythonContextRecord->setJobWindows(m_jobWindows);
}

void Console::setUpPythonContext()
{
    // The instance directory is made only when a nodes model exists; setModels then takes whatever
    // instances() returns.
    if (m_instancesModel)
        pythonContextRecord->keepInstanceDirectory(
            std::make_unique<InstanceModelDirectory>(m_instancesModel));
    pythonContextRecord->setModels(m_jobsModel, pythonContextRecord->instances(), m_instancesModel,
                                   m_logsModel);
    // m_link is used without a check, so this must run after the link is made.
    pythonContextRecord->setSocket(m_link->socket());
    pythonContextRecord->setMenuBar(menuBar ? menuBar->menuBar() : nullptr);

    m_updateChecker = new UpdateChecker(this, this);
    connect(m_updateChecker, &UpdateChecker::progress, this, [this](int step, const QString &text) {
        // Step 0 opens the wait dialog with a range of 0 to 4; each later step moves the bar, so
        // step 2 shows it half full, and replaces the text.
        if (step == 0) {
            setWaitRange(0, 4);
            setWaitProgress(0);
            showWaitDialog(text, true);
        } else {
            setWaitProgress(step);
            setWaitText(text);
        }
    });
    connect(m_updateChecker, &UpdateChecker::waitEnded, this, &Console::closeWaitDialog);
}

void Console::installPythonContext()
{
    pythonContextRecord->install();
}

void Console::checkForUpdates(bool interactive)
{
    // An automatic check runs only when the preferences allow it, while a requested check always
    // runs; neither runs before setUpPythonContext has made the checker.
    if (!m_updateChecker || (!interactive && !m_preferences.checkUpdates))
        return;
    m_updateCheckInteractive = interactive;
    m_updateChecker->setHost(UpdateChecker::configuredHost());
    m_updateChecker->check(interactive);
}
