/*
 * Converts values both ways between Qt variants and Python objects, recursing through lists and
 * maps so that nested structures come across whole. variantToPy picks a Python type from the
 * variant's type id and returns a new reference, with text as the fallback. pyToVariant tests the
 * object's kind in a fixed order, and unknown objects go through their _export() result or their
 * str() text. Both run Python calls, so the caller holds the Python lock.
 */
#include "RPyConvert.h"

namespace RTemplateEngine {

PyObject *variantToPy(const QVariant &value)
{
    // An invalid QVariant has UnknownType and becomes None, which pyToVariant maps back to an
    // invalid QVariant.
    switch (int(value.type())) {
    case QMetaType::UnknownType:
        Py_RETURN_NONE;
    case QMetaType::Bool:
        return PyBool_FromLong(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::LongLong:
        // Every signed width goes through long long and every unsigned width through unsigned long
        // long, so a ULongLong above the signed maximum stays positive in Python.
        return PyLong_FromLongLong(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return PyLong_FromUnsignedLongLong(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return PyFloat_FromDouble(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PyBytes_FromStringAndSize(bytes.constData(), bytes.size());
    }
    // A QStringList also goes through toList(), so each element is a QString variant that reaches
    // the default branch and becomes Python text.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        PyObject *result = PyList_New(list.size());
        for (int i = 0; i < list.size(); ++i)
            PyList_SET_ITEM(result, i, variantToPy(list.at(i)));
        return result;
    }
    case QMetaType::QVariantMap:
    // A QVariantHash is read through toMap(), so its entries go into the dict in the map's sorted
    // key order.
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        PyObject *result = PyDict_New();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // The RPyRef wrappers drop key and item after each pass, because PyDict_SetItem takes
            // its own references to both.
            RPyRef key(pyText(it.key()));
            RPyRef item(variantToPy(it.value()));
            PyDict_SetItem(result, key.get(), item.get());
        }
        return result;
    }
    default:
        // Every other type, QString included, becomes Python text through toString(); a type
        // without a string conversion gives empty text.
        return pyText(value.toString());
    }
}

QVariant pyToVariant(PyObject *object)
{
    if (!object || object == Py_None)
        return QVariant();
    // Bool is tested before int because Python's bool is a subclass of int; without this order
    // True would come back as 1.
    if (PyBool_Check(object))
        return QVariant(object == Py_True);
    if (PyLong_Check(object)) {
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(object, &overflow);
        // An integer outside the long long range, such as 2**70, sets overflow; the error is
        // cleared and the number comes back as its decimal text, so no digits are lost.
        if (overflow == 0 && !PyErr_Occurred())
            return QVariant(qlonglong(number));
        PyErr_Clear();
        return QVariant(pyToQString(object));
    }
    if (PyFloat_Check(object))
        return QVariant(PyFloat_AsDouble(object));
    if (PyUnicode_Check(object))
        return QVariant(pyToQString(object));
    if (PyBytes_Check(object))
        return QVariant(QByteArray(PyBytes_AsString(object), int(PyBytes_Size(object))));
    if (PyList_Check(object) || PyTuple_Check(object)) {
        RPyRef sequence(PySequence_Fast(object, "sequence"));
        QVariantList list;
        // If the fast sequence cannot be made, the error is cleared and an empty list is returned,
        // which keeps the promise that no Python error is left set.
        if (!sequence) {
            PyErr_Clear();
            return list;
        }
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence.get());
        for (Py_ssize_t i = 0; i < size; ++i)
            list.append(pyToVariant(PySequence_Fast_GET_ITEM(sequence.get(), i)));
        return list;
    }
    if (PyDict_Check(object)) {
        QVariantMap map;
        PyObject *key = nullptr;
        PyObject *item = nullptr;
        Py_ssize_t position = 0;
        // PyDict_Next yields borrowed key and item. Keys become text, so the keys 1 and "1"
        // collide, and the one iterated later replaces the earlier.
        while (PyDict_Next(object, &position, &key, &item))
            map.insert(pyToQString(key), pyToVariant(item));
        return map;
    }
    // An object that offers _export() is converted through the result of that call. If the call
    // raises, the error is cleared and the object falls through to its str() text.
    if (PyObject_HasAttrString(object, "_export")) {
        RPyRef exported(PyObject_CallMethod(object, "_export", nullptr));
        if (exported)
            return pyToVariant(exported.get());
        PyErr_Clear();
    }
    return QVariant(pyToQString(object));
}

} // namespace RTemplateEngine
