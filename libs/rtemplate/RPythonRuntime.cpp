/*
 * Embeds one Python interpreter per process and serialises all access to it. initialize() starts
 * an isolated interpreter with the engine's native modules, runs the stream set-up script, imports
 * the API modules and then gives up the interpreter lock. After that, every use goes through
 * acquire() and release(), which pair a recursive mutex with a per-thread stack of GIL states.
 * Printed text travels from the Python streams through deliverOutput() to the callbacks, tagged
 * with the innermost pushed source name. The parse and callback scopes keep file-level pointers to
 * the current parse and template, and restore them in nesting order.
 */
#include "RPython.h"

#include "RConsoleBridge.h"
#include "RNativeModules.h"
#include "RPythonRuntime.h"
#include "TemplatesLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QRecursiveMutex>
#include <QThread>

#include <cstdio>
#include <vector>

// Registers the embedded resources so that the :/rtemplate/python paths can be opened. It stays at
// global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initEngineResources()
{
    Q_INIT_RESOURCE(rtemplate_python);
}

namespace RTemplateEngine {

namespace {

// Shared runtime state. attempted makes start-up run once. initialized turns true only after every
// step succeeds. mainThreadState is set whenever the interpreter was started, even if a later step
// failed. The two stream pointers hold owned references.
struct RuntimeState
{
    bool attempted = false;
    bool initialized = false;
    QString initError;
    PyThreadState *mainThreadState = nullptr;
    RPythonOutputCallback output = nullptr;
    RPythonOutputCallback error = nullptr;
    QString lastException;
    PyObject *stdoutStream = nullptr;
    PyObject *stderrStream = nullptr;
    QStringList sources;
};

// A function-local static is built on first use, so it is ready before any other static code
// reaches it.
RuntimeState &state()
{
    static RuntimeState s;
    return s;
}

// Recursive, so a thread that already holds the lock can take it again, for example when
// runString() calls flushOutput().
QRecursiveMutex &pythonMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// One GIL state per acquire() on this thread, popped in reverse order by release(); the vector's
// size is the nesting depth.
thread_local std::vector<PyGILState_STATE> t_gilStates;

// Innermost live scopes; each scope remembers the one it replaced.
RParseScope *g_parseScope = nullptr;
const RTemplate *g_callbackTemplate = nullptr;

// For example, func "Py_Initialize" and message "x" give "Py_Initialize: x"; a null message reads
// "unknown error".
QString statusText(const PyStatus &status)
{
    QString text = QString::fromUtf8(status.err_msg ? status.err_msg : "unknown error");
    if (status.func)
        text = QString::fromUtf8(status.func) + QStringLiteral(": ") + text;
    return text;
}

// Where the system interpreter keeps its standard library; fixed at build
// time so that no PATH entry, PYTHONHOME or virtual environment can move it.
QString pythonHome()
{
#ifdef RTEMPLATE_PYTHON_HOME
    return QStringLiteral(RTEMPLATE_PYTHON_HOME);
#else
    return QStringLiteral("/usr");
#endif
}

// PyConfig_SetString copies the wide string into config, so the local std::wstring only needs to
// live for the duration of the call.
bool setConfigString(PyConfig &config, wchar_t **field, const QString &value, QString &error)
{
    const std::wstring wide = value.toStdWString();
    PyStatus status = PyConfig_SetString(&config, field, wide.c_str());
    if (PyStatus_Exception(status)) {
        error = statusText(status);
        return false;
    }
    return true;
}

// Pre-initialises in isolated UTF-8 mode, registers the built-in modules, then initialises from an
// isolated config. The inittab entries must exist before Py_InitializeFromConfig, or the modules
// cannot be imported.
bool startInterpreter(const QString &programName, QString &error)
{
    PyPreConfig preConfig;
    PyPreConfig_InitIsolatedConfig(&preConfig);
    preConfig.utf8_mode = 1;
    PyStatus status = Py_PreInitialize(&preConfig);
    if (PyStatus_Exception(status)) {
        error = statusText(status);
        return false;
    }

    if (PyImport_AppendInittab("_rtemplate", initNativeTemplateModule) != 0
        || PyImport_AppendInittab("_rclient", initNativeClientModule) != 0
        || PyImport_AppendInittab("RTemplateAPI", initTemplateApiModule) != 0
        || PyImport_AppendInittab("RClientAPI", initClientApiModule) != 0) {
        error = QStringLiteral("Cannot register the engine's Python modules");
        return false;
    }

    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    // No site import or user site directory, no Python signal handlers, no .pyc writing, no argv
    // parsing, and C stdio is left as the host set it.
    config.site_import = 0;
    config.user_site_directory = 0;
    config.install_signal_handlers = 0;
    config.write_bytecode = 0;
    config.parse_argv = 0;
    config.configure_c_stdio = 0;
    config.buffered_stdio = 0;
    // Short-circuits: the program name is set only after the home succeeds, and an empty name is
    // replaced by a fixed default.
    bool ok = setConfigString(config, &config.home, pythonHome(), error)
              && setConfigString(config, &config.program_name,
                                 programName.isEmpty() ? QStringLiteral("rovane") : programName,
                                 error);
    if (ok) {
        status = Py_InitializeFromConfig(&config);
        if (PyStatus_Exception(status)) {
            error = statusText(status);
            ok = false;
        }
    }
    // Runs on every path, success or failure, to free the strings the config copied.
    PyConfig_Clear(&config);
    return ok;
}

QByteArray resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Runs the stream set-up and keeps the two output streams.
bool installStreams(QString &error)
{
    const QByteArray source = resourceText(QStringLiteral(":/rtemplate/python/rtemplate_streams.py"));
    // A resource that cannot be opened yields empty source, which compiles to a script that does
    // nothing.
    RPyRef code(Py_CompileString(source.constData(), "<rtemplate streams>", Py_file_input));
    if (!code) {
        error = RPythonRuntime::takeException();
        return false;
    }
    RPyRef globals(PyDict_New());
    // The script runs in its own globals dict rather than in __main__, so the names it defines
    // stay out of the namespace runString() shares.
    PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
    PyDict_SetItemString(globals.get(), "__name__", RPyRef(pyText(QStringLiteral("rtemplate_streams"))).get());
    RPyRef result(PyEval_EvalCode(code.get(), globals.get(), globals.get()));
    if (!result) {
        error = RPythonRuntime::takeException();
        return false;
    }
    // PySys_GetObject returns borrowed references; the increments keep these stream objects alive
    // even if Python code later rebinds sys.stdout or sys.stderr.
    state().stdoutStream = PySys_GetObject("stdout");
    state().stderrStream = PySys_GetObject("stderr");
    Py_XINCREF(state().stdoutStream);
    Py_XINCREF(state().stderrStream);
    return true;
}

// Stream 2 goes to the error callback or C stderr, and any other number goes to output or stdout.
// Without a callback, the text is written and flushed at once.
void callOutput(int stream, const QByteArray &text, const QByteArray &source)
{
    RPythonOutputCallback callback = stream == 2 ? state().error : state().output;
    if (callback) {
        callback(text.constData(), source.constData());
        return;
    }
    std::FILE *target = stream == 2 ? stderr : stdout;
    std::fwrite(text.constData(), 1, size_t(text.size()), target);
    std::fflush(target);
}

} // namespace

QString pyToQString(PyObject *object)
{
    if (!object)
        return QString();
    if (PyUnicode_Check(object)) {
        Py_ssize_t size = 0;
        // Can fail, for instance on lone surrogates; the error is cleared and the result is empty.
        const char *data = PyUnicode_AsUTF8AndSize(object, &size);
        if (!data) {
            PyErr_Clear();
            return QString();
        }
        return QString::fromUtf8(data, int(size));
    }
    if (PyBytes_Check(object))
        return QString::fromUtf8(PyBytes_AsString(object), int(PyBytes_Size(object)));
    // The str() result is Python text, so the recursive call ends one level down.
    RPyRef text(PyObject_Str(object));
    if (!text) {
        PyErr_Clear();
        return QString();
    }
    return pyToQString(text.get());
}

bool RPythonRuntime::initialize(const QString &programName)
{
    RuntimeState &s = state();
    // The mutex lets concurrent first calls start only one interpreter. Setting attempted before
    // any step makes a failure final: later calls return false and keep initError.
    QMutexLocker locker(&pythonMutex());
    if (s.attempted)
        return s.initialized;
    s.attempted = true;
    initEngineResources();
    registerConsoleFunctions();

    if (Py_IsInitialized()) {
        s.initError = QStringLiteral("Another Python interpreter already runs in this process");
        return false;
    }
    if (!startInterpreter(programName, s.initError))
        return false;

    QString error;
    if (!installStreams(error)) {
        s.initError = QStringLiteral("Cannot set up the Python streams: ") + error;
        // Even on failure the interpreter runs and this thread holds the GIL. Saving the thread
        // state gives up the GIL and makes mainThreadState non-null, so acquire() still takes the
        // GIL for other threads.
        s.mainThreadState = PyEval_SaveThread();
        return false;
    }
    // Import both API modules once so that a broken module shows here.
    RPyRef templateApi(PyImport_ImportModule("RTemplateAPI"));
    RPyRef clientApi(PyImport_ImportModule("RClientAPI"));
    if (!templateApi || !clientApi) {
        s.initError = QStringLiteral("Cannot load the engine's Python modules: ") + takeException();
        s.mainThreadState = PyEval_SaveThread();
        return false;
    }
    s.initialized = true;
    // Hand the interpreter over: from now on every use goes through acquire().
    s.mainThreadState = PyEval_SaveThread();
    return true;
}

bool RPythonRuntime::isInitialized()
{
    return state().initialized;
}

QString RPythonRuntime::initializationError()
{
    return state().initError;
}

void RPythonRuntime::acquire()
{
    // The mutex is taken before the GIL. When no interpreter was ever started, a placeholder is
    // pushed so that release() stays balanced.
    pythonMutex().lock();
    if (state().initialized || state().mainThreadState)
        t_gilStates.push_back(PyGILState_Ensure());
    else
        t_gilStates.push_back(PyGILState_UNLOCKED);
}

void RPythonRuntime::release()
{
    // An unmatched release is logged and ignored without unlocking, so it never unlocks a mutex
    // this thread does not hold.
    if (t_gilStates.empty()) {
        qCWarning(lcTemplates, "Python lock released without being held");
        return;
    }
    const PyGILState_STATE gil = t_gilStates.back();
    t_gilStates.pop_back();
    // The same test as in acquire(), so only a state that came from PyGILState_Ensure is released.
    if (state().initialized || state().mainThreadState)
        PyGILState_Release(gil);
    pythonMutex().unlock();
}

int RPythonRuntime::depthOnThisThread()
{
    // 0 means this thread does not hold the lock.
    return int(t_gilStates.size());
}

void RPythonRuntime::setOutputCallbacks(RPythonOutputCallback output, RPythonOutputCallback error)
{
    state().output = output;
    state().error = error;
}

void RPythonRuntime::deliverOutput(int stream, const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    // The innermost pushed name, or empty when no source is pushed.
    const QByteArray source = state().sources.isEmpty() ? QByteArray()
                                                        : state().sources.last().toUtf8();
    QCoreApplication *app = QCoreApplication::instance();
    // With no application object, or on the application's thread, the callback runs at once.
    // Otherwise the lambda captures copies of the text and source, so they outlive this call.
    if (!app || QThread::currentThread() == app->thread()) {
        callOutput(stream, utf8, source);
        return;
    }
    // Python ran on another thread: the text reaches the callbacks from the
    // GUI thread's event loop, in the order printed.
    QMetaObject::invokeMethod(app, [stream, utf8, source]() { callOutput(stream, utf8, source); },
                              Qt::QueuedConnection);
}

void RPythonRuntime::flushOutput()
{
    // Skipped until start-up has fully succeeded. The pending exception is saved around the flush
    // calls, so the flush neither loses nor replaces an error that takeException() still has to
    // read.
    if (!state().initialized)
        return;
    acquire();
    PyObject *saved[3] = {nullptr, nullptr, nullptr};
    PyErr_Fetch(&saved[0], &saved[1], &saved[2]);
    for (PyObject *stream : {state().stdoutStream, state().stderrStream}) {
        if (!stream)
            continue;
        RPyRef result(PyObject_CallMethod(stream, "flush", nullptr));
        if (!result)
            PyErr_Clear();
    }
    PyErr_Restore(saved[0], saved[1], saved[2]);
    release();
}

bool RPythonRuntime::runString(const QString &code, const QString &sourceName, QString &error)
{
    // Called with no program name; after the first call it only reports the stored result. A
    // failure is also recorded as the last exception.
    if (!initialize()) {
        error = initializationError();
        setLastException(error);
        return false;
    }
    acquire();
    // The source is pushed before the code runs, so text printed by this code carries sourceName.
    pushSource(sourceName);
    bool ok = false;
    {
        const QByteArray utf8 = code.toUtf8();
        const QByteArray name = sourceName.toUtf8();
        RPyRef compiled(Py_CompileString(utf8.constData(), name.constData(), Py_file_input));
        if (!compiled) {
            error = takeException();
        } else {
            // Every runString() call shares __main__'s globals, so names defined by one run are
            // visible to the next.
            PyObject *mainModule = PyImport_AddModule("__main__"); // borrowed
            PyObject *globals = mainModule ? PyModule_GetDict(mainModule) : nullptr;
            if (!globals) {
                error = takeException();
            } else {
                if (!PyDict_GetItemString(globals, "__builtins__"))
                    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
                RPyRef result(PyEval_EvalCode(compiled.get(), globals, globals));
                if (!result)
                    error = takeException();
                else
                    ok = true;
            }
        }
    }
    // Flushed while the lock is held and the source is still pushed, so any leftover buffered text
    // still carries this source name.
    flushOutput();
    popSource();
    release();
    return ok;
}

QString RPythonRuntime::lastException()
{
    return state().lastException;
}

void RPythonRuntime::setLastException(const QString &text)
{
    state().lastException = text;
}

QString RPythonRuntime::takeException()
{
    // Needs the lock. PyErr_Fetch clears the error indicator; with no pending error the text
    // becomes "Unknown Python error".
    PyObject *type = nullptr;
    PyObject *value = nullptr;
    PyObject *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (!type) {
        const QString text = QStringLiteral("Unknown Python error");
        setLastException(text);
        return text;
    }
    // Normalising makes value an exception instance, and attaching the traceback lets
    // format_exception print the frames.
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback && value)
        PyException_SetTraceback(value, traceback);
    // Adopts the three fetched references, which are then released when the function returns.
    RPyRef typeRef(type), valueRef(value), tracebackRef(traceback);

    QString text;
    RPyRef module(PyImport_ImportModule("traceback"));
    if (module) {
        // format_exception returns a list of strings, each ending in a newline, and they are
        // joined in order.
        RPyRef lines(PyObject_CallMethod(module.get(), "format_exception", "OOO", type,
                                         value ? value : Py_None,
                                         traceback ? traceback : Py_None));
        if (lines && PyList_Check(lines.get())) {
            for (Py_ssize_t i = 0; i < PyList_Size(lines.get()); ++i)
                text += pyToQString(PyList_GetItem(lines.get(), i));
        }
    }
    if (PyErr_Occurred())
        PyErr_Clear();
    // Fallback when the traceback module gives nothing, for example "ValueError: bad value".
    if (text.isEmpty()) {
        const QString typeName = pyToQString(RPyRef(PyObject_GetAttrString(type, "__name__")).get());
        text = typeName + QStringLiteral(": ") + pyToQString(value);
        PyErr_Clear();
    }
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    setLastException(text);
    return text;
}

void RPythonRuntime::releaseObject(_object *object)
{
    // A null pointer is ignored. The lock is taken here, so callers such as destructors do not
    // need to hold it.
    if (!object)
        return;
    acquire();
    Py_DECREF(object);
    release();
}

void RPythonRuntime::collectGarbage()
{
    if (!state().initialized)
        return;
    acquire();
    RPyRef gc(PyImport_ImportModule("gc"));
    if (gc)
        RPyRef(PyObject_CallMethod(gc.get(), "collect", nullptr));
    // Clears any failure from the import or from collect(), so no error stays pending.
    PyErr_Clear();
    release();
}

void RPythonRuntime::pushSource(const QString &name)
{
    state().sources.append(name);
}

void RPythonRuntime::popSource()
{
    // Popping an empty stack does nothing.
    if (!state().sources.isEmpty())
        state().sources.removeLast();
}

// Links to the previous scope, so nested parses restore the outer one when they end.
RParseScope::RParseScope(RManager *manager) : m_manager(manager), m_previous(g_parseScope)
{
    g_parseScope = this;
}

RParseScope::~RParseScope()
{
    g_parseScope = m_previous;
    // A template that was installed but never taken is dropped here; takeInstalled() moves
    // ownership out to avoid that.
    if (m_installed)
        Py_DECREF(m_installed); // the lock is held by the parse
}

_object *RParseScope::takeInstalled()
{
    _object *object = m_installed;
    m_installed = nullptr;
    return object;
}

RParseScope *RParseScope::current()
{
    return g_parseScope;
}

RManager *RParseScope::currentManager()
{
    return g_parseScope ? g_parseScope->m_manager : nullptr;
}

bool RParseScope::install(_object *object, QString &error)
{
    // Refused outside a parse, and refused on a second install within the same parse. On success
    // the scope holds a new reference to the object.
    if (!g_parseScope) {
        error = QStringLiteral("installPyTemplate can only be called while a template file is parsed");
        return false;
    }
    if (g_parseScope->m_installed) {
        error = QStringLiteral("This template file already installed a template; a file holds one template");
        return false;
    }
    Py_INCREF(object);
    g_parseScope->m_installed = object;
    return true;
}

// Same nesting scheme as RParseScope, for the template whose callback is running.
RCallbackScope::RCallbackScope(const RTemplate *templ) : m_previous(g_callbackTemplate)
{
    g_callbackTemplate = templ;
}

RCallbackScope::~RCallbackScope()
{
    g_callbackTemplate = m_previous;
}

const RTemplate *RCallbackScope::current()
{
    return g_callbackTemplate;
}

} // namespace RTemplateEngine
