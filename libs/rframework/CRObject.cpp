/*
 * Retain and Release adjust an atomic count; Release deletes the object when the count before its
 * decrement was 1.
 */
#include "CRObject.h"

CRObject::~CRObject() = default;

CRRefCountedObject::~CRRefCountedObject() = default;

void CRObject::Retain() const
{
    m_references.fetch_add(1, std::memory_order_relaxed);
}

bool CRObject::Release() const
{
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
        return true;
    }
    return false;
}
