#include "SubmissionTestTemplates.h"

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <templates/templatesModel.h>

using RTemplateEngine::RManager;

bool SubmissionTestTemplates::load(const QList<QPair<QString, QString>> &sources, QString *error)
{
    if (!RManager::initializePythonPath(true, QStringLiteral("console"))) {
        *error = RManager::initializationError();
        return false;
    }
    manager = RManager::allocateClass();
    for (const auto &source : sources) {
        RTemplateEngine::RTemplate *templ = manager->parsePython(source.second, source.first, true, *error, true);
        if (!templ)
            return false;
        templ->Release();
    }
    model = new templatesModel(manager);
    return true;
}

void SubmissionTestTemplates::unload()
{
    delete model;
    model = nullptr;
    if (manager)
        RManager::destroyClass(manager);
    manager = nullptr;
}
