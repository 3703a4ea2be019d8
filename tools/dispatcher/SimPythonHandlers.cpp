// Python runs on the scripted dispatcher. It has no interpreter: a run is
// recorded and answered, while the console wants Python output, with one
// output line per context naming the code it got, or with an error line
// for code that raises.
#include "SimConnection.h"

#include <rnet/DispatcherMessageCodes.h>

namespace MC = MessageCode;

namespace {

// The contexts a target's output comes back under: the dispatcher's own,
// or each named instance (a trailing "," ends the last name).
QStringList outputKeys(const QString &target)
{
    const QString instances = QStringLiteral("_instances:");
    if (target.startsWith(instances)) {
        QStringList names = target.mid(instances.size()).split(QLatin1Char(','));
        names.removeAll(QString());
        return names;
    }
    return {QStringLiteral("_dispatcher")};
}

QByteArray outputPayload(const QString &key, const QString &text)
{
    return key.toUtf8() + '\n' + text.toUtf8().toBase64() + '\n';
}

} // namespace

void SimConnection::onPythonOutput(const SimRequest &request)
{
    m_pythonOutput = request.field(0).trimmed() == "1";
}

void SimConnection::onRunPython(const SimRequest &request)
{
    if (request.fields.size() < 2) {
        log(QStringLiteral("python run without a target and code; ignored"));
        return;
    }
    const QString target = QString::fromUtf8(request.field(0));
    const QByteArray decoded = QByteArray::fromBase64(request.field(1));
    if (decoded.toBase64() != request.field(1)) {
        log(QStringLiteral("python run whose code is not base64; ignored"));
        return;
    }
    const QString code = QString::fromUtf8(decoded);
    m_pythonRuns.append({target, code});
    if (!m_pythonOutput)
        return;
    const bool raises = code.trimmed().startsWith(QLatin1String("raise"));
    for (const QString &key : outputKeys(target)) {
        if (raises)
            send(MC::PythonStderr, outputPayload(key, QStringLiteral("Traceback: %1").arg(code.trimmed())));
        else
            send(MC::PythonStdout, outputPayload(key, QStringLiteral("ran: %1").arg(code.trimmed())));
    }
}
