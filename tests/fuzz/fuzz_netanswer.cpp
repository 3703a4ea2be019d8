// What Samba's net answers about a Windows service: its first byte is the
// exit code, then the standard output up to a byte 1, then the error
// output. A failure is told by the exit code alone, and its kind comes from
// net's error codes, never from the output, which holds the remote
// machine's own texts.
#include "FuzzTarget.h"

#include <rservice/SambaServiceManager.h>

using RService::Error;
using RService::State;

ROVANE_FUZZ_TARGET(netanswer)
{
    if (input.isEmpty())
        return;
    const int exitCode = quint8(input.at(0));
    const QByteArray rest = input.mid(1);
    const int split = rest.indexOf('\x01');
    const QByteArray output = split < 0 ? rest : rest.left(split);
    const QByteArray errors = split < 0 ? QByteArray() : rest.mid(split + 1);
    const RService::Result result = RService::sambaServiceAnswer(QStringLiteral("Spooler"), exitCode, output,
                                                                 errors);
    if (exitCode == 0) {
        fuzzCheck(result.ok());
        if (result.state != State::Unknown)
            fuzzCheck(output.startsWith("Spooler service is ") || output.contains("\nSpooler service is "));
        return;
    }
    fuzzCheck(!result.ok());
    fuzzCheck(result.state == State::Unknown);
    fuzzCheck(!result.message.isEmpty() && result.message.size() < 1000);
    if (result.error != Error::Failed && result.error != Error::NotAvailable)
        fuzzCheck(errors.contains("NT_STATUS_") || errors.contains("WERR_"));
}
