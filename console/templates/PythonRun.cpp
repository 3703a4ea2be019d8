/*
 * Runs Python code through a template manager, or frames it with a target name as a payload for a
 * remote run.
 */
#include "PythonRun.h"

#include <rtemplate/RManager.h>

namespace PythonRun {

bool runLocal(RTemplateEngine::RManager *manager, const QString &code, QString *error)
{
    QString failure;
    if (!manager) {
        failure = QStringLiteral("no template manager");
    } else if (manager->runPythonString(code, localSource(), failure)) {
        return true;
    }
    if (error)
        *error = failure;
    return false;
}

QByteArray remotePayload(const QString &target, const QString &code)
{
    // Base64 keeps newlines in the code out of the payload, whose two fields each end in '\n'.
    return target.toUtf8() + '\n' + code.toUtf8().toBase64() + '\n';
}

} // namespace PythonRun
