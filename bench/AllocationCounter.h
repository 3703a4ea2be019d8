#pragma once

#include <QtGlobal>

// Counts the heap allocations (malloc, calloc, realloc) of the whole
// process: linking this file puts counting wrappers in front of the C
// library's allocator. Frees are not counted.
namespace AllocationCounter {

quint64 count();

} // namespace AllocationCounter
