#pragma once

#include "RTemplateHash.h"

#include <QMap>
#include <QString>

namespace RClientLib {
class RJob;
class RStringRef;
} // namespace RClientLib

namespace RTemplateEngine {

class RTemplate;

// Receives printed Python text (UTF-8) and the name of the code that printed
// it ("<console>", a template's file name ...).
typedef void (*RPythonOutputCallback)(const char *text, const char *source);

// A set of job templates, by UID, on the process's embedded Python.
//
// One interpreter serves every manager; the process-wide manager comes from
// getUniqueClass(), further independent ones from allocateClass(). Texts are
// QString everywhere; bytes from files or the network are UTF-8.
//
// Lookups return a template with one reference for the caller, who gives
// it back with RTemplate::Release().
class RManager
{
public:
    // Starts the embedded interpreter (isolated from the user's Python
    // environment, on the system's standard library). Optional: the first
    // use starts it too. False when it cannot start; the reason is then in
    // initializationError() and every Python operation fails with it.
    static bool initializePythonPath(bool isolated = true, const QString &programName = QString());
    static QString initializationError();

    static RManager *getUniqueClass(bool create = true);
    static void destroyUniqueClass();
    static RManager *allocateClass();
    static void destroyClass(RManager *manager);

    // Printed text of any Python code goes to these, on the GUI thread, one
    // or more whole lines at a time (what is left is flushed at the end of
    // every run). Without callbacks it goes to the process's stdout/stderr.
    static void registerPythonOutputCallbacks(RPythonOutputCallback output, RPythonOutputCallback error);

    // Parses a template file. The file runs in a fresh namespace and must
    // hand exactly one template to manager.installPyTemplate().
    //
    // The flags:
    //   keep == false            check only: the template is parsed and
    //                            returned but the set does not change
    //                            (replaceExisting is not looked at);
    //   keep, !replaceExisting   the template joins the set; a UID already
    //                            in the set refuses the file with an error;
    //   keep, replaceExisting    the template joins the set under its UID,
    //                            replacing the template that had it.
    // So start-up passes (false, true), a check (false, false) and an update
    // (true, true).
    //
    // Returns the template with one reference for the caller, or null with
    // `error` set. Takes the Python lock itself.
    RTemplate *parsePython(const QString &text, const QString &fileName, bool replaceExisting,
                           QString &error, bool keep);
    // The same with the error text in an RStringRef (UTF-8).
    RTemplate *parsePython(const QString &text, const QString &fileName, bool replaceExisting,
                           RClientLib::RStringRef &error, bool keep);

    // Runs code in the interpreter's shared __main__ namespace (state is
    // kept between runs). A failure, SystemExit and KeyboardInterrupt
    // included, gives false with the traceback in `error`.
    bool runPythonString(const QString &code, const QString &sourceName, QString &error);
    bool runPythonString(const QString &code, const QString &sourceName, RClientLib::RStringRef &error);

    RTemplate *getTemplate(int uid) const;
    RTemplate *getTemplateByFilename(const QString &fileName) const;
    // Enumeration by ascending UID: the first, then the one after `uid`.
    RTemplate *getFirstTemplate() const;
    RTemplate *getNextTemplate(int uid) const;
    RTemplate *getTemplateAt(int index) const;
    int getTemplatesCount() const;
    // One above the highest UID in use, at least 1.
    int getNextFreeUID() const;

    bool unloadTemplate(int uid);
    void clear();
    // Becomes a copy of the other manager's set (the templates are shared).
    void copyFrom(const RManager *other);
    // Lets Python free what dropped templates left behind.
    void flushGC();

    // The job attribute that stores an item: the template's mapping, or the
    // item name itself when the item (or the template) is not mapped.
    QString resolveMappingToJob(int uid, const QString &itemName) const;
    // Whether a job's template and logic fit this set.
    bool validateJobSubmission(int templateId, int packetType, QString &error) const;
    // A job is refused when this set lacks its template, its packet type is
    // not the template's logic, or a mandatory template field that is
    // enabled holds nothing.
    bool validateJobSubmission(const RClientLib::RJob &job, QString &error) const;
    bool validateJobSubmission(const RClientLib::RJob &job, RClientLib::RStringRef &error) const;

    // The process-wide Python lock, recursive; every acquire needs one
    // release. RPythonLock does both.
    void acquirePython();
    void releasePython();
    // The last Python error (with traceback) of any template or run.
    QString getPyExceptionStr() const;

    // Hash maps (see HashesMapFormat.md for the text form).
    void fillInternalHashesMap();
    RTemplateHashesMap getInternalHashesMap() const { return m_hashes; }
    static QByteArray marshallHashesMap(const RTemplateHashesMap &map);
    // False (and `map` unchanged) for text that is not a hash map.
    static bool unmarshallHashesMap(const QByteArray &text, RTemplateHashesMap &map,
                                    QString *error = nullptr);
    // Against `other` (the wanted set): templates to fetch are new there or
    // differ in MD5 or file name; templates to remove are here only. Both
    // ordered by UID.
    void calculateHashesDiffs(const RTemplateHashesMap &other, RTemplateHashesMap &toFetch,
                              RTemplateHashesMap &toRemove) const;
    static void deleteHashesMap(RTemplateHashesMap &map);
    void updateTemplateHash(const RTemplate *templ);

    ~RManager();
    RManager(const RManager &) = delete;
    RManager &operator=(const RManager &) = delete;

private:
    RManager() = default;
    RTemplate *retained(RTemplate *templ) const;

    QMap<int, RTemplate *> m_templates;   // one reference each
    RTemplateHashesMap m_hashes;
};

} // namespace RTemplateEngine
