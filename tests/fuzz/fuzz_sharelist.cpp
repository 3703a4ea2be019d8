// What Samba's smbclient prints for a machine's shares: its first byte is
// the exit code, then the standard output up to a byte 1, then the error
// output. The shares are disk shares with a name, one a line, never a
// hidden one, each name plain and once in any case; a failure always says
// something, and never more than a few lines of it.
#include "FuzzTarget.h"

#include <rservice/NetworkNames.h>
#include <rservice/SmbBrowser.h>

#include <QSet>

ROVANE_FUZZ_TARGET(sharelist)
{
    if (input.isEmpty())
        return;
    const int exitCode = quint8(input.at(0));
    const QByteArray rest = input.mid(1);
    const int split = rest.indexOf('\x01');
    const QByteArray output = split < 0 ? rest : rest.left(split);
    const QByteArray errors = split < 0 ? QByteArray() : rest.mid(split + 1);

    const QList<RService::SmbEntry> shares = RService::parseShareList(output);
    fuzzCheck(shares.size() <= output.count('\n') + 1);
    QSet<QString> names;
    for (const RService::SmbEntry &share : shares) {
        fuzzCheck(RService::isValidShareName(share.name));
        fuzzCheck(!names.contains(share.name.toLower()));
        names.insert(share.name.toLower());
        fuzzCheck(share.kind == RService::SmbEntry::Share);
        fuzzCheck(!share.name.isEmpty() && !share.name.endsWith(QLatin1Char('$')));
        fuzzCheck(!share.name.contains(QLatin1Char('|')) && !share.name.contains(QLatin1Char('\n')));
        fuzzCheck(!share.comment.contains(QLatin1Char('\n')));
    }
    for (const bool loginMissing : {false, true}) {
        const QString said = RService::shareListFailureText(exitCode, output, errors, loginMissing);
        fuzzCheck(!said.isEmpty() && said.size() <= 310);
    }
}
