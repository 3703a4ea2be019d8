#pragma once

#include <QByteArray>
#include <QList>

// Reading the usage texts a render node reports: its RAM text holds four
// numbers (RAM total, RAM used, swap total, swap used) and an optional
// fifth, its CPU text one percentage per logical thread and an overall one.
// The texts come from the network as they were sent, so every reader here
// takes any text: a figure that does not read as a number counts 0, and no
// result is ever NaN.
namespace nodeUsage {

// Threads a node may report; larger counts are taken as this many.
constexpr int MaxLogicalThreads = 4096;

// Splits at runs of white space, keeping empty parts at either end.
QList<QByteArray> splitFields(const QByteArray &text);
// Sort score of a RAM text: RAM percent + half the swap percent, from its
// first four fields; a text of fewer scores 0.
float memoryScore(const QByteArray &ramUsage);
// Average of the CPU text's values (a part that is no finite number counts
// 0).
float averageCpu(const QByteArray &cpuUsage);

// What the memory column's three bars show, in percent, not bounded above:
// RAM used of RAM, swap used of swap, and the fifth figure of RAM (0 when
// missing). A text of fewer than four fields shows three empty bars.
struct MemoryBars
{
    float ram = 0;
    float swap = 0;
    float fifth = 0;
};
MemoryBars memoryBars(const QByteArray &ramUsage);
// What the CPU column's bars show for a node of `threads` logical threads
// (bounded as boundedThreads does): one percentage per thread, then the
// overall one, each 0 unless its field reads as a number above 0 and at
// most 100. Too few fields for the threads count as zeros.
QList<float> cpuBars(const QByteArray &cpuUsage, int threads);
// RAM and swap percentages of a RAM text for the alarms (fewer than four
// fields count as zeros; a zero total gives 0).
void ramPercents(const QByteArray &ramUsage, double &ram, double &swap);
// Used percent of one drive, 0..100; -1 for a drive that reports no size.
double driveUsage(quint64 total, quint64 free);
// A reported thread count bounded to 0..MaxLogicalThreads.
int boundedThreads(int count);

} // namespace nodeUsage
