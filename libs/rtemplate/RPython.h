#pragma once

// Python.h for the engine's own sources. Qt defines `slots` as a macro, which
// clashes with a member name in Python's headers, so it is lifted around the
// include (the precompiled Qt headers are always in front of this one).
#pragma push_macro("slots")
#undef slots
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#pragma pop_macro("slots")

#include <QString>

namespace RTemplateEngine {

// Owns one Python reference; the Python lock must be held while it changes.
class RPyRef
{
public:
    RPyRef() = default;
    // Adopts a new reference (may be null).
    explicit RPyRef(PyObject *object) : m_object(object) {}
    RPyRef(const RPyRef &) = delete;
    RPyRef &operator=(const RPyRef &) = delete;
    RPyRef(RPyRef &&other) noexcept : m_object(other.release()) {}
    RPyRef &operator=(RPyRef &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~RPyRef() { Py_XDECREF(m_object); }

    static RPyRef borrowed(PyObject *object)
    {
        Py_XINCREF(object);
        return RPyRef(object);
    }
    PyObject *get() const { return m_object; }
    PyObject *release()
    {
        PyObject *object = m_object;
        m_object = nullptr;
        return object;
    }
    void reset(PyObject *object = nullptr)
    {
        PyObject *old = m_object;
        m_object = object;
        Py_XDECREF(old);
    }
    explicit operator bool() const { return m_object != nullptr; }

private:
    PyObject *m_object = nullptr;
};

inline PyObject *pyText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return PyUnicode_DecodeUTF8(utf8.constData(), utf8.size(), "replace");
}

// A Python text as QString; anything else through str(); empty on failure.
QString pyToQString(PyObject *object);

} // namespace RTemplateEngine
