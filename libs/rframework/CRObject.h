#pragma once

#include <atomic>

// Reference counting of farm records: a new object holds one reference,
// Retain adds one, Release drops one and destroys the object with the last.
class CRObject
{
public:
    CRObject() = default;
    CRObject(const CRObject &) : m_references(1) {}
    CRObject &operator=(const CRObject &) { return *this; }

    void Retain() const;
    // Returns true when this call destroyed the object.
    bool Release() const;
    int referenceCount() const { return m_references.load(); }

    // Public so that records can also live on the stack or in containers;
    // heap objects shared by reference are ended with Release().
    virtual ~CRObject();

private:
    mutable std::atomic<int> m_references{1};
};

class CRRefCountedObject : public CRObject
{
public:
    ~CRRefCountedObject() override;
};

// Holds one reference for the holder's lifetime (like QScopedPointer, for
// reference-counted records).
template <class T>
class CRRef
{
public:
    CRRef() = default;
    // Adopts the reference the caller holds.
    explicit CRRef(T *object) : m_object(object) {}
    CRRef(const CRRef &other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->Retain();
    }
    CRRef &operator=(const CRRef &other)
    {
        if (other.m_object)
            other.m_object->Retain();
        reset();
        m_object = other.m_object;
        return *this;
    }
    ~CRRef() { reset(); }
    static CRRef retained(T *object)
    {
        if (object)
            object->Retain();
        return CRRef(object);
    }
    void reset()
    {
        if (m_object)
            m_object->Release();
        m_object = nullptr;
    }
    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object = nullptr;
};
