/*
 * Keeps a set of reference-counted templates ordered by UID and builds each template by running
 * its source file in the embedded Python interpreter. parsePython takes the Python lock and tells
 * the runtime which file is running, so its printed output is credited to that file.
 * runTemplateFile then compiles and runs the text inside an RParseScope, which catches the object
 * the file hands to installPyTemplate; that object's _export() result becomes the template's
 * description. The set holds one reference per template: adding a template retains it, and
 * unloading, replacing or clearing releases it. The process-wide manager lives in g_uniqueManager,
 * which getUniqueClass creates on first use and destroyClass resets.
 */
#include "RPython.h"

#include "RManager.h"
#include "RPyConvert.h"
#include "RPythonLock.h"
#include "RPythonRuntime.h"
#include "RTemplate.h"

namespace RTemplateEngine {

namespace {
// destroyClass sets this back to null when it deletes this manager, so getUniqueClass never
// returns a deleted manager.
RManager *g_uniqueManager = nullptr;

// Runs a template file in a fresh namespace and takes what it installed.
// Needs the lock. Null with `error` set on failure.
RTemplate *runTemplateFile(RManager *manager, const QString &text, const QString &fileName,
                           QString &error)
{
    // The scope must exist before the code is evaluated. While it lives,
    // RParseScope::currentManager() returns this manager, and takeInstalled() later gives back
    // what the file passed to installTemplate.
    RParseScope scope(manager);
    const QByteArray source = text.toUtf8();
    const QByteArray name = fileName.toUtf8();
    // Py_CompileString reads a NUL-terminated C string, so a NUL inside the text would silently
    // cut the source short; such files are refused instead.
    if (source.contains('\0')) {
        error = QStringLiteral("The template file %1 contains a NUL character").arg(fileName);
        return nullptr;
    }
    RPyRef code(Py_CompileString(source.constData(), name.constData(), Py_file_input));
    if (!code) {
        error = RPythonRuntime::takeException();
        return nullptr;
    }
    // Each file gets its own globals dictionary, so names defined by one template file are never
    // visible to another or to the shared __main__.
    RPyRef globals(PyDict_New());
    PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
    // PyDict_SetItemString keeps its own reference, so the temporary RPyRef drops the new string
    // right after the call.
    PyDict_SetItemString(globals.get(), "__name__", RPyRef(pyText(QStringLiteral("__rtemplate__"))).get());
    PyDict_SetItemString(globals.get(), "__file__", RPyRef(pyText(fileName)).get());
    RPyRef result(PyEval_EvalCode(code.get(), globals.get(), globals.get()));
    if (!result) {
        error = RPythonRuntime::takeException();
        return nullptr;
    }
    // This branch is reached by a file that ran without error but never installed a template. No
    // Python exception is pending here, so the message is recorded by hand for
    // getPyExceptionStr().
    RPyRef installed(scope.takeInstalled());
    if (!installed) {
        error = QStringLiteral("The template file %1 installs no template: it must create one "
                               "instance of its template class and pass it to "
                               "manager.installPyTemplate()")
                    .arg(fileName);
        RPythonRuntime::setLastException(error);
        return nullptr;
    }
    // _export is called with no arguments. If its result is not a mapping, toMap() yields an empty
    // description, and RTemplate::create decides whether that is acceptable.
    RPyRef exported(PyObject_CallMethod(installed.get(), "_export", nullptr));
    if (!exported) {
        error = RPythonRuntime::takeException();
        return nullptr;
    }
    const QVariantMap description = pyToVariant(exported.get()).toMap();
    // release() gives up RPyRef's reference so it is not dropped here; the Python object goes on
    // to RTemplate::create.
    RTemplate *templ = RTemplate::create(installed.release(), description, fileName, text, error);
    if (!templ)
        RPythonRuntime::setLastException(error);
    return templ;
}
} // namespace

bool RManager::initializePythonPath(bool isolated, const QString &programName)
{
    // The interpreter is always isolated; the flag is kept for callers.
    Q_UNUSED(isolated);
    return RPythonRuntime::initialize(programName);
}

// Makes a start attempt before answering, so the error reflects a real try even if nothing has
// used Python yet.
QString RManager::initializationError()
{
    RPythonRuntime::initialize();
    return RPythonRuntime::initializationError();
}

// With create false this may return null and never starts the interpreter.
RManager *RManager::getUniqueClass(bool create)
{
    if (!g_uniqueManager && create) {
        RPythonRuntime::initialize();
        g_uniqueManager = new RManager;
    }
    return g_uniqueManager;
}

void RManager::destroyUniqueClass()
{
    delete g_uniqueManager;
    g_uniqueManager = nullptr;
}

// The new manager is independent: it is never stored as the process-wide one.
RManager *RManager::allocateClass()
{
    RPythonRuntime::initialize();
    return new RManager;
}

void RManager::destroyClass(RManager *manager)
{
    if (manager == g_uniqueManager)
        g_uniqueManager = nullptr;
    delete manager;
}

RManager::~RManager()
{
    clear();
}

void RManager::registerPythonOutputCallbacks(RPythonOutputCallback output, RPythonOutputCallback error)
{
    RPythonRuntime::setOutputCallbacks(output, error);
}

RTemplate *RManager::parsePython(const QString &text, const QString &fileName, bool replaceExisting,
                                 QString &error, bool keep)
{
    // Cleared first, so a successful call leaves an empty message.
    error.clear();
    if (!RPythonRuntime::initialize()) {
        error = RPythonRuntime::initializationError();
        RPythonRuntime::setLastException(error);
        return nullptr;
    }
    RTemplate *templ = nullptr;
    {
        // The lock covers only the Python run. flushOutput hands over any partial printed line
        // while fileName is still the current source, and only then is the source popped.
        RPythonLock lock;
        RPythonRuntime::pushSource(fileName);
        templ = runTemplateFile(this, text, fileName, error);
        RPythonRuntime::flushOutput();
        RPythonRuntime::popSource();
    }
    // With keep false the parsed template returns with its single reference and the set is left
    // untouched.
    if (!templ || !keep)
        return templ;

    // Example: the set holds A under UID 5 and the new file also declares 5. Without
    // replaceExisting, the new template's only reference is released and null is returned. With
    // replaceExisting, A loses the set's reference, the insert overwrites its pointer, and the new
    // template ends with two references (the caller's and the set's).
    const int uid = templ->getID();
    if (RTemplate *existing = m_templates.value(uid, nullptr)) {
        if (!replaceExisting) {
            error = QStringLiteral("UID %1 of %2 is already used by the template %3 (%4)")
                        .arg(uid)
                        .arg(fileName, existing->getName(), existing->getFileName());
            RPythonRuntime::setLastException(error);
            templ->Release();
            return nullptr;
        }
        existing->Release();
    }
    templ->Retain(); // the set's reference; the caller keeps the first one
    m_templates.insert(uid, templ);
    return templ;
}

bool RManager::runPythonString(const QString &code, const QString &sourceName, QString &error)
{
    error.clear();
    return RPythonRuntime::runString(code, sourceName, error);
}

// Adds the caller's reference that every lookup promises; null passes through unchanged.
RTemplate *RManager::retained(RTemplate *templ) const
{
    if (templ)
        templ->Retain();
    return templ;
}

RTemplate *RManager::getTemplate(int uid) const
{
    return retained(m_templates.value(uid, nullptr));
}

RTemplate *RManager::getTemplateByFilename(const QString &fileName) const
{
    // Scans in UID order, so if two templates share a file name the lower UID wins.
    for (RTemplate *templ : m_templates) {
        if (templ->getFileName() == fileName)
            return retained(templ);
    }
    return nullptr;
}

RTemplate *RManager::getFirstTemplate() const
{
    return m_templates.isEmpty() ? nullptr : retained(m_templates.first());
}

RTemplate *RManager::getNextTemplate(int uid) const
{
    // upperBound finds the first key strictly greater, so `uid` need not be in the set. With UIDs
    // {2, 5, 9}: 5 and 6 both give 9, and 9 gives null.
    auto it = m_templates.upperBound(uid);
    return it == m_templates.end() ? nullptr : retained(it.value());
}

RTemplate *RManager::getTemplateAt(int index) const
{
    if (index < 0 || index >= m_templates.size())
        return nullptr;
    // Counts by position in UID order; stepping a QMap iterator is linear in `index`.
    return retained((m_templates.begin() + index).value());
}

int RManager::getTemplatesCount() const
{
    return m_templates.size();
}

int RManager::getNextFreeUID() const
{
    if (m_templates.isEmpty())
        return 1;
    // qMax covers sets whose highest UID is below 1: keys {4, 7} give 8, but keys {-3} give 1
    // rather than -2.
    return qMax(1, m_templates.lastKey() + 1);
}

bool RManager::unloadTemplate(int uid)
{
    // take() removes the entry and returns null for an unknown UID, so nothing is released twice.
    RTemplate *templ = m_templates.take(uid);
    if (!templ)
        return false;
    m_hashes.remove(uid);
    templ->Release();
    return true;
}

void RManager::clear()
{
    // The map is copied and the members are emptied before any release, so the set is already
    // empty while the releases run.
    const QMap<int, RTemplate *> templates = m_templates;
    m_templates.clear();
    m_hashes.clear();
    for (RTemplate *templ : templates)
        templ->Release();
}

void RManager::copyFrom(const RManager *other)
{
    if (!other || other == this)
        return;
    // Drops this set's own references first, then takes one new reference for each shared
    // template. The hash map is copied as it stands, not rebuilt from the templates.
    clear();
    for (RTemplate *templ : other->m_templates) {
        templ->Retain();
        m_templates.insert(templ->getID(), templ);
    }
    m_hashes = other->m_hashes;
}

void RManager::flushGC()
{
    RPythonRuntime::collectGarbage();
}

QString RManager::resolveMappingToJob(int uid, const QString &itemName) const
{
    RTemplate *templ = m_templates.value(uid, nullptr);
    // An unknown UID leaves the item name as the attribute.
    return templ ? templ->resolveMappingToJob(itemName) : itemName;
}

bool RManager::validateJobSubmission(int templateId, int packetType, QString &error) const
{
    RTemplate *templ = m_templates.value(templateId, nullptr);
    if (!templ) {
        error = QStringLiteral("The job's template (UID %1) is not available").arg(templateId);
        return false;
    }
    // The packet type must equal the template's logic value exactly.
    if (packetType != templ->getTemplateLogic()) {
        error = QStringLiteral("The job's packet type %1 does not match the logic %2 of the template %3")
                    .arg(packetType)
                    .arg(templ->getTemplateLogic())
                    .arg(templ->getName());
        return false;
    }
    return true;
}

void RManager::acquirePython()
{
    // Starts the interpreter if needed before taking the lock.
    RPythonRuntime::initialize();
    RPythonRuntime::acquire();
}

void RManager::releasePython()
{
    RPythonRuntime::release();
}

QString RManager::getPyExceptionStr() const
{
    // One runtime-wide value, shared by every manager.
    return RPythonRuntime::lastException();
}

} // namespace RTemplateEngine
