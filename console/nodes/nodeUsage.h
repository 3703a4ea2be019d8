#pragma once

#include <QByteArray>
#include <QList>

// Reading the usage texts a render node reports: its RAM text holds four
// numbers (RAM total, RAM used, swap total, swap used), its CPU text one
// percentage per logical thread.
namespace nodeUsage {

// Threads a node may report; larger counts are taken as this many.
constexpr int MaxLogicalThreads = 4096;

// Splits at runs of white space, keeping empty parts at either end.
QList<QByteArray> splitFields(const QByteArray &text);
// Sort score of a RAM text: RAM percent + half the swap percent; a text
// that is not exactly four fields scores 0.
float memoryScore(const QByteArray &ramUsage);
// Average of the CPU text's values (a part that is no number counts 0).
float averageCpu(const QByteArray &cpuUsage);
// RAM and swap percentages of a RAM text for the alarms (fewer than four
// fields count as zeros; a zero total gives 0).
void ramPercents(const QByteArray &ramUsage, double &ram, double &swap);
// Used percent of one drive, 0..100; -1 for a drive that reports no size.
double driveUsage(quint64 total, quint64 free);
// A reported thread count bounded to 0..MaxLogicalThreads.
int boundedThreads(int count);

} // namespace nodeUsage
