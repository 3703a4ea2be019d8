/*
 * Defines four built-in modules. _rtemplate and _rclient are written in C++; RTemplateAPI and
 * RClientAPI have bodies of Python source, read from Qt resources and run inside a new module.
 * _rtemplate lets Python code print through the runtime, hand its template to the parsing scope
 * and query the active manager. _rclient forwards calls by name to RClientAPIRegistry, converting
 * arguments and results through QVariant. The manager is the one parsing, else the existing
 * process-wide one; it is never created here.
 */
#include "RPython.h"

#include "RClientAPIRegistry.h"
#include "RManager.h"
#include "RNativeModules.h"
#include "RPyConvert.h"
#include "RPythonRuntime.h"
#include "RTemplate.h"

#include <QFile>

namespace RTemplateEngine {

namespace {

// --- _rtemplate --------------------------------------------------------

PyObject *nativeWrite(PyObject *, PyObject *args)
{
    // "iU" takes an int stream and a str. On mismatch PyArg_ParseTuple has already set a TypeError
    // and null is returned.
    int stream = 1;
    PyObject *text = nullptr;
    if (!PyArg_ParseTuple(args, "iU", &stream, &text))
        return nullptr;
    RPythonRuntime::deliverOutput(stream, pyToQString(text));
    Py_RETURN_NONE;
}

PyObject *nativeInstallTemplate(PyObject *, PyObject *object)
{
    QString error;
    if (!RParseScope::install(object, error)) {
        // A refused install reaches the template file as a RuntimeError.
        PyErr_SetString(PyExc_RuntimeError, error.toUtf8().constData());
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The manager a template file or callback talks to: the one parsing it,
// else the process-wide one.
RManager *activeManager()
{
    if (RManager *manager = RParseScope::currentManager())
        return manager;
    // create is false, so this is null when no process-wide manager exists yet.
    return RManager::getUniqueClass(false);
}

PyObject *nativeResolveMapping(PyObject *, PyObject *args)
{
    int uid = 0;
    PyObject *name = nullptr;
    if (!PyArg_ParseTuple(args, "iU", &uid, &name))
        return nullptr;
    const QString itemName = pyToQString(name);
    QString attribute = itemName;
    // While a template's callback runs, a request for that template's own UID is answered by the
    // template itself. This holds even if no manager's set contains it. With neither source, the
    // name comes back unchanged.
    const RTemplate *calling = RCallbackScope::current();
    if (calling && calling->getID() == uid)
        attribute = calling->resolveMappingToJob(itemName);
    else if (RManager *manager = activeManager())
        attribute = manager->resolveMappingToJob(uid, itemName);
    return pyText(attribute);
}

PyObject *nativeNextFreeUid(PyObject *, PyObject *)
{
    RManager *manager = activeManager();
    // Without a manager the answer is 1, the same as getNextFreeUID on an empty set.
    return PyLong_FromLong(manager ? manager->getNextFreeUID() : 1);
}

PyObject *nativeTemplateIds(PyObject *, PyObject *)
{
    RManager *manager = activeManager();
    PyObject *list = PyList_New(0);
    if (!manager)
        return list;
    for (int i = 0; i < manager->getTemplatesCount(); ++i) {
        // Each lookup adds a reference, given back once the UID is appended. PyList_Append keeps
        // its own reference, so RPyRef drops the integer afterwards.
        if (RTemplate *templ = manager->getTemplateAt(i)) {
            RPyRef id(PyLong_FromLong(templ->getID()));
            PyList_Append(list, id.get());
            templ->Release();
        }
    }
    return list;
}

// The all-null entry ends the table.
PyMethodDef g_templateMethods[] = {
    {"write", nativeWrite, METH_VARARGS, "Routes printed text to the program."},
    {"installTemplate", nativeInstallTemplate, METH_O, "Hands a template to the parsing manager."},
    {"resolveMapping", nativeResolveMapping, METH_VARARGS, "Job attribute of a template item."},
    {"nextFreeUid", nativeNextFreeUid, METH_NOARGS, "Next free template UID."},
    {"templateIds", nativeTemplateIds, METH_NOARGS, "UIDs of the templates in the manager."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef g_templateModule = {PyModuleDef_HEAD_INIT, "_rtemplate", nullptr, -1, g_templateMethods,
                                nullptr, nullptr, nullptr, nullptr};

// --- _rclient ----------------------------------------------------------

PyObject *nativePlatform(PyObject *, PyObject *)
{
#if defined(Q_OS_WIN)
    // Windows gives 1, macOS 4 and every other platform 2.
    return PyLong_FromLong(1);
#elif defined(Q_OS_MACOS)
    return PyLong_FromLong(4);
#else
    return PyLong_FromLong(2);
#endif
}

PyObject *nativeHasFunction(PyObject *, PyObject *name)
{
    return PyBool_FromLong(RClientAPIRegistry::hasFunction(pyToQString(name)) ? 1 : 0);
}

PyObject *nativeFunctionNames(PyObject *, PyObject *)
{
    return variantToPy(RClientAPIRegistry::functionNames());
}

PyObject *nativeCall(PyObject *, PyObject *args)
{
    PyObject *name = nullptr;
    PyObject *arguments = nullptr;
    if (!PyArg_ParseTuple(args, "UO", &name, &arguments))
        return nullptr;
    // A value that does not convert to a list becomes an empty argument list.
    const QVariantList values = pyToVariant(arguments).toList();
    QString error;
    const QVariant result = RClientAPIRegistry::call(pyToQString(name), values, error);
    // A non-empty error means failure whatever `result` holds, and is raised as a RuntimeError.
    if (!error.isEmpty()) {
        PyErr_SetString(PyExc_RuntimeError, error.toUtf8().constData());
        return nullptr;
    }
    return variantToPy(result);
}

PyMethodDef g_clientMethods[] = {
    {"platform", nativePlatform, METH_NOARGS, "Platform code of this program."},
    {"hasFunction", nativeHasFunction, METH_O, "Whether the program registered a function."},
    {"functionNames", nativeFunctionNames, METH_NOARGS, "Names of the registered functions."},
    {"call", nativeCall, METH_VARARGS, "Calls a registered function."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef g_clientModule = {PyModuleDef_HEAD_INIT, "_rclient", nullptr, -1, g_clientMethods,
                              nullptr, nullptr, nullptr, nullptr};

// --- RTemplateAPI, RClientAPI: Python source run inside a new module -----

PyModuleDef g_templateApiModule = {PyModuleDef_HEAD_INIT, "RTemplateAPI", nullptr, -1, nullptr,
                                   nullptr, nullptr, nullptr, nullptr};
PyModuleDef g_clientApiModule = {PyModuleDef_HEAD_INIT, "RClientAPI", nullptr, -1, nullptr,
                                 nullptr, nullptr, nullptr, nullptr};

// Built-in modules need a definition; the body is then Python source.
PyObject *sourceModule(PyModuleDef *definition, const QString &resource)
{
    const char *name = definition->m_name;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable resource fails the import with ImportError.
        PyErr_Format(PyExc_ImportError, "cannot read the source of %s", name);
        return nullptr;
    }
    const QByteArray source = file.readAll();
    RPyRef module(PyModule_Create(definition));
    if (!module)
        return nullptr;
    PyObject *dict = PyModule_GetDict(module.get()); // borrowed
    PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
    // Tracebacks from the body show the file as "<RTemplateAPI>" or "<RClientAPI>".
    const QByteArray fileName = QByteArray("<") + name + ">";
    RPyRef code(Py_CompileString(source.constData(), fileName.constData(), Py_file_input));
    // On a compile or run failure the Python exception stays set, and RPyRef frees the half-built
    // module.
    if (!code)
        return nullptr;
    RPyRef result(PyEval_EvalCode(code.get(), dict, dict));
    if (!result)
        return nullptr;
    // The module's reference goes to the importer.
    return module.release();
}

} // namespace

PyObject *initNativeTemplateModule()
{
    return PyModule_Create(&g_templateModule);
}

PyObject *initNativeClientModule()
{
    return PyModule_Create(&g_clientModule);
}

PyObject *initTemplateApiModule()
{
    return sourceModule(&g_templateApiModule, QStringLiteral(":/rtemplate/python/RTemplateAPI.py"));
}

PyObject *initClientApiModule()
{
    return sourceModule(&g_clientApiModule, QStringLiteral(":/rtemplate/python/RClientAPI.py"));
}

} // namespace RTemplateEngine
