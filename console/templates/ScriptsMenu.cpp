/*
 * Turns the script store's lists into menu entries and turns a chosen entry back into a run.
 * buildScriptsMenu rebuilds one menu per location and maps each action to its scriptItem on a
 * QSignalMapper, whose mapping leads to onScriptAction and then launchScript. A Console script
 * runs in the local interpreter, and its failures go to the error sink. Other contexts with a
 * non-empty target line are sent to the dispatcher as a RunPython request, after the optional
 * remote-run hook.
 */
#include "ScriptsMenu.h"

#include "PythonRun.h"
#include "ScriptsStore.h"
#include "TemplateRequests.h"
#include "scriptItem.h"

#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QMenu>
#include <QSignalMapper>

namespace {
// The filter is sent as typed, but a line break (an API script can hold
// one) would end the target line and shift the code into another field.
QString singleLine(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}
} // namespace

ScriptsMenu::ScriptsMenu(ScriptsStore &scripts, TemplateRequests &requests,
                         RTemplateEngine::RManager *manager, const ErrorSink &errors, QObject *parent)
    : QObject(parent), m_scripts(scripts), m_requests(requests), m_manager(manager), m_errors(errors)
{
}

void ScriptsMenu::buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location)
{
    if (!menu)
        return;
    // The right is read once per build, so entries keep this enabled state until the next rebuild.
    const bool allowed = m_requests.mayRunPython();

    // The previous build's entries and sub-menus go; clear() alone would
    // leave the sub-menu objects behind on every rebuild.
    const QList<QMenu *> oldMenus = menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    menu->clear();
    qDeleteAll(oldMenus);

    QList<scriptItem *> scripts;
    for (scriptItem *script : m_scripts.userScripts())
        if (script->locationContext() == location)
            scripts << script;
    for (scriptItem *script : m_scripts.apiScripts())
        if (script->locationContext() == location)
            scripts << script;

    QList<QPair<QString, QMenu *>> groups;
    // A linear search over a list keeps groups in order of first appearance; names compare
    // exactly, so "Tools" and "tools" make two sub-menus.
    auto groupMenu = [&](const QString &name) -> QMenu * {
        for (const auto &group : qAsConst(groups))
            if (group.first == name)
                return group.second;
        return nullptr;
    };
    for (scriptItem *script : qAsConst(scripts)) {
        const QString group = script->groupName();
        if (!group.isEmpty() && !groupMenu(group))
            groups.append({group, menu->addMenu(group)});
    }

    auto addEntry = [&](QMenu *target, scriptItem *script) {
        QAction *action = target->addAction(script->actionName());
        action->setEnabled(allowed);
        if (mapper) {
            mapper->setMapping(action, script);
            // The QOverload selects map() without arguments, which looks up the mapping of the
            // triggering action.
            connect(action, &QAction::triggered, mapper, QOverload<>::of(&QSignalMapper::map));
        }
    };
    // Example: scripts A (group G), B (no group) and C (group G) give sub-menu G holding A then C,
    // followed by the plain entry B.
    for (scriptItem *script : qAsConst(scripts))
        if (!script->groupName().isEmpty())
            addEntry(groupMenu(script->groupName()), script);
    for (scriptItem *script : qAsConst(scripts))
        if (script->groupName().isEmpty())
            addEntry(menu, script);
}

QString ScriptsMenu::targetLine(const scriptItem *script) const
{
    switch (script->launchingContext()) {
    case scriptItem::Dispatcher:
        return PythonRun::dispatcherTarget();
    case scriptItem::OnlineInstances: {
        QString names;
        // A comma follows each name, so instances a and b give _instances:a,b, with the trailing
        // comma.
        for (const QString &name : m_requests.instanceNames(true))
            names += name + QLatin1Char(',');
        return PythonRun::instancesTarget(names);
    }
    case scriptItem::Instance:
        return PythonRun::instancesTarget(singleLine(script->launchingContextFilter()));
    case scriptItem::Pool:
        return PythonRun::poolTarget(singleLine(script->launchingContextFilter()));
    default:
        return QString();
    }
}

void ScriptsMenu::launchScript(scriptItem *script, const QString &preScriptPython)
{
    Q_UNUSED(preScriptPython)
    if (!script || !m_requests.mayRunPython())
        return;
    if (script->launchingContext() == scriptItem::Console) {
        QString error;
        // The error sink is optional; without one a failed local run reports nothing.
        if (!PythonRun::runLocal(m_manager, script->content(), &error) && m_errors)
            m_errors(QStringLiteral("_console"), error);
        return;
    }
    const QString target = targetLine(script);
    if (target.isEmpty())
        return;
    if (m_remoteRun)
        m_remoteRun();
    m_requests.sendRequest(MessageCode::RunPython, PythonRun::remotePayload(target, script->content()));
}

void ScriptsMenu::onScriptAction(QObject *object)
{
    launchScript(qobject_cast<scriptItem *>(object));
}
