// The console's templates and scripting area: the template editor over the
// editor working set, the templates model, the Python console with the
// engine's printed output and the dispatcher's, and the user scripts with
// their file, menus and launching.
#include "ConsoleTemplates.h"

#include "Console.h"
#include "link/DispatcherLink.h"
#include "link/TemplateSyncTopic.h"
#include "ConsoleContext.h"
#include "ConsoleMessages.h"
#include "ConsoleSubmission.h"
#include "ConsoleTemplateRequests.h"

#include <QueueServices.h>
#include <ScriptsMenu.h>
#include <ScriptsStore.h>
#include <pythonConsole.h>
#include <scriptItem.h>
#include <supportedTemplatesDialog.h>
#include <templatesModel.h>
#include <templateseditor.h>

#include <jobs/jobsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalMapper>

namespace {

// Key under which the console's own output is appended in the Python console: what Python run
// inside the console prints, and startup script errors. The launcher's error callback passes its
// own key instead.
const QString ConsoleOutputKey = QStringLiteral("_console");

// Every component that needs the template manager gets it through this call without an argument;
// globalTemplateName calls getUniqueClass(false) instead and handles a null result itself.
RTemplateEngine::RManager *processTemplates()
{
    return RTemplateEngine::RManager::getUniqueClass();
}

// Collects instance names in the order the instances model gives them. With onlineOnly set, only
// nodes whose status is exactly Offline are skipped, so every other status is still listed.
// Returns an empty list while the console has no instances model.
QStringList instanceNamesOf(const Console *console, bool onlineOnly)
{
    QStringList names;
    if (!console->instancesModel())
        return names;
    for (const instance *node : console->instancesModel()->instances()) {
        if (onlineOnly && node->getStatus() == RClientLib::NodeStatus::Offline)
            continue;
        names << QString::fromUtf8(node->getInstanceName());
    }
    return names;
}

} // namespace

// Returns an empty name both when no manager is returned and when the id matches no template, so
// callers cannot tell the two cases apart.
QString globalTemplateName(int id)
{
    const RTemplateEngine::RManager *manager = RTemplateEngine::RManager::getUniqueClass(false);
    RTemplateEngine::RTemplate *templ = manager ? manager->getTemplate(id) : nullptr;
    if (!templ)
        return QString();
    const QString name = templ->getName();
    // The name is copied before Release, which balances the reference that getTemplate handed
    // back, so the returned string does not depend on the template.
    templ->Release();
    return name;
}

// Python submission is gated by the session's SubmitPythonScripts right and nothing else.
bool ConsoleTemplateRequests::mayRunPython() const
{
    return m_session->hasRight(RClientLib::Rights::SubmitPythonScripts);
}

// The requests adapter captures the console pointer, not its model, so each call lists the
// instances the model holds at that moment. The scripts store is bound to scripts.xml in the user
// data folder and is parented to this object.
ConsoleTemplates::ConsoleTemplates(Console *console)
    : QObject(console)
    , m_requests(new ConsoleTemplateRequests(
          console->dispatcherSession(),
          [console](bool onlineOnly) { return instanceNamesOf(console, onlineOnly); }))
    , m_scripts(new ScriptsStore(Console::userDataFile(QStringLiteral("scripts.xml")), this))
{
    // The error callback checks pythonConsolePtr on each call because setUpTemplates creates the
    // Python console only after this constructor has returned.
    m_launcher = new ScriptsMenu(
        *m_scripts, *m_requests, processTemplates(),
        [console](const QString &key, const QString &error) {
            if (console->pythonConsolePtr())
                console->pythonConsolePtr()->appendError(key, error.toUtf8());
        },
        this);
}

ConsoleTemplates::~ConsoleTemplates() = default;

void Console::setUpTemplates()
{
    // The templates area is created first because every later step uses its requests adapter,
    // scripts store or launcher.
    m_templatesArea = new ConsoleTemplates(this);
    ConsoleSubmission::installTemplateTestPanel(*this);
    m_templatesModelPtr = new templatesModel(processTemplates(), this);
    // Menu-bar script actions are mapped to their scriptItem object, which reaches the launcher's
    // onScriptAction. refreshScriptsMenu reuses this mapper each time it rebuilds the menu bar's
    // menu.
    auto *mapper = new QSignalMapper(this);
    connect(mapper, &QSignalMapper::mappedObject, m_templatesArea->launcher(), &ScriptsMenu::onScriptAction);
    m_templatesArea->setMapper(mapper);

    m_pythonConsolePtr = new pythonConsole(m_templatesArea->requests(), processTemplates(),
                                         *m_templatesArea->scripts(), codeEditorSettings(), this);
    // The console stays hidden until showPythonConsole opens it.
    m_pythonConsolePtr->hide();
    // A script sent to the dispatcher from a menu gets its output shown.
    m_templatesArea->launcher()->setRemoteRunHook([this]() { m_pythonConsolePtr->followRemoteRun(); });
    // What Python code run inside the console prints.
    pythonContext()->setPythonOutput([this](const QString &text, bool isError) {
        // Both kinds of output go under the same console key; only the append method differs.
        if (isError)
            m_pythonConsolePtr->appendError(ConsoleOutputKey, text.toUtf8());
        else
            m_pythonConsolePtr->appendOutput(ConsoleOutputKey, text.toUtf8());
    });
    // Any change in the store rebuilds the menu bar's scripts menu.
    connect(m_templatesArea->scripts(), &ScriptsStore::scriptsChanged, this, &Console::refreshScriptsMenu);

    // The views' scripts menus and their launching view in the Python
    // context.
    m_queueServices.buildScriptsMenu = [this](QMenu *menu, QSignalMapper *viewMapper, int location) {
        buildScriptsMenu(menu, viewMapper, location);
    };
    m_queueServices.launchScript = [this](QObject *script, const QString &text) {
        launchScript(qobject_cast<scriptItem *>(script), text);
    };
    m_queueServices.setScriptContext = [this](int location, QObject *view) {
        setLaunchingView(location, view);
    };
}

// Returns a function rather than a snapshot. The lambda keeps a pointer to m_preferences and reads
// the three code settings each time it runs, so an editor built with it sees preferences changed
// later. The pointer is valid only while this Console exists.
std::function<CodeEditorSettings()> Console::codeEditorSettings() const
{
    const consolePreferences *prefs = &m_preferences;
    return [prefs] {
        CodeEditorSettings settings;
        settings.autoIndent = prefs->codeAutoIndent;
        settings.indentationMode = prefs->codeIndentationMode;
        settings.indentationSpaces = prefs->codeIndentationSpaces;
        return settings;
    };
}

bool Console::loadScripts()
{
    ScriptsStore *scripts = m_templatesArea->scripts();
    // A missing scripts.xml returns false before anything is rebuilt, so the menus keep whatever
    // they held.
    if (!QFile::exists(scripts->filePath()))
        return false;
    // A damaged file keeps what was read before the error; nothing is said.
    const bool read = scripts->load();
    // A non-empty refusal text means the file was refused; it is reported, and the backup path
    // tells the user where the file will be kept.
    if (!scripts->refusal().isEmpty())
        ConsoleMessages::critical(
            this, tr("The scripts of %1 were not loaded: %2.\nThe console runs them, so no one but you "
                     "(or root) may be able to change them, the folders that hold them or a link on "
                     "their way: take the write permission away from the group and others (chmod go-w). "
                     "The file is kept as %3 when the scripts are next saved.")
                      .arg(QDir::toNativeSeparators(scripts->filePath()), scripts->refusal(),
                           QDir::toNativeSeparators(scripts->backupPath())));
    // Both views are rebuilt from whatever the store holds, whether the read succeeded, was
    // refused or stopped partway.
    refreshScriptsMenu();
    m_pythonConsolePtr->refreshScripts(nullptr);
    return read;
}

// Always returns true: a failed save only shows a warning with the store's error text, so callers
// cannot tell a failure from a success.
bool Console::saveScripts()
{
    ScriptsStore *scripts = m_templatesArea->scripts();
    QString error;
    if (!scripts->save(&error))
        ConsoleMessages::warning(this, tr("Scripts won't be saved:\nCannot write file %1:\n%2.")
                                           .arg(scripts->filePath(), error));
    return true;
}

void Console::buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location)
{
    m_templatesArea->launcher()->buildScriptsMenu(menu, mapper, location);
}

void Console::refreshScriptsMenu()
{
    // The menu-bar menu is always built for the MenuBar location with the area's shared mapper.
    buildScriptsMenu(menuScripts, m_templatesArea->mapper(), scriptItem::MenuBar);
}

void Console::launchScript(scriptItem *script, const QString &context)
{
    m_templatesArea->launcher()->launchScript(script, context);
}

// The launching view is set only for the duration of this launch and reset to null afterwards, so
// a later launch does not see a stale view. An object that is not a scriptItem reaches
// launchScript as null.
void Console::launchScriptFrom(int location, QObject *script, QObject *view)
{
    setLaunchingView(location, view);
    launchScript(qobject_cast<scriptItem *>(script), QString());
    setLaunchingView(location, nullptr);
}

// Each location has its own context setter. A view of the wrong type is passed as null by
// qobject_cast, and a location outside the four handled ones is ignored.
void Console::setLaunchingView(int location, QObject *view)
{
    ConsoleContext *context = pythonContext();
    switch (location) {
    case scriptItem::JobView:
        context->setLaunchingJobView(qobject_cast<QWidget *>(view));
        break;
    case scriptItem::HostView:
        context->setLaunchingHostView(qobject_cast<QAbstractItemView *>(view));
        break;
    case scriptItem::LogView:
        context->setLaunchingLogView(qobject_cast<QWidget *>(view));
        break;
    case scriptItem::ChunkView:
        context->setLaunchingChunksView(qobject_cast<QWidget *>(view));
        break;
    default:
        break;
    }
}

void Console::addApiScript(const QString &name, const QString &group, int location,
                           const QString &content, int launchingContext, const QString &filter)
{
    // The menu bar is rebuilt at once so the new API script appears without a reload.
    m_templatesArea->scripts()->addApiScript(name, group, location, content, launchingContext, filter);
    refreshScriptsMenu();
}

void Console::showPythonConsole()
{
    // Switches the dispatcher's output on and refills the contexts first.
    m_pythonConsolePtr->showWindow();
}

void Console::reportStartupScriptError(const QString &error)
{
    // Startup script errors share the console key with errors from code run inside the console.
    m_pythonConsolePtr->appendError(ConsoleOutputKey, error.toUtf8());
}

bool Console::runTemplatesEditor()
{
    // Without a factory the editor gets a null panel, which the header describes as the plain test
    // dialog.
    TemplateTestPanel *panel =
        m_templatesArea->testPanelFactory ? m_templatesArea->testPanelFactory() : nullptr;
    // The editor works on the link's staging templates. The in-use callback asks the jobs model
    // each time it runs and yields an empty set while there is no jobs model. Returns true only
    // when the dialog is accepted.
    templateseditor editor(
        m_link->templates().stagingTemplates(), processTemplates(),
        [this] { return m_jobsModel ? m_jobsModel->templatesInUse() : QSet<int>(); },
        codeEditorSettings(), this, panel, m_link->editorGate());
    return editor.exec() == QDialog::Accepted;
}

void Console::setTemplateTestPanelFactory(const std::function<TemplateTestPanel *()> &factory)
{
    m_templatesArea->testPanelFactory = factory;
}

void Console::showSupportedTemplates(QWidget *parent, const QString &uids, const QString &title)
{
    // The two icons are loaded on each call and passed to a modal dialog that lists templates from
    // the console's templates model against the uids string, which is passed through as given.
    QIcon yes;
    QIcon no;
    loadIcon(yes, QStringLiteral("Templates/"), QStringLiteral("templates/yes"));
    loadIcon(no, QStringLiteral("Templates/"), QStringLiteral("templates/no"));
    supportedTemplatesDialog dialog(m_templatesModelPtr, yes, no, parent);
    dialog.setSupportedTemplates(uids);
    dialog.setWindowTitle(title);
    dialog.exec();
}
