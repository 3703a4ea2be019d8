/*
 * Builds the Python source of a small template for the template tests and starts the embedded
 * interpreter they run on; startPython prints the engine's error when the start fails.
 */
#include "TemplatesTestSupport.h"

#include <rtemplate/RManager.h>

#include <QtTest>

QString sampleTemplate(int uid, const QString &name, const QString &extra)
{
    // extra lands right after the name line, so it must be tab-indented body lines ending in a
    // newline; arg(name, extra) fills %2 and %3 in one pass.
    return QStringLiteral("import RTemplateAPI\n"
                          "manager = RTemplateAPI.RManager.getUniqueClass()\n"
                          "class T(RTemplateAPI.RTemplate):\n"
                          "\tdef __init__(self):\n"
                          "\t\tRTemplateAPI.RTemplate.__init__(self)\n"
                          "\t\tself.setID(%1)\n"
                          "\t\tself.setName(\"%2\")\n"
                          "%3"
                          "manager.installPyTemplate(T())\n")
        .arg(uid)
        .arg(name, extra);
}

bool startPython()
{
    const bool started = RTemplateEngine::RManager::initializePythonPath(true, QStringLiteral("console"));
    if (!started)
        qWarning("%s", qPrintable(RTemplateEngine::RManager::initializationError()));
    return started;
}
