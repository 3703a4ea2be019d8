#pragma once

#include <QByteArray>
#include <QString>

namespace RTemplateEngine {
class RManager;
}

// The Python run request: a text run in the console's own interpreter, or
// sent to the dispatcher for a target.
namespace PythonRun {

// The source name of code run inside the console.
inline QString localSource() { return QStringLiteral("<console>"); }

// Runs the text in the manager's interpreter; false with the engine's
// error text. What the code prints goes to the engine's output callbacks.
bool runLocal(RTemplateEngine::RManager *manager, const QString &code, QString *error);

// The payload of the run request: the target line ("_dispatcher",
// "_instances:" and names, "_pool:" and a pool), then the base64 of the
// UTF-8 code, each followed by a line break.
QByteArray remotePayload(const QString &target, const QString &code);

// Targets.
inline QString dispatcherTarget() { return QStringLiteral("_dispatcher"); }
inline QString instancesTarget(const QString &names) { return QStringLiteral("_instances:") + names; }
inline QString poolTarget(const QString &pool) { return QStringLiteral("_pool:") + pool; }

} // namespace PythonRun
