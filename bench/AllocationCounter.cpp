#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {

std::atomic<quint64> allocations{0};

} // namespace

// The program's own definitions take the place of the C library's for every
// caller, Qt included; each counts and hands over to the real allocator.
extern "C" void *malloc(size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *pointer, size_t size) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

namespace AllocationCounter {

quint64 count()
{
    return allocations.load(std::memory_order_relaxed);
}

} // namespace AllocationCounter
