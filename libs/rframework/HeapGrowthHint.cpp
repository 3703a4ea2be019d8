#include "HeapGrowthHint.h"

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define ROVANE_HEAP_HINT 1
#endif

namespace RFramework {

namespace {

constexpr qint64 HugePage = qint64(2) * 1024 * 1024;
// Below this a download is not worth a hint: a few faults.
constexpr qint64 MinimumExpected = 4 * HugePage;
constexpr qint64 LargestStep = 32 * HugePage;
// The C library's own top pad.
constexpr int UsualTopPad = 128 * 1024;

#ifdef ROVANE_HEAP_HINT
quintptr heapEnd()
{
    // Reads the library's break; no system call.
    return quintptr(sbrk(0));
}

quintptr pageAligned(quintptr address)
{
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    return (address + page - 1) & ~(page - 1);
}
#endif

} // namespace

qint64 HeapGrowthHint::stepFor(qint64 expectedBytes)
{
    if (expectedBytes < MinimumExpected)
        return 0;
    return qMin(expectedBytes, LargestStep);
}

void HeapGrowthHint::begin(qint64 expectedBytes)
{
    const qint64 step = stepFor(expectedBytes);
    if (step == 0) {
        end();
        return;
    }
#ifdef ROVANE_HEAP_HINT
    if (mallopt(M_TOP_PAD, int(step)) != 1)
        return;
    m_active = true;
    // Only what grows from now on: the heap below is in use already.
    m_offeredEnd = heapEnd();
#endif
}

void HeapGrowthHint::follow()
{
#ifdef ROVANE_HEAP_HINT
    if (!m_active)
        return;
    const quintptr end = heapEnd();
    if (end <= m_offeredEnd) {
        // Trimmed: what grows again is offered again.
        m_offeredEnd = end;
        return;
    }
    const quintptr start = pageAligned(m_offeredEnd);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), size_t(end - start), MADV_HUGEPAGE);
    m_offeredEnd = end;
#endif
}

void HeapGrowthHint::end()
{
    if (!m_active)
        return;
#ifdef ROVANE_HEAP_HINT
    follow();
    mallopt(M_TOP_PAD, UsualTopPad);
#endif
    m_active = false;
}

} // namespace RFramework
