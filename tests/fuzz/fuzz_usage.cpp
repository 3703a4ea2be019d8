// The usage datagrams render nodes broadcast: anything but a sound one is
// dropped, and a sound one gives non-empty CPU and RAM texts.
#include "FuzzTarget.h"

#include <UsageDatagramListener.h>

ROVANE_FUZZ_TARGET(usage)
{
    QString cpu;
    QString ram;
    if (!UsageDatagramListener::parse(input, cpu, ram)) {
        fuzzCheck(cpu.isEmpty() && ram.isEmpty());
        return;
    }
    fuzzCheck(input.size() <= UsageDatagramListener::MaxDatagramSize);
    fuzzCheck(!cpu.trimmed().isEmpty() && !ram.trimmed().isEmpty());
}
