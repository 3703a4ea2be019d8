// The usage datagrams render nodes broadcast: the CPU and RAM texts of one
// with the tag and enough lines are taken as sent, and every reader of those
// texts in the nodes' models and bars takes them without harm.
#include "FuzzTarget.h"

#include <UsageDatagramListener.h>
#include <nodes/nodeUsage.h>

#include <cmath>

ROVANE_FUZZ_TARGET(usage)
{
    QString cpu;
    QString ram;
    if (!UsageDatagramListener::parse(input, cpu, ram)) {
        fuzzCheck(cpu.isEmpty() && ram.isEmpty());
        return;
    }
    fuzzCheck(!cpu.isEmpty() && !ram.isEmpty());
    // Both are lines of the datagram's first 512 bytes.
    fuzzCheck(!cpu.contains(QLatin1Char('\n')) && !ram.contains(QLatin1Char('\n')));
    fuzzCheck(cpu.size() + ram.size() <= UsageDatagramListener::MaxDatagramSize);

    const QByteArray cpuText = cpu.toUtf8();
    const QByteArray ramText = ram.toUtf8();
    fuzzCheck(std::isfinite(nodeUsage::memoryScore(ramText)));
    fuzzCheck(std::isfinite(nodeUsage::averageCpu(cpuText)));
    double ramPercent = 0;
    double swapPercent = 0;
    nodeUsage::ramPercents(ramText, ramPercent, swapPercent);
    fuzzCheck(std::isfinite(ramPercent) && std::isfinite(swapPercent));

    const nodeUsage::MemoryBars memory = nodeUsage::memoryBars(ramText);
    for (float shown : {memory.ram, memory.swap, memory.fifth})
        fuzzCheck(std::isfinite(shown) && shown >= 0);
    // The thread counts a node may report, and one beyond them.
    for (int threads : {0, 1, 2, 3, 8, 64, nodeUsage::MaxLogicalThreads + 1}) {
        const QList<float> bars = nodeUsage::cpuBars(cpuText, threads);
        fuzzCheck(bars.size() == nodeUsage::boundedThreads(threads) + 1);
        for (float shown : bars)
            fuzzCheck(shown >= 0 && shown <= 100);
    }
}
