#pragma once

#include <QString>
#include <QVariant>

struct _object;

namespace RTemplateEngine {

class RManager;
class RTemplate;

// Receives printed Python text (UTF-8) and the name of the code that printed
// it; always called on the GUI thread.
typedef void (*RPythonOutputCallback)(const char *text, const char *source);

// The one embedded interpreter of the process and its lock. Internal to the
// engine: programs use RManager and RPythonLock.
class RPythonRuntime
{
public:
    // Starts the interpreter once, isolated from the user's environment and
    // on the system's standard library; later calls only report the result.
    static bool initialize(const QString &programName = QString());
    static bool isInitialized();
    static QString initializationError();

    // The process-wide Python lock: recursive, one thread at a time.
    static void acquire();
    static void release();
    static int depthOnThisThread();

    static void setOutputCallbacks(RPythonOutputCallback output, RPythonOutputCallback error);
    // Routes printed text (stream 1 output, 2 error) to the callbacks.
    static void deliverOutput(int stream, const QString &text);
    // Pushes what sys.stdout and sys.stderr still hold to the callbacks.
    static void flushOutput();

    // Runs code in the shared __main__ namespace.
    static bool runString(const QString &code, const QString &sourceName, QString &error);

    // The last Python error with its traceback.
    static QString lastException();
    static void setLastException(const QString &text);
    // Takes the pending Python exception, formats it with its traceback and
    // keeps it as the last exception. Needs the lock.
    static QString takeException();

    // Drops a reference taken by the engine (takes the lock itself).
    static void releaseObject(_object *object);
    static void collectGarbage();

    // The name shown beside printed text.
    static void pushSource(const QString &name);
    static void popSource();
};

// The parse being run, so that installPyTemplate reaches the manager doing
// it; and the template whose callback runs, for mapping lookups.
class RParseScope
{
public:
    explicit RParseScope(RManager *manager);
    ~RParseScope();
    RParseScope(const RParseScope &) = delete;
    RParseScope &operator=(const RParseScope &) = delete;

    _object *installed() const { return m_installed; }
    // Takes the template object handed over by the file (new reference).
    _object *takeInstalled();

    static RParseScope *current();
    static RManager *currentManager();
    // Called by the native module; false with a message when refused.
    static bool install(_object *object, QString &error);

private:
    RManager *m_manager;
    _object *m_installed = nullptr;
    RParseScope *m_previous;
};

class RCallbackScope
{
public:
    explicit RCallbackScope(const RTemplate *templ);
    ~RCallbackScope();
    RCallbackScope(const RCallbackScope &) = delete;
    RCallbackScope &operator=(const RCallbackScope &) = delete;
    static const RTemplate *current();

private:
    const RTemplate *m_previous;
};

} // namespace RTemplateEngine
