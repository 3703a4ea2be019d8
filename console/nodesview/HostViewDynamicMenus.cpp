// The nodes view's sub-menus whose entries follow the selection: exclusion
// lists, queue views and settings presets, and their slots.
#include "HostView.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QSignalMapper>

#include <algorithm>

namespace Rights = RClientLib::Rights;

namespace {

// The ids of an exclusion text ("12,40,"); what is not a number is left out.
QSet<int> exclusionIds(const QByteArray &text)
{
    // Splits on commas and trims each part. Empty parts, such as the one after a trailing comma,
    // fail toInt and are skipped, and repeated ids merge. For example, "12,40," gives {12, 40}.
    QSet<int> ids;
    for (const QByteArray &part : text.split(',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

QList<int> sortedIds(const QSet<int> &ids)
{
    // A QSet has no order, so sorting makes the menu entries appear in ascending id order.
    QList<int> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Empties a menu and forgets the mappings of its entries.
void clearDynamicMenu(QMenu *menu, const QList<QSignalMapper *> &mappers)
{
    // Recurses first so entries of sub-menus also lose their mappings. Sub-menus are collected
    // before clear() and deleted after it, because clear() removes only the actions.
    QList<QMenu *> subMenus;
    for (QAction *entry : menu->actions()) {
        if (QMenu *sub = entry->menu()) {
            clearDynamicMenu(sub, mappers);
            subMenus << sub;
        }
        // Removes each entry's mapping from every mapper passed in, so no mapper keeps a pointer
        // to an action that clear() deletes.
        for (QSignalMapper *mapper : mappers)
            mapper->removeMappings(entry);
    }
    // The menu deletes the entries it owns; sub-menus are its children.
    menu->clear();
    qDeleteAll(subMenus);
}

int presetPlatformIndex(int platform)
{
    // Maps platform code 1 to 0, 2 to 1 and any other code to 2. The result indexes
    // m_presetMappers, in the same order as the Windows (1), Linux (2) and Mac (4) preset slots.
    return platform == 1 ? 0 : platform == 2 ? 1 : 2;
}

} // namespace

QAction *HostView::mappedEntry(QMenu *menu, const QString &text, QSignalMapper *mapper,
                               const QVariant &data, bool byName)
{
    QAction *entry = menu->addAction(text);
    entry->setData(data);
    connect(entry, &QAction::triggered, mapper, QOverload<>::of(&QSignalMapper::map));
    // When byName is set, the mapping is the data's text, for slots that take a name; otherwise it
    // is the action itself, whose data the QObject slot reads back.
    if (byName)
        mapper->setMapping(entry, data.toString());
    else
        mapper->setMapping(entry, entry);
    return entry;
}

// Scans the rows once to gather the selected platforms, whether any instance is busy, and the
// excluded template and job ids. It then empties all seven dynamic menus and fills them again.
void HostView::fillDynamicMenus(const QModelIndexList &rows)
{
    bool onWindows = false, onLinux = false, onMac = false, busy = false;
    QSet<int> excludedTemplates, excludedJobs;
    for (const QModelIndex &source : rows) {
        QList<const instance *> considered;
        // A row for which hostAt returns non-null is a host row; all of its instances count toward
        // the platforms.
        const bool hostRow = hostsBaseModel::hostAt(source) != nullptr;
        if (const host *machine = hostsBaseModel::hostAt(source))
            for (const instance *node : machine->instances())
                considered << node;
        else if (const instance *node = instancesBaseModel::instanceAt(source))
            considered << node;
        for (const instance *node : considered) {
            const int platform = node->getHostPlatform();
            onWindows |= platform == RClientLib::Platform::Windows;
            onLinux |= platform == RClientLib::Platform::Linux;
            onMac |= platform == RClientLib::Platform::MacOSX;
            // Host rows add platforms only; busy state and exclusions come from instance rows
            // alone.
            if (hostRow)
                continue;
            const int status = node->getStatus();
            busy |= RClientLib::NodeStatus::isBusy(status);
            excludedTemplates |= exclusionIds(node->getTemplatesExclusion());
            excludedJobs |= exclusionIds(node->getJobsExclusion());
        }
    }
    const bool mayExclude = m_session->hasRight(Rights::ManageNodeExclusions);

    // Every refill starts from empty menus, so entries from an earlier selection never remain.
    clearDynamicMenu(m_purgeTemplatesMenu, {m_templatesPurgeMapper});
    clearDynamicMenu(m_purgeJobsMenu, {m_jobsPurgeMapper});
    clearDynamicMenu(m_selectExcludedMenu, {m_excludedJobMapper});
    clearDynamicMenu(m_currentJobMenu, {m_currentJobMapper});
    clearDynamicMenu(m_presetsMenu, {m_presetMappers[0], m_presetMappers[1], m_presetMappers[2]});
    clearDynamicMenu(m_addPoolMenu, {m_poolAddMapper});
    clearDynamicMenu(m_removePoolMenu, {m_poolRemoveMapper});

    // One instance row: each pool goes where the instance is not; else both.
    const instance *single = rows.size() == 1 && !hostsBaseModel::hostAt(rows.first())
                                 ? instancesBaseModel::instanceAt(rows.first())
                                 : nullptr;
    const QStringList pools = m_links.poolNames ? m_links.poolNames() : QStringList();
    for (const QString &pool : pools) {
        // Without a poolHolds link, even a single instance is offered every pool in both menus.
        if (single && m_links.poolHolds) {
            const bool holds = m_links.poolHolds(pool, QString::fromUtf8(single->getInstanceName()),
                                                 QString::fromUtf8(single->getHostIP()));
            mappedEntry(holds ? m_removePoolMenu : m_addPoolMenu, pool,
                        holds ? m_poolRemoveMapper : m_poolAddMapper, pool, true);
        } else {
            mappedEntry(m_removePoolMenu, pool, m_poolRemoveMapper, pool, true);
            mappedEntry(m_addPoolMenu, pool, m_poolAddMapper, pool, true);
        }
    }

    // "All" is mapped to no object: the slot then purges every entry.
    QAction *allTemplates = m_purgeTemplatesMenu->addAction(
        ViewKeys::label(keys(), tr("All  "), QStringLiteral("purgeTemplates")));
    connect(allTemplates, &QAction::triggered, this, [this]() { templatesPurgeActions(nullptr); });
    m_purgeTemplatesMenu->addSeparator();
    QAction *allJobs = m_purgeJobsMenu->addAction(
        ViewKeys::label(keys(), tr("All  "), QStringLiteral("purgeJobs")));
    connect(allJobs, &QAction::triggered, this, [this]() { jobsPurgeActions(nullptr); });
    m_purgeJobsMenu->addSeparator();

    // Settings presets of the one platform selected.
    const int presetPlatform = int(onWindows) + int(onLinux) + int(onMac) != 1 ? 0
                               : onWindows                               ? 1
                               : onLinux                                 ? 2
                                                                         : 4;
    if (!presetPlatform) {
        m_presetsMenu->addAction(tr("Mixed platforms selected"))->setEnabled(false);
    } else {
        const QStringList names =
            m_links.presetNames ? m_links.presetNames(presetPlatform) : QStringList();
        if (names.isEmpty())
            m_presetsMenu->addAction(tr("No presets"))->setEnabled(false);
        // Without ChangeNodeConfiguration the entries are shown disabled; applyPreset checks the
        // right again when it runs.
        for (const QString &name : names)
            mappedEntry(m_presetsMenu, name, m_presetMappers[presetPlatformIndex(presetPlatform)],
                        name, true)
                ->setEnabled(m_session->hasRight(Rights::ChangeNodeConfiguration));
    }

    const QList<QPair<int, QString>> queueViews =
        m_links.queueViews ? m_links.queueViews() : QList<QPair<int, QString>>();
    // The menu is enabled, and filled, only when a selected instance is busy. Each entry's data is
    // the queue view id that jobSelectActions emits.
    m_currentJobMenu->setEnabled(busy);
    if (busy)
        for (const auto &view : queueViews)
            mappedEntry(m_currentJobMenu, view.second, m_currentJobMapper, view.first, false);

    allTemplates->setEnabled(!excludedTemplates.isEmpty() && mayExclude);
    // A template without a known name is left out of the menu, but it still counts toward enabling
    // the "All" entry.
    for (int id : sortedIds(excludedTemplates)) {
        const QString name = m_links.templateName ? m_links.templateName(id) : QString();
        if (name.isEmpty())
            continue;
        mappedEntry(m_purgeTemplatesMenu, QStringLiteral("%1(%2)").arg(name).arg(id),
                    m_templatesPurgeMapper, id, false)
            ->setEnabled(mayExclude);
    }

    allJobs->setEnabled(!excludedJobs.isEmpty() && mayExclude);
    QList<QPair<int, QString>> knownJobs;
    // The named jobs are collected first, because both the purge menu and the select-excluded menu
    // list them.
    for (int id : sortedIds(excludedJobs)) {
        const QString name = m_links.jobName ? m_links.jobName(id) : QString();
        if (!name.isEmpty())
            knownJobs.append({id, QStringLiteral("%1(%2)").arg(name).arg(id)});
    }
    for (const auto &job : knownJobs)
        mappedEntry(m_purgeJobsMenu, job.second, m_jobsPurgeMapper, job.first, false)
            ->setEnabled(mayExclude);
    // With no named job, the select-excluded menu stays empty.
    if (knownJobs.isEmpty())
        return;
    for (const auto &view : queueViews) {
        // Data takes the form "viewId_jobId", for example "3_40" for job 40 in view 3.
        QMenu *viewMenu = m_selectExcludedMenu->addMenu(view.second);
        for (const auto &job : knownJobs)
            mappedEntry(viewMenu, job.second, m_excludedJobMapper,
                        QStringLiteral("%1_%2").arg(view.first).arg(job.first), false);
    }
}

void HostView::jobsSelectPurgeActions(QObject *action)
{
    auto *entry = qobject_cast<QAction *>(action);
    if (!entry)
        return;
    // Splits "3_40" into view 3 and job 40; data with no underscore is ignored.
    const QStringList parts = entry->data().toString().split(QLatin1Char('_'));
    if (parts.size() < 2)
        return;
    emit queueSelectionRequested(parts.at(0).toInt(), {parts.at(1).toInt()});
}

void HostView::jobSelectActions(QObject *action)
{
    auto *entry = qobject_cast<QAction *>(action);
    if (!entry || !m_links.jobIdOfName)
        return;
    QList<int> jobIds;
    const QModelIndexList rows = selectedSourceRows();
    // Walks the selection from last to first and keeps each job id once. Ids of 0 or below, which
    // jobIdOfName gives for names it does not know, are skipped.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        const instance *node = instancesBaseModel::instanceAt(*row);
        if (!node || hostsBaseModel::hostAt(*row))
            continue;
        const int id = m_links.jobIdOfName(node->getCurrentJobName());
        if (id > 0 && !jobIds.contains(id))
            jobIds.append(id);
    }
    // Emitted even with an empty list.
    emit queueSelectionRequested(entry->data().toInt(), jobIds);
}

void HostView::configPresetsWinActions(const QString &name)
{
    // The codes 1, 2 and 4 are the same ones presetPlatform produces.
    applyPreset(name, 1);
}

void HostView::configPresetsLinuxActions(const QString &name)
{
    applyPreset(name, 2);
}

void HostView::configPresetsMacActions(const QString &name)
{
    applyPreset(name, 4);
}

void HostView::applyPreset(const QString &name, int platform)
{
    // After the confirmation, the code checks again that the preset is still offered for that
    // platform and that the right is held. Only the selected hosts of that platform receive the
    // preset.
    if (!m_prompts->confirm(this, tr("Are you sure you want to apply to preset to the selected "
                                     "host(s) ?")))
        return;
    if (!m_links.presetNames || !m_links.presetNames(platform).contains(name))
        return;
    if (!m_session->hasRight(Rights::ChangeNodeConfiguration))
        return;
    QStringList addresses;
    QList<int> platforms;
    selectedHosts(&addresses, &platforms);
    QStringList matching;
    // addresses and platforms are parallel lists that selectedHosts fills in step.
    for (int i = 0; i < addresses.size(); ++i)
        if (platforms.at(i) == platform)
            matching.append(addresses.at(i));
    if (!matching.isEmpty())
        emit presetApplyRequested(platform, name, matching);
}

void HostView::poolsAddAction(const QString &pool)
{
    poolMembership(pool, true);
}

void HostView::poolsRemoveAction(const QString &pool)
{
    poolMembership(pool, false);
}

void HostView::poolMembership(const QString &pool, bool add)
{
    const QModelIndexList rows = selectedSourceRows();
    // Does nothing when the selection is empty or the session is offline.
    if (rows.isEmpty() || !m_session->isOnline())
        return;
    // Host rows are passed over.
    QList<QPair<QString, QString>> nodes;
    for (const QModelIndex &source : rows) {
        if (hostsBaseModel::hostAt(source))
            continue;
        if (const instance *node = instancesBaseModel::instanceAt(source))
            nodes.append({QString::fromUtf8(node->getInstanceName()),
                          QString::fromUtf8(node->getHostIP())});
    }
    // Emitted even when only host rows were selected, in which case the list of nodes is empty.
    emit poolMembershipRequested(pool, add, nodes);
}
