// What avahi-browse prints: whatever a machine announces, only plain host
// names with the plain form of an IPv4 address that reaches a machine come
// out, each name once in any case.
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
        fuzzCheck(!machine.address.isEmpty() && RService::machineIpv4Address(machine.address) == machine.address);
        fuzzCheck(!names.contains(machine.name.toLower()));
        names.insert(machine.name.toLower());
    }
}
