#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include <jobs/JobWindows.h>
#include <rtemplate/RConsoleContext.h>

class CRObject;
class InstanceDirectory;
class QAbstractItemView;
class QHFTCPSocket;
class QWidget;
class chunk;
class jobsBaseModel;

// The console's side of the callback record through which Python code (job
// templates, user scripts, the Python console, "console.py") reaches the
// farm: it fills the 29 slots of the template engine's ConsoleContext with
// the console's objects and with plain functions that answer through the
// one live ConsoleContext object, and hands the record to the framework
// library under the name "Console".
//
// Records handed out (jobs, chunks, instances, log entries) carry one
// reference taken here; the engine copies them into Python values and gives
// that reference back, so Python never holds a record the dispatcher may
// remove, and a record removed meanwhile lives until the copy is done.
class ConsoleContext : public QObject
{
    Q_OBJECT
public:
    // A script added through the API (never written to scripts.xml).
    struct ApiScript
    {
        QString actionName;
        QString groupName;
        int location = 4;
        QString content;
        int launchingContext = 0;
        QString launchingFilter;
    };

    // What the console plugs in for the parts that live in other
    // subsystems; an unset hook answers "nothing".
    struct Hooks
    {
        std::function<bool(quint64 mask)> hasRight;
        // Log entries of the event log model in row order, and by event id
        // (no references taken).
        std::function<QList<CRObject *>()> allLogs;
        std::function<CRObject *(int eventId)> logById;
        // The chunks selected in a chunks window, in selection order.
        std::function<QList<chunk *>(QWidget *chunksWindow)> selectedChunks;
        std::function<void(const ApiScript &script)> addScript;
    };

    // The console goes into slot 0; the context usually is its child.
    explicit ConsoleContext(void *console, QObject *parent = nullptr);
    ~ConsoleContext() override;
    ConsoleContext(const ConsoleContext &) = delete;
    ConsoleContext &operator=(const ConsoleContext &) = delete;

    // The live context the plain callbacks answer through, or none.
    static ConsoleContext *current();

    RTemplateEngine::ConsoleContext *record() { return &m_record; }
    // Hands the record to the framework library ("Console").
    void install();

    void setHooks(const Hooks &hooks) { m_hooks = hooks; }
    Hooks &hooks() { return m_hooks; }
    // The dispatcher socket every composed request goes out on.
    void setSocket(QHFTCPSocket *socket);
    QHFTCPSocket *socket() const;
    // Slots 1 to 3: the models. The instances come through their directory.
    void setModels(jobsBaseModel *jobs, InstanceDirectory *instances, void *instancesModel,
                   void *logsModel);
    // Keeps a directory for the life of the context and uses it for the
    // instances.
    void keepInstanceDirectory(std::unique_ptr<InstanceDirectory> directory);
    jobsBaseModel *jobsModel() const { return m_jobs; }
    // The console's makers of a job's windows, for the scripts that open them.
    void setJobWindows(const JobWindowFactories &windows) { m_jobWindows = windows; }
    const JobWindowFactories &jobWindows() const { return m_jobWindows; }
    InstanceDirectory *instances() const { return m_instances; }
    // Slot 4.
    void setMenuBar(void *menuBar);
    // Slots 5 to 8: set by a view just before it launches a script from its
    // own menu and reset to null right after.
    void setLaunchingJobView(QWidget *view);
    void setLaunchingHostView(QAbstractItemView *view);
    void setLaunchingLogView(QWidget *view);
    void setLaunchingChunksView(QWidget *view);

    // Printed Python text goes here (the Python console) once set; until
    // then it goes to the process's output.
    using PythonOutput = std::function<void(const QString &text, bool isError)>;
    void setPythonOutput(PythonOutput output);
    PythonOutput pythonOutput() const { return m_output; }

private:
    RTemplateEngine::ConsoleContext m_record;
    Hooks m_hooks;
    QPointer<QHFTCPSocket> m_socket;
    jobsBaseModel *m_jobs = nullptr;
    InstanceDirectory *m_instances = nullptr;
    std::unique_ptr<InstanceDirectory> m_ownedInstances;
    JobWindowFactories m_jobWindows;
    PythonOutput m_output;
};
