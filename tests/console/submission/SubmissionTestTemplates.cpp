/*
 * Builds Python template texts from one shared header and loads them into a manager owned by the
 * test. It then wraps that manager in a templates model, and unload tears both down in reverse
 * order.
 */
#include "SubmissionTestTemplates.h"

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <templates/templatesModel.h>

using RTemplateEngine::RManager;

QString testTemplateSource(int id, const QString &name, const QString &logic, QString body)
{
    static const char *const head = R"(import RTemplateAPI
manager = RTemplateAPI.RManager.getUniqueClass()
class T(RTemplateAPI.RTemplate):
	def __init__(self):
		RTemplateAPI.RTemplate.__init__(self)
		self.setID(%1)
		self.setName("%2")
		self.setTemplateLogic(RTemplateAPI.%3)
)";
    // Only one leading line break is removed, so a raw-string body may open on a line of its own.
    if (body.startsWith(QLatin1Char('\n')))
        body.remove(0, 1);
    // arg(id) fills %1, then arg(name, logic) fills %2 and %3. The body follows the header's
    // constructor lines, and the install call closes the text.
    return QString::fromLatin1(head).arg(id).arg(name, logic) + body
           + QStringLiteral("manager.installPyTemplate(T())\n");
}

bool SubmissionTestTemplates::load(const QList<QPair<QString, QString>> &sources, QString *error)
{
    if (!RManager::initializePythonPath(true, QStringLiteral("console"))) {
        *error = RManager::initializationError();
        return false;
    }
    manager = RManager::allocateClass();
    for (const auto &source : sources) {
        // A failed parse returns false at once, leaving manager set and model null, with error
        // holding the parser's reason.
        RTemplateEngine::RTemplate *templ = manager->parsePython(source.second, source.first, true, *error, true);
        if (!templ)
            return false;
        // Only the reference returned by parsePython is released here; the loop keeps no template
        // pointer.
        templ->Release();
    }
    model = new templatesModel(manager);
    return true;
}

void SubmissionTestTemplates::unload()
{
    // The model is built over the manager, so it goes first.
    delete model;
    model = nullptr;
    if (manager)
        RManager::destroyClass(manager);
    manager = nullptr;
}
