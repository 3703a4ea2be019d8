/*
 * Reads the resident size from /proc/self/statm, where the second field is in pages, optionally
 * after pending events run and the heap is trimmed.
 */
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <malloc.h>
#include <unistd.h>

namespace ProcessMemory {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    // E.g. 5000 pages of 4096 bytes give 20,480,000 bytes.
    return fields.at(1).toLongLong() * qint64(sysconf(_SC_PAGESIZE));
}

void trimHeap()
{
    malloc_trim(0);
}

qint64 settledResidentBytes()
{
    QCoreApplication::processEvents();
    trimHeap();
    return residentBytes();
}

} // namespace ProcessMemory
