/*
 * Connects the console to the submission panels that live in its workspace docks. One shared
 * ConsolePrompts instance routes every panel's boxes through ConsoleMessages. A pools source and a
 * carried-forms store are kept as QObject children of the Console and found again by lookup, so
 * every panel of a console shares them. createPanel builds a panel from the console's models,
 * dispatcher session and preference defaults, and wires console and jobs-model signals to it.
 * install and installTemplateTestPanel give the queue views and the template editor callbacks into
 * the same panels. On a workspace switch, keepForms must run while the old docks still exist, and
 * restoreForms after the new ones are built.
 */
#include "ConsoleSubmission.h"

#include "Console.h"
#include "ConsoleMessages.h"

#include <core/DispatcherSession.h>
#include <ExtVariantEditors.h>
#include <ExtVariantFactory.h>
#include <admin/poolsModel.h>
#include <jobs/job.h>
#include <nodes/instancesBaseModel.h>
#include <jobs/jobsBaseModel.h>
#include <layouts/WorkspaceItem.h>
#include <rtemplate/RManager.h>
#include <submission/ConfigPresetsFile.h>
#include <submission/SubmissionPrompts.h>
#include <submission/manageConfigPresets.h>
#include <submission/SubmissionTestPanel.h>
#include <submission/SubmissionView.h>
#include <submission/advparams.h>
#include <submission/SubmissionViewHolder.h>
#include <submission/selecttemplate.h>
#include <templates/templatesModel.h>
#include <widgets/QSkinnedDockWidget.h>

namespace {

// The panels' boxes go through the console's messages, so that scripted
// runs answer them like every other box.
class ConsolePrompts : public SubmissionPrompts
{
public:
    void checkFailed(QWidget *parent, const QString &text) override { ConsoleMessages::critical(parent, text); }
    void fileFailed(QWidget *parent, const QString &text) override { ConsoleMessages::warning(parent, text); }
    void engineError(QWidget *parent, const QString &text) override { ConsoleMessages::critical(parent, text); }
    // Only Yes counts as consent; any other answer, closing the box included, returns false.
    bool ask(QWidget *parent, const QString &text) override
    {
        return ConsoleMessages::question(parent, text) == QMessageBox::Yes;
    }
    // answer is written only when the input is accepted, and may be null. A cancelled input
    // returns false and leaves *answer as it was.
    bool askText(QWidget *parent, const QString &label, const QString &initial, QString *answer) override
    {
        bool ok = false;
        const QString text = ConsoleMessages::getText(parent, label, initial, &ok);
        if (ok && answer)
            *answer = text;
        return ok;
    }
};

// One stateless instance, shared by every panel, test panel and dialog in this file.
ConsolePrompts g_prompts;

// The names the pools chooser offers, read from the console's models each
// time its menu opens.
class ConsolePoolsSource : public QObject, public PoolsChooserSource
{
public:
    explicit ConsolePoolsSource(Console &console) : QObject(&console), m_console(console) {}

    // The sorted pools model is read afresh on every call (column 1 holds the name), so the list
    // follows pool changes without a cache. A missing model gives an empty list.
    QStringList poolNames() const override
    {
        QStringList names;
        if (QAbstractItemModel *pools = m_console.sortedPools())
            for (int row = 0; row < pools->rowCount(); ++row)
                names.append(pools->index(row, 1).data().toString());
        return names;
    }
    QSet<QString> poolMembers(const QString &pool) const override
    {
        return m_console.poolsModelPtr() ? m_console.poolsModelPtr()->getPoolNodeNames(pool) : QSet<QString>();
    }
    // Names come from column 0 of the instances model and are sorted here, case-sensitively.
    QStringList instanceNames() const override
    {
        QStringList names;
        if (QAbstractItemModel *instances = m_console.instancesModel())
            for (int row = 0; row < instances->rowCount(); ++row)
                names.append(instances->index(row, 0).data().toString());
        names.sort();
        return names;
    }

private:
    Console &m_console;
};

// The source is made lazily, once per console. It is looked up among the console's direct children
// by object name and created and named only when absent. Every panel therefore gets the same
// object, and the console owns it.
const PoolsChooserSource *poolsSourceOf(Console &console)
{
    const QString name = QStringLiteral("submissionPoolsSource");
    auto *source = dynamic_cast<ConsolePoolsSource *>(console.findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!source) {
        source = new ConsolePoolsSource(console);
        source->setObjectName(name);
    }
    return source;
}

// Field-by-field value copy: a panel keeps the preferences as they were when it was made, and
// later changes reach only new panels.
SubmissionDefaults defaultsOf(const consolePreferences &preferences)
{
    SubmissionDefaults defaults;
    defaults.defaultEngine = preferences.defaultEngine;
    defaults.defaultPool = preferences.defaultPool;
    defaults.packetSize = preferences.packetSize;
    defaults.priority = preferences.priority;
    defaults.maxNodes = preferences.maxNodes;
    defaults.startFrame = preferences.startFrame;
    defaults.endFrame = preferences.endFrame;
    defaults.byFrame = preferences.byFrame;
    defaults.numberBy = preferences.numberBy;
    defaults.stepBy = preferences.stepBy;
    return defaults;
}

// A queue view with a dock shows its dock's current window title, so a renamed dock shows its new
// name; otherwise the item name is used.
QList<QPair<int, QString>> queueViewsOf(const Console &console)
{
    QList<QPair<int, QString>> views;
    for (const WorkspaceItem *item : console.queueViews()) {
        const QString name = item->dock ? item->dock->windowTitle() : item->name;
        views.append(qMakePair(item->id, name));
    }
    return views;
}


// The forms of the panels of the workspace left, waiting for the panels of
// the next one; a form without a panel there waits for a later switch.
class CarriedForms : public QObject
{
public:
    explicit CarriedForms(Console &console) : QObject(&console) {}

    // Finds the console's first CarriedForms child by type, or creates one owned by the console,
    // so every switch works on the same list.
    static CarriedForms &of(Console &console)
    {
        for (QObject *child : console.children())
            if (auto *forms = dynamic_cast<CarriedForms *>(child))
                return *forms;
        return *new CarriedForms(console);
    }

    // Forms waiting for panels, in the order the next panels take them.
    QList<SubmissionForm> forms;
};

// Follows the order of submissionPanels. Items without a dock, and docks whose content is not a
// submission panel, are skipped.
QList<SubmissionViewHolder *> panelsOf(Console &console)
{
    QList<SubmissionViewHolder *> panels;
    for (WorkspaceItem *item : console.submissionPanels())
        if (item->dock)
            if (auto *panel = qobject_cast<SubmissionViewHolder *>(item->dock->contentWidget()))
                panels << panel;
    return panels;
}

} // namespace

namespace ConsoleSubmission {

void install(Console &console)
{
    console.queueServices().loadIntoSubmission = [](QWidget *panel, job *source) {
        if (auto *holder = qobject_cast<SubmissionViewHolder *>(panel))
            holder->jobLoad(source);
    };
    // Returns -1 when the dialog is cancelled.
    console.queueServices().chooseTemplate = [](int initial, QWidget *parent) {
        selecttemplate dialog(RTemplateEngine::RManager::getUniqueClass(), initial, parent);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedTemplateId() : -1;
    };
}

void installTemplateTestPanel(Console &console)
{
    Console *hub = &console;
    console.setTemplateTestPanelFactory([hub]() -> TemplateTestPanel * {
        // Each call makes a new test panel with the preferences current at that moment; the
        // console is reached through the captured pointer.
        return new SubmissionTestPanel(*hub->dispatcherSession(), g_prompts, defaultsOf(hub->preferences()));
    });
}

QWidget *createPanel(Console &console, int viewId)
{
    auto *holder = new SubmissionViewHolder(viewId, 0, RTemplateEngine::RManager::getUniqueClass(),
                                            console.templatesModelPtr(), console.jobsModel(),
                                            *console.dispatcherSession(), g_prompts, defaultsOf(console.preferences()));
    holder->setPresets(&console.submissionPresets(), console.templatesModelPtr());
    holder->view()->editorFactory()->setPoolsChooserSource(poolsSourceOf(console));
    // Returns false and leaves *commandLine untouched when the manager is invalid or its dialog is
    // not accepted.
    holder->view()->editorFactory()->setCommandLineChooser([](int templateId, QWidget *parent, QString *commandLine) {
        advparamsManager manager(RTemplateEngine::RManager::getUniqueClass(), templateId, Console::userDataFolder(),
                                 g_prompts, parent);
        if (!manager.isValid() || manager.exec() != QDialog::Accepted)
            return false;
        *commandLine = manager.selectedCommandLine();
        return true;
    });
    Console *hub = &console;
    // The list is recomputed on each call, and reloadCombo re-reads it whenever the console's jobs
    // views change.
    holder->upperBar()->setQueueViews([hub] { return queueViewsOf(*hub); });
    QObject::connect(&console, &Console::jobsViewsChanged, holder->upperBar(), &SubmissionViewUpperBar::reloadCombo);
    QObject::connect(&console, &Console::jobSelectChanged, holder, &SubmissionViewHolder::jobSelectionChanged);
    QObject::connect(&console, &Console::jobsDockRenamed, holder, &SubmissionViewHolder::jobsDockRenamed);
    // Without a jobs model the panel gets no job removal or update signals.
    if (console.jobsModel()) {
        QObject::connect(console.jobsModel(), &jobsBaseModel::jobRemoved, holder, &SubmissionViewHolder::jobRemoved);
        QObject::connect(console.jobsModel(), &jobsBaseModel::jobUpdated, holder, &SubmissionViewHolder::jobUpdated);
    }
    return holder;
}

bool manageConfigPresets(Console &console, QWidget *parent)
{
    // The dialog edits copies of the three maps. The console's maps are replaced only after OK,
    // and the result is then whatever saveConfigPresets returns; a cancel returns false and
    // changes nothing.
    ConfigPresetMaps maps{console.windowsConfigPresets(), console.linuxConfigPresets(), console.macConfigPresets()};
    ::manageConfigPresets dialog(maps, g_prompts, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    console.windowsConfigPresets() = maps.windowsPresets;
    console.linuxConfigPresets() = maps.linuxPresets;
    console.macConfigPresets() = maps.macPresets;
    return console.saveConfigPresets(&console);
}

void restorePanelState(QWidget *content, const QMap<QString, QString> &statusMap)
{
    if (auto *holder = qobject_cast<SubmissionViewHolder *>(content)) {
        // The combo is reloaded first, so it lists the workspace's current queue views when the
        // status map is applied.
        holder->upperBar()->reloadCombo();
        holder->restoreStatusMap(statusMap);
    }
}

void keepForms(Console &console)
{
    QList<SubmissionForm> &forms = CarriedForms::of(console).forms;
    QList<SubmissionForm> kept;
    // Example: a waiting list [X] and two open panels with forms A and B become [A, B, X].
    for (SubmissionViewHolder *panel : panelsOf(console))
        kept << panel->form();
    // Forms still waiting from an earlier switch come after these.
    forms = kept + forms;
}

void restoreForms(Console &console)
{
    QList<SubmissionForm> &forms = CarriedForms::of(console).forms;
    // Panels take forms in panel order until the list runs out. Example: with [A, B, X] and two
    // new panels, they get A and B, and X waits for the next switch.
    for (SubmissionViewHolder *panel : panelsOf(console)) {
        if (forms.isEmpty())
            break;
        panel->setForm(forms.takeFirst());
    }
}

void savePanelState(QWidget *content, QMap<QString, QString> *statusMap)
{
    // Content that is not a submission panel leaves statusMap untouched.
    if (auto *holder = qobject_cast<SubmissionViewHolder *>(content))
        holder->saveStatusMap(statusMap);
}

} // namespace ConsoleSubmission
