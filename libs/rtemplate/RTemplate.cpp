/*
 * Wraps a Python template object. create() reads the description map exported from a template file
 * into typed fields and owned item lists. Each callback method turns its Qt arguments into Python
 * API objects, calls the template method through RTemplateAPI._invoke, and converts the result
 * back. Every callback holds a CallbackRun while it works, so the lock, the current-template scope
 * and the source name are in place before Python runs, and printed text is flushed afterwards. A
 * Python error becomes an RTemplateException carrying the formatted traceback.
 */
#include "RPython.h"

#include "RPyConvert.h"
#include "RPythonLock.h"
#include "RPythonRuntime.h"
#include "RTemplate.h"
#include "RTemplateException.h"
#include "RTemplateItem.h"
#include "RTemplateRecords.h"

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RPropertiesMap.h>

#include <QCryptographicHash>

namespace RTemplateEngine {

namespace {

// One callback run: the lock, the template in charge of mapping lookups,
// the name beside printed text, and a flush of that text at the end.
class CallbackRun
{
public:
    // m_lock is declared before m_scope, so the lock is taken before the scope is set and before
    // the source is pushed. The destructor body flushes and pops while both are still held; then
    // the scope is restored, and the lock is released last.
    explicit CallbackRun(const RTemplate *templ) : m_scope(templ)
    {
        RPythonRuntime::pushSource(templ->getFileName());
    }
    ~CallbackRun()
    {
        RPythonRuntime::flushOutput();
        RPythonRuntime::popSource();
    }

private:
    RPythonLock m_lock;
    RCallbackScope m_scope;
};

RPyRef apiObject(const char *moduleName, const char *className, PyObject *arguments)
{
    // Any failed step returns null and leaves the Python error pending for the caller. The
    // arguments tuple is adopted, so its reference is dropped on every path; null arguments mean
    // an empty tuple.
    RPyRef module(PyImport_ImportModule(moduleName));
    if (!module)
        return RPyRef();
    RPyRef type(PyObject_GetAttrString(module.get(), className));
    if (!type)
        return RPyRef();
    RPyRef args(arguments ? arguments : PyTuple_New(0));
    return RPyRef(PyObject_CallObject(type.get(), args.get()));
}

[[noreturn]] void throwPythonError()
{
    // takeException() also clears the pending error and records it as the last exception.
    throw RTemplateException(RPythonRuntime::takeException());
}

// _invoke(template, name, args): the callback's result (new reference),
// RTemplateAPI._missing when the template lacks it, null on a Python error.
RPyRef invoke(PyObject *templ, const char *name, PyObject *argumentsTuple, bool *defined)
{
    // Adopted at once, so the caller's tuple is released even when the import fails.
    RPyRef args(argumentsTuple);
    RPyRef module(PyImport_ImportModule("RTemplateAPI"));
    if (!module)
        return RPyRef();
    RPyRef result(PyObject_CallMethod(module.get(), "_invoke", "OsO", templ, name, args.get()));
    if (!result)
        return RPyRef();
    RPyRef missing(PyObject_GetAttrString(module.get(), "_missing"));
    // Compared by identity with the module's sentinel. A missing method yields None with *defined
    // set to false, so callers that ignore defined see None.
    const bool isMissing = missing && result.get() == missing.get();
    if (defined)
        *defined = !isMissing;
    if (isMissing)
        return RPyRef::borrowed(Py_None);
    return result;
}

QString resultText(PyObject *result)
{
    // Null and None give empty text; anything else gives its str() text, for example 42 gives
    // "42".
    if (!result || result == Py_None)
        return QString();
    return pyToQString(result);
}

void readEvents(PyObject *fieldsObject, RTemplateItemsFields &fields)
{
    // The exported map runs from item name to a [text, number] pair; entries that are not exactly
    // two elements long are skipped.
    RPyRef exported(PyObject_CallMethod(fieldsObject, "_export", nullptr));
    if (!exported)
        throwPythonError();
    const QVariantMap events = pyToVariant(exported.get()).toMap();
    for (auto it = events.constBegin(); it != events.constEnd(); ++it) {
        const QVariantList event = it.value().toList();
        if (event.size() == 2)
            fields.setEvent(it.key(), RTemplateItemEvent(event.at(0).toString(), event.at(1).toInt()));
    }
}

PyObject *propertiesObject(const QVariantMap &entries)
{
    // Builds RPropertiesMap(dict). "(O)" adds its own reference to dict, so the local wrapper can
    // drop its own. The result is a new reference, or null with an error pending.
    RPyRef dict(variantToPy(entries));
    return apiObject("RTemplateAPI", "RPropertiesMap", Py_BuildValue("(O)", dict.get())).release();
}

void storeItems(const QVariantList &list, std::vector<std::unique_ptr<RTemplateItem>> &store,
                QList<RTemplateItem *> *made, QString &error)
{
    // Stops at the first unknown item type and sets error; items made before it stay in store.
    // store owns each item, and made only collects raw pointers.
    for (const QVariant &entry : list) {
        RTemplateItem *item = RTemplateItem::fromDescription(entry.toMap());
        if (!item) {
            error = QStringLiteral("Item \"%1\" has the unknown type %2")
                        .arg(entry.toMap().value(QStringLiteral("name")).toString())
                        .arg(entry.toMap().value(QStringLiteral("type")).toString());
            return;
        }
        store.emplace_back(item);
        if (made)
            made->append(item);
    }
}

} // namespace

RTemplate::~RTemplate()
{
    // releaseObject() takes the lock itself, so a template can be destroyed without the caller
    // holding it.
    RPythonRuntime::releaseObject(m_object);
}

RTemplate *RTemplate::create(_object *pyTemplate, const QVariantMap &d, const QString &fileName,
                             const QString &content, QString &error)
{
    // t owns pyTemplate from this point, so on any error return the unique_ptr deletes t and its
    // destructor releases the object; the caller must not release it again.
    std::unique_ptr<RTemplate> t(new RTemplate);
    t->m_object = pyTemplate;
    t->m_fileName = fileName;
    t->m_content = content;
    // MD5 of the content's UTF-8 bytes as 32 lowercase hex characters.
    t->m_md5 = QString::fromLatin1(
        QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Md5).toHex());

    const QVariant id = d.value(QStringLiteral("id"));
    if (!id.isValid()) {
        error = QStringLiteral("The template does not set its UID (setID is never called)");
        return nullptr;
    }
    bool numeric = false;
    // Any variant with an integer conversion is accepted, for example the text "12"; "abc" is
    // refused.
    t->m_id = id.toInt(&numeric);
    if (!numeric) {
        error = QStringLiteral("The template's UID is not a number");
        return nullptr;
    }
    t->m_name = d.value(QStringLiteral("name")).toString();
    t->m_description = d.value(QStringLiteral("description")).toString();
    t->m_logic = d.value(QStringLiteral("logic")).toInt();
    // Only the four listed values are accepted; a combination such as 3 is refused.
    if (t->m_logic != Multiframe && t->m_logic != ImageSlicing && t->m_logic != Broadcast
        && t->m_logic != SingleHost) {
        error = QStringLiteral("Unknown template logic %1 (expected 1, 2, 4 or 8)").arg(t->m_logic);
        return nullptr;
    }
    t->m_defaultPriority = d.value(QStringLiteral("defaultPriority")).toInt();
    t->m_defaultPools = d.value(QStringLiteral("defaultPools")).toString();
    t->m_defaultExcludedPools = d.value(QStringLiteral("defaultExcludedPools")).toString();
    t->m_maximumLicenses = d.value(QStringLiteral("maximumLicenses")).toInt();
    t->m_licensesGroup = d.value(QStringLiteral("licensesGroup")).toString();
    t->m_delayGroup = d.value(QStringLiteral("delayGroup")).toString();
    t->m_delay = d.value(QStringLiteral("delay")).toInt();
    t->m_additionalFlags = d.value(QStringLiteral("additionalFlags")).toBool();

    storeItems(d.value(QStringLiteral("items")).toList(), t->m_items, nullptr, error);
    if (!error.isEmpty())
        return nullptr;
    // Each entry is a [group name, item list] pair; malformed entries are skipped without an
    // error.
    const QVariantList groups = d.value(QStringLiteral("additionalItems")).toList();
    for (const QVariant &group : groups) {
        const QVariantList pair = group.toList();
        if (pair.size() != 2)
            continue;
        QList<RTemplateItem *> items;
        storeItems(pair.at(1).toList(), t->m_additionalItemStore, &items, error);
        if (!error.isEmpty())
            return nullptr;
        // The holder gets raw pointers; the items themselves are owned by m_additionalItemStore.
        t->m_additionalGroups.emplace_back(new RTemplateItemHolder(pair.at(0).toString(), items));
    }
    const QVariantMap mappings = d.value(QStringLiteral("mappings")).toMap();
    for (auto it = mappings.constBegin(); it != mappings.constEnd(); ++it)
        t->m_mappings.insert(it.key(), it.value().toString());

    t->m_multiframe = RTemplateMultiframe(d.value(QStringLiteral("multiframe")).toMap());
    t->m_imageSlicing = RTemplateImageSlicing(d.value(QStringLiteral("imageSlicing")).toMap());
    const QVariantList platforms = d.value(QStringLiteral("platforms")).toList();
    // Fixed order: index 0 is Windows, 1 Linux and 2 OSX. A missing entry gives an empty map
    // through value(i).
    const int codes[3] = {RTemplatePlatform::Windows, RTemplatePlatform::Linux, RTemplatePlatform::OSX};
    for (int i = 0; i < 3; ++i)
        t->m_platforms[i] = RTemplatePlatform(codes[i], platforms.value(i).toMap());
    return t.release();
}

QList<RTemplateItem *> RTemplate::getSubmissionItems() const
{
    QList<RTemplateItem *> items;
    for (const auto &item : m_items)
        items.append(item.get());
    return items;
}

QList<RTemplateItemHolder *> RTemplate::getSubmissionAdditionalItems() const
{
    QList<RTemplateItemHolder *> groups;
    for (const auto &group : m_additionalGroups)
        groups.append(group.get());
    return groups;
}

QString RTemplate::resolveMappingToJob(const QString &itemName) const
{
    // A name without a mapping maps to itself.
    return m_mappings.value(itemName, itemName);
}

const RTemplatePlatform *RTemplate::getPlatform(int code) const
{
    // Searches the three stored platforms; returns null when no code matches.
    for (const RTemplatePlatform &platform : m_platforms) {
        if (platform.getPlatformCode() == code)
            return &platform;
    }
    return nullptr;
}

bool RTemplate::fieldChanged(const QString &itemName, const QString &value, RTemplateItemsFields &fields)
{
    CallbackRun run(this);
    RPyRef fieldsObject = apiObject("RTemplateAPI", "RTemplateItemsFields", nullptr);
    if (!fieldsObject)
        throwPythonError();
    RPyRef name(pyText(itemName)), text(pyText(value));
    RPyRef result = invoke(m_object, "onFieldChanged",
                           Py_BuildValue("(OOO)", name.get(), text.get(), fieldsObject.get()), nullptr);
    // Events are read only after the callback succeeds. The result counts as true when it is None
    // or truthy, and as false for values such as False or 0.
    if (!result)
        throwPythonError();
    readEvents(fieldsObject.get(), fields);
    return result.get() == Py_None || PyObject_IsTrue(result.get()) != 0;
}

bool RTemplate::fieldActivatorChanged(const QString &itemName, bool active, RTemplateItemsFields &fields)
{
    CallbackRun run(this);
    RPyRef fieldsObject = apiObject("RTemplateAPI", "RTemplateItemsFields", nullptr);
    if (!fieldsObject)
        throwPythonError();
    RPyRef name(pyText(itemName));
    RPyRef result = invoke(m_object, "onFieldActivatorChanged",
                           Py_BuildValue("(OOO)", name.get(), active ? Py_True : Py_False,
                                         fieldsObject.get()),
                           nullptr);
    if (!result)
        throwPythonError();
    readEvents(fieldsObject.get(), fields);
    return result.get() == Py_None || PyObject_IsTrue(result.get()) != 0;
}

QString RTemplate::buildPresetCommandLine(const QVariantMap &items)
{
    CallbackRun run(this);
    RPyRef attributes(propertiesObject(items));
    if (!attributes)
        throwPythonError();
    RPyRef result = invoke(m_object, "onBuildAdditionalParameters",
                           Py_BuildValue("(O)", attributes.get()), nullptr);
    if (!result)
        throwPythonError();
    return resultText(result.get());
}

QString RTemplate::buildCommandLine(int platform, const QVariantMap &jobFields,
                                    const QVariantMap &jobAttributes, const QVariantMap &chunkFields,
                                    const QVariantMap &preferences, int instance)
{
    CallbackRun run(this);
    RPyRef fields(variantToPy(jobFields)), attributes(variantToPy(jobAttributes));
    RPyRef job = apiObject("RClientAPI", "RJob", Py_BuildValue("(OO)", fields.get(), attributes.get()));
    RPyRef chunkDict(variantToPy(chunkFields));
    RPyRef chunk = apiObject("RClientAPI", "RChunk", Py_BuildValue("(O)", chunkDict.get()));
    RPyRef prefs(propertiesObject(preferences));
    // All three objects are built first and checked together with a single test.
    if (!job || !chunk || !prefs)
        throwPythonError();
    bool defined = false;
    RPyRef result = invoke(m_object, "onBuildCommandLine",
                           Py_BuildValue("(iOOOi)", platform, job.get(), chunk.get(), prefs.get(), instance),
                           &defined);
    if (!result)
        throwPythonError();
    // Unlike the other callbacks, a missing onBuildCommandLine is an error. The text is also
    // stored as the last exception, so lastException() reports it.
    if (!defined) {
        const QString text = QStringLiteral("Template %1 (%2) does not define onBuildCommandLine")
                                 .arg(m_name)
                                 .arg(m_id);
        RPythonRuntime::setLastException(text);
        throw RTemplateException(text);
    }
    return resultText(result.get());
}

QString RTemplate::buildPresetCommandLine(const RClientLib::RPropertiesMap &items)
{
    return buildPresetCommandLine(RTemplateRecords::properties(items));
}

QString RTemplate::buildCommandLine(int platform, const RClientLib::RJob &job, const RClientLib::RChunk &chunk,
                                    const RClientLib::RPropertiesMap &preferences, int instance)
{
    return buildCommandLine(platform, RTemplateRecords::jobFields(job), RTemplateRecords::jobAttributes(job),
                            RTemplateRecords::chunkFields(chunk), RTemplateRecords::properties(preferences),
                            instance);
}

int RTemplate::applicationFinder(QString &moduleName, QString &moduleTag)
{
    CallbackRun run(this);
    // The two RStringRef objects act as out-parameters and are read back through getString() after
    // the callback.
    RPyRef name = apiObject("RTemplateAPI", "RStringRef", nullptr);
    RPyRef tag = apiObject("RTemplateAPI", "RStringRef", nullptr);
    if (!name || !tag)
        throwPythonError();
    RPyRef result = invoke(m_object, "onApplicationFinder", Py_BuildValue("(OO)", name.get(), tag.get()), nullptr);
    if (!result)
        throwPythonError();
    moduleName = pyToQString(RPyRef(PyObject_CallMethod(name.get(), "getString", nullptr)).get());
    moduleTag = pyToQString(RPyRef(PyObject_CallMethod(tag.get(), "getString", nullptr)).get());
    // Clears any getString() failure, which leaves that string empty.
    PyErr_Clear();
    const QVariant kind = pyToVariant(result.get());
    // None gives 0, and so does a result with no integer conversion.
    return kind.isValid() ? kind.toInt() : 0;
}

namespace {
bool preferencesCall(PyObject *templ, const char *name, PyObject *first, PyObject *second,
                     QVariantMap &preferences)
{
    // The preferences travel in and out: they are sent as an RPropertiesMap and read back through
    // _export(), replacing the caller's map even when the callback returns false. The result is
    // true only when it is truthy, so None counts as false here.
    RPyRef prefs(propertiesObject(preferences));
    if (!prefs)
        throwPythonError();
    RPyRef args(second ? Py_BuildValue("(OOO)", first, second, prefs.get())
                       : Py_BuildValue("(OO)", first, prefs.get()));
    // release() hands the tuple's ownership to invoke().
    RPyRef result = invoke(templ, name, args.release(), nullptr);
    if (!result)
        throwPythonError();
    RPyRef exported(PyObject_CallMethod(prefs.get(), "_export", nullptr));
    if (!exported)
        throwPythonError();
    preferences = pyToVariant(exported.get()).toMap();
    return result.get() != Py_None && PyObject_IsTrue(result.get()) == 1;
}
} // namespace

bool RTemplate::findApplication(const QString &folder, QVariantMap &preferences)
{
    CallbackRun run(this);
    RPyRef path(pyText(folder));
    return preferencesCall(m_object, "onFindApplication", path.get(), nullptr, preferences);
}

bool RTemplate::moduleFound(const QString &executable, const QString &path, QVariantMap &preferences)
{
    CallbackRun run(this);
    RPyRef module(pyText(executable)), folder(pyText(path));
    return preferencesCall(m_object, "onModuleFound", module.get(), folder.get(), preferences);
}

QVariant RTemplate::callCallback(const QString &name, const QVariantList &arguments, bool *defined)
{
    CallbackRun run(this);
    // The argument list becomes a Python list and then a tuple of positional arguments. A missing
    // callback gives None, which comes back as an invalid QVariant with *defined false.
    RPyRef args(variantToPy(arguments));
    RPyRef tuple(PyList_AsTuple(args.get()));
    const QByteArray callbackName = name.toUtf8();
    RPyRef result = invoke(m_object, callbackName.constData(), tuple.release(), defined);
    if (!result)
        throwPythonError();
    return pyToVariant(result.get());
}

} // namespace RTemplateEngine
