// What the queue views take from the hub: the template names and pool names
// of their filter menus, the jobs model's status pictures and the counter
// pictures of the queue bar. The choosers, the submission panel, the nodes
// view, the scripts and the remote logs fill in their own queue services at
// set-up.
#include "Console.h"
#include "ConsoleTemplates.h"
#include "ConsoleSession.h"

#include <JobViewBar.h>
#include <QueueContext.h>
#include <admin/poolsModel.h>
#include <jobs/jobsBaseModel.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <rclientlib/RPools.h>

namespace {

QList<QPair<int, QString>> templateNames()
{
    using RTemplateEngine::RTemplate;
    QList<QPair<int, QString>> names;
    const RTemplateEngine::RManager *manager = RTemplateEngine::RManager::getUniqueClass(false);
    if (!manager)
        return names;
    for (RTemplate *templ = manager->getFirstTemplate(); templ;) {
        names.append(qMakePair(templ->getID(), templ->getName()));
        RTemplate *next = manager->getNextTemplate(templ->getID());
        templ->Release();
        templ = next;
    }
    return names;
}

QStringList poolNames(const poolsModel *pools)
{
    QStringList names;
    if (!pools)
        return names;
    for (int row = 0; row < pools->rowCount(); ++row) {
        if (const RClientLib::RPool *pool = pools->poolAt(pools->index(row, 0)))
            names.append(QString::fromUtf8(pool->getName()));
    }
    return names;
}

} // namespace

void Console::setUpQueueServices()
{
    m_queueServices.templates = templateNames;
    m_queueServices.poolNames = [this] { return poolNames(m_poolsModelPtr); };

    if (m_jobsModel) {
        const bool resources = m_useResources;
        m_jobsModel->setIconLoader([resources](const QString &group, const QString &name) {
            QIcon icon;
            loadIcon(resources, icon, group, name);
            return icon;
        });
        m_jobsModel->setTemplateNameResolver(globalTemplateName);
    }
    JobViewBar::loadJobStatusPixmaps();
}

QueueContext Console::queueContext()
{
    QueueContext context;
    context.session = session;
    context.preferences = &m_preferences;
    context.jobs = m_jobsModel;
    context.host = this;
    context.feed = this;
    context.windowParent = this;
    context.jobWindows = m_jobWindows;
    context.services = &m_queueServices;
    return context;
}
