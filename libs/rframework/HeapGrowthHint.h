#pragma once

#include <QtGlobal>

namespace RFramework {

// While many small records are received and kept, the heap grows by a few
// hundred bytes a record, and each fresh 4 KiB page costs a page fault: on a
// virtual machine more than reading the record itself. Between begin() and
// end() the heap grows in large steps and every step is offered to the
// kernel for 2 MiB pages, so that one fault brings 512 pages. Linux with
// glibc only; elsewhere it does nothing. One hint is active at a time.
class HeapGrowthHint
{
public:
    HeapGrowthHint() = default;
    ~HeapGrowthHint() { end(); }
    HeapGrowthHint(const HeapGrowthHint &) = delete;
    HeapGrowthHint &operator=(const HeapGrowthHint &) = delete;

    // About `expectedBytes` will be kept; small amounts need no hint.
    void begin(qint64 expectedBytes);
    // Offers what the heap grew by since the last call; cheap, called after
    // each record.
    void follow();
    // Back to the heap's usual small steps; what was offered stays so.
    void end();
    bool isActive() const { return m_active; }

    // The step the heap grows by while a hint is active.
    static qint64 stepFor(qint64 expectedBytes);

private:
    bool m_active = false;
    quintptr m_offeredEnd = 0;
};

} // namespace RFramework
