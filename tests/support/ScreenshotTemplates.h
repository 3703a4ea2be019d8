#pragma once

// For the picture programs that show templates: templates made from the
// skeletons among the resources.

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace Screenshot {

// The embedded Python the templates run in; false, with a warning, when it
// cannot start.
inline bool startTemplateEngine()
{
    if (RTemplateEngine::RManager::initializePythonPath(true, QStringLiteral("console")))
        return true;
    qWarning("%s", qPrintable(RTemplateEngine::RManager::initializationError()));
    return false;
}

// Adds to `manager` the skeleton at `resource` under the UID and, when one
// is given, the name; false, with a warning, when it cannot.
inline bool addSkeleton(RTemplateEngine::RManager *manager, const QString &resource, int uid,
                        const QString &fileName, const QString &name = QString())
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("self\\.setID\\(\\d+\\)")),
                 QStringLiteral("self.setID(%1)").arg(uid));
    if (!name.isEmpty())
        text.replace(QRegularExpression(QStringLiteral("self\\.setName\\(\"[^\"]*\"\\)")),
                     QStringLiteral("self.setName(\"%1\")").arg(name));
    QString error;
    RTemplateEngine::RTemplate *templ = manager->parsePython(text, fileName, true, error, true);
    if (!templ) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    templ->Release();
    return true;
}

// The two templates of the pictures: the multiframe skeleton as template 3
// and the single-host one as 7. `Own` keeps the skeletons' names (read from
// scene_render.py and shell_script.py); `Shown` names them "Scene render"
// and "Shell script", as a submission panel lists them.
enum class SkeletonNames { Own, Shown };
inline bool addRenderSkeletons(RTemplateEngine::RManager *manager, SkeletonNames names)
{
    const bool shown = names == SkeletonNames::Shown;
    return addSkeleton(manager, QStringLiteral(":/Template/Resources/multiframe_template_skeleton.txt"), 3,
                       shown ? QStringLiteral("Scene render.py") : QStringLiteral("scene_render.py"),
                       shown ? QStringLiteral("Scene render") : QString())
           && addSkeleton(manager, QStringLiteral(":/Template/Resources/singlehost_template_skeleton.txt"), 7,
                          shown ? QStringLiteral("Shell script.py") : QStringLiteral("shell_script.py"),
                          shown ? QStringLiteral("Shell script") : QString());
}

// The global template manager (the one the console uses) holding those two
// templates, the engine started first; null, with a warning, when either
// fails.
inline RTemplateEngine::RManager *startGlobalTemplates(SkeletonNames names)
{
    if (!startTemplateEngine())
        return nullptr;
    RTemplateEngine::RManager *global = RTemplateEngine::RManager::getUniqueClass(true);
    return addRenderSkeletons(global, names) ? global : nullptr;
}

} // namespace Screenshot
