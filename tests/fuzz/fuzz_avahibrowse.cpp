// What avahi-browse prints: whatever a machine announces, only plain host
// names with IPv4 addresses come out, each name once.
#include "FuzzTarget.h"

#include <rservice/NetworkNames.h>
#include <rservice/SmbBrowser.h>

#include <QSet>

ROVANE_FUZZ_TARGET(avahibrowse)
{
    const QList<RService::SmbEntry> machines = RService::parseAvahiBrowse(input);
    fuzzCheck(machines.size() <= input.count('\n') + 1);
    QSet<QString> names;
    for (const RService::SmbEntry &machine : machines) {
        fuzzCheck(machine.kind == RService::SmbEntry::Machine);
        fuzzCheck(RService::isValidHostName(machine.name));
        fuzzCheck(RService::isValidIpv4Address(machine.address));
        fuzzCheck(!names.contains(machine.name));
        names.insert(machine.name);
    }
}
