/*
 * Builds the console's callback record for the template engine and keeps the one live context that
 * answers it. The constructor stores the console pointer and plain functions in the record's slots
 * and makes itself current through g_context. Each slot function reaches the models, the instance
 * directory, the hooks or the socket only through that global, and does nothing or answers false
 * or null while no context is live. Queries hand out records with one reference taken by
 * retained(). Actions compose newline-separated text and send it on the dispatcher socket. The
 * framework library sees the record only after install(), and the destructor withdraws it, the
 * Python callbacks and the global.
 */
#include "ConsoleContext.h"

#include "InstanceDirectory.h"

#include <rnet/DispatcherMessageCodes.h>
#include <rnet/QHFTCPSocket.h>

#include <jobs/chunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RNode.h>
#include <rframework/CRObject.h>
#include <rframework/RFramework.h>
#include <rtemplate/RManager.h>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <QVector>

#include <cstdio>

using RTemplateEngine::RManager;
// Record names the engine's struct, so an unqualified ConsoleContext in this file stays the
// console's own class.
typedef RTemplateEngine::ConsoleContext Record;

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object,
// so a newer context stays current.
ConsoleContext *g_context = nullptr;

QString text(const char *value)
{
    // A null pointer from the engine becomes a null QString instead of being read.
    return value ? QString::fromUtf8(value) : QString();
}

// Composed requests go out with the value 0; the socket's answer is not
// looked at (the dispatcher's replies tell what happened).
void compose(int code, const QString &payload)
{
    // The request is dropped when there is no context or socket; because the socket is held
    // through a QPointer, a destroyed socket reads as null here.
    if (g_context && g_context->socket())
        g_context->socket()->send(code, payload.toUtf8(), 0);
}

jobsBaseModel *jobs()
{
    return g_context ? g_context->jobsModel() : nullptr;
}

InstanceDirectory *instances()
{
    return g_context ? g_context->instances() : nullptr;
}

// Takes the one reference the engine gives back after copying; null passes through, so a failed
// lookup still yields null.
template <class T>
T *retained(T *object)
{
    if (object)
        object->Retain();
    return object;
}

// ---- slots 9 to 28 ---------------------------------------------------------

bool hasRight(quint64 mask)
{
    // An unset hasRight hook or a missing context denies the right.
    return g_context && g_context->hooks().hasRight && g_context->hooks().hasRight(mask);
}

bool sendMessage(int code, const QByteArray *payload, int value)
{
    if (!g_context || !g_context->socket())
        return false;
    // A null payload goes out as an empty array; unlike compose, the caller's value and the
    // socket's result are passed through.
    return g_context->socket()->send(code, payload ? *payload : QByteArray(), value);
}

void getSelectedInstanceIds(QVector<int> *nodeIds, void *nodesView)
{
    InstanceDirectory *directory = instances();
    auto *view = static_cast<QAbstractItemView *>(nodesView);
    if (!nodeIds || !view || !directory || !view->selectionModel())
        return;
    // Selected rows belong to the view's model, so when that model is a proxy they are mapped to
    // the source model the directory indexes.
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(view->model());
    for (const QModelIndex &row : view->selectionModel()->selectedRows(0)) {
        const QModelIndex source = proxy ? proxy->mapToSource(row) : row;
        const int id = directory->nodeIdAt(source);
        // -1 means the directory has no node for the row, and that row is skipped.
        if (id != -1)
            nodeIds->append(id);
    }
}

// Either out pointer may be null; jobId ends as the job of the last non-null selected chunk and
// stays untouched when nothing is selected.
void getSelectedChunkIds(int *jobId, QVector<int> *chunkIds, void *chunksWindow)
{
    if (!g_context || !g_context->hooks().selectedChunks || !chunksWindow)
        return;
    const QList<chunk *> selected =
        g_context->hooks().selectedChunks(static_cast<QWidget *>(chunksWindow));
    for (const chunk *item : selected) {
        if (!item)
            continue;
        if (chunkIds)
            chunkIds->append(item->getChunkId());
        if (jobId)
            *jobId = item->getJobId();
    }
}

// Appends without clearing out, each node carrying one reference.
void getAllInstances(QVector<RClientLib::RNode *> *out)
{
    if (InstanceDirectory *directory = instances()) {
        for (RClientLib::RNode *node : directory->instances())
            if (node && out)
                out->append(retained(node));
    }
}

void getInstanceById(int nodeId, RClientLib::RNode **out)
{
    // *out is always written when given, with null when there is no directory or no such node.
    if (!out)
        return;
    InstanceDirectory *directory = instances();
    *out = directory ? retained(directory->instanceById(nodeId)) : nullptr;
}

void getInstanceByName(const char *name, RClientLib::RNode **out)
{
    if (!out)
        return;
    InstanceDirectory *directory = instances();
    *out = directory ? retained(directory->instanceByName(text(name))) : nullptr;
}

void getJobChunks(int jobId, QVector<RClientLib::RChunk *> *out)
{
    const job *owner = jobs() ? jobs()->findJob(jobId) : nullptr;
    // out is left untouched when the job or its chunk list is missing.
    if (!owner || !owner->chunks() || !out)
        return;
    for (chunk *item : *owner->chunks())
        if (item)
            out->append(retained(item));
}

void getChunk(int jobId, int chunkId, RClientLib::RChunk **out)
{
    // *out is cleared first so every early return and a failed search leave null; the first chunk
    // whose getId() equals chunkId wins.
    if (!out)
        return;
    *out = nullptr;
    const job *owner = jobs() ? jobs()->findJob(jobId) : nullptr;
    if (!owner || !owner->chunks())
        return;
    for (chunk *item : *owner->chunks()) {
        if (item && item->getId() == chunkId) {
            *out = retained(item);
            return;
        }
    }
}

void setChunkStatus(int jobId, int chunkId, int kind)
{
    int code = 0;
    // Only kinds 4 and 1 become requests; any other kind sends nothing. For job 7, chunk 3 and
    // kind 4 the CompleteChunks payload is "7\n3\n".
    if (kind == 4)
        code = MessageCode::CompleteChunks;
    else if (kind == 1)
        code = MessageCode::RequeueChunks;
    if (code)
        compose(code, QStringLiteral("%1\n%2\n").arg(jobId).arg(chunkId));
}

void openJobChunks(int jobId)
{
    job *target = jobs() ? jobs()->findJob(jobId) : nullptr;
    // Only jobs of type 0 that have no chunks view yet get one. The chunks are requested from the
    // dispatcher first, then the view is prepared. g_context is non-null here because jobs()
    // returned a model.
    if (!target || target->getJobType() != 0 || target->hasChunksView())
        return;
    compose(MessageCode::ChunksRequest, QStringLiteral("%1\n").arg(jobId));
    target->prepareChunksView(g_context->jobWindows());
}

// Depth-first with the parent before its children, each retained; the recursion is as deep as the
// job nesting.
void appendWithChildren(job *item, QVector<RClientLib::RJob *> *out)
{
    out->append(retained(item));
    for (job *child : item->children())
        if (child)
            appendWithChildren(child, out);
}

void getAllJobs(QVector<RClientLib::RJob *> *out)
{
    if (!jobs() || !out)
        return;
    // Each root is followed by all its descendants before the next root.
    for (job *item : jobs()->rootJobs())
        if (item)
            appendWithChildren(item, out);
}

void getJobById(int jobId, RClientLib::RJob **out)
{
    if (out)
        *out = jobs() ? retained(jobs()->findJob(jobId)) : nullptr;
}

void moveJob(int folderId, int jobId)
{
    // Moving a job into itself is refused locally; otherwise the payload is the folder id, then
    // the job id, each on its own line.
    if (folderId != jobId)
        compose(MessageCode::MoveJobsToFolder, QStringLiteral("%1\n%2\n").arg(folderId).arg(jobId));
}

void sendPythonRequest(int number, const char *first, const char *second, bool flag)
{
    // The payload has four lines: number, both strings (null ones empty) and 1 or 0. For 5, "a",
    // "b", true it is "5\na\nb\n1\n".
    compose(MessageCode::PythonApiCall, QStringLiteral("%1\n%2\n%3\n%4\n")
                                            .arg(number)
                                            .arg(text(first), text(second),
                                                 flag ? QStringLiteral("1") : QStringLiteral("0")));
}

void sendJob(int code, RClientLib::RJob *record)
{
    if (!record || !g_context || !g_context->socket())
        return;
    QByteArray payload = record->Marshall(nullptr);
    // Marshall's bytes are cut at the first NUL, so nothing after a terminator is sent; with no
    // NUL the whole buffer goes out.
    const int end = payload.indexOf('\0');
    if (end >= 0)
        payload.truncate(end);
    g_context->socket()->send(code, payload, 0);
}

void submitJob(RClientLib::RJob *record)
{
    // Submitting and editing differ only in the message code.
    sendJob(MessageCode::SubmitJob, record);
}

void editJob(RClientLib::RJob *record)
{
    sendJob(MessageCode::EditJob, record);
}

void getAllLogs(QVector<CRObject *> *out)
{
    if (!g_context || !g_context->hooks().allLogs || !out)
        return;
    // The hook's list carries no references, so each entry is retained here for the engine.
    for (CRObject *entry : g_context->hooks().allLogs())
        if (entry)
            out->append(retained(entry));
}

void getLogById(int eventId, CRObject **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (g_context && g_context->hooks().logById)
        *out = retained(g_context->hooks().logById(eventId));
}

void addScript(const char *actionName, const char *groupName, int location, const char *content,
               int launchingContext, const char *launchingFilter)
{
    if (!g_context || !g_context->hooks().addScript)
        return;
    // Null C strings become null QStrings; without the addScript hook the script is dropped.
    ConsoleContext::ApiScript script;
    script.actionName = text(actionName);
    script.groupName = text(groupName);
    script.location = location;
    script.content = text(content);
    script.launchingContext = launchingContext;
    script.launchingFilter = text(launchingFilter);
    g_context->hooks().addScript(script);
}

// ---- Python output -----------------------------------------------------------

void printed(const char *value, bool isError)
{
    // Goes to the Python console once an output is set, otherwise straight to stdout or stderr; a
    // null value prints nothing.
    if (g_context && g_context->pythonOutput())
        g_context->pythonOutput()(text(value), isError);
    else
        std::fputs(value ? value : "", isError ? stderr : stdout);
}

void outputCallback(const char *value, const char *)
{
    // The second engine argument is ignored by both callbacks.
    printed(value, false);
}

void errorCallback(const char *value, const char *)
{
    printed(value, true);
}

template <class Function>
void put(Record &record, Record::Slot slot, Function function)
{
    // Functions are stored as untyped pointers, so the engine must cast each back to exactly the
    // signature defined above; a changed parameter list here is not caught at compile time.
    record.entries[slot] = reinterpret_cast<void *>(function);
}

} // namespace

ConsoleContext::ConsoleContext(void *console, QObject *parent)
    : QObject(parent)
{
    // Slot 0 holds the console. The context becomes current at once, replacing any earlier one,
    // but the framework sees the record only after install().
    m_record.entries[Record::ConsoleObject] = console;
    put(m_record, Record::HasRight, &hasRight);
    put(m_record, Record::SendMessage, &sendMessage);
    put(m_record, Record::GetSelectedInstanceIds, &getSelectedInstanceIds);
    put(m_record, Record::GetSelectedChunkIds, &getSelectedChunkIds);
    put(m_record, Record::GetAllInstances, &getAllInstances);
    put(m_record, Record::GetInstanceById, &getInstanceById);
    put(m_record, Record::GetInstanceByName, &getInstanceByName);
    put(m_record, Record::GetJobChunks, &getJobChunks);
    put(m_record, Record::GetChunk, &getChunk);
    put(m_record, Record::SetChunkStatus, &setChunkStatus);
    put(m_record, Record::OpenJobChunks, &openJobChunks);
    put(m_record, Record::GetAllJobs, &getAllJobs);
    put(m_record, Record::GetJobById, &getJobById);
    put(m_record, Record::MoveJob, &moveJob);
    put(m_record, Record::SendPythonRequest, &sendPythonRequest);
    put(m_record, Record::SubmitJob, &submitJob);
    put(m_record, Record::EditJob, &editJob);
    put(m_record, Record::GetAllLogs, &getAllLogs);
    put(m_record, Record::GetLogById, &getLogById);
    put(m_record, Record::AddScript, &addScript);
    g_context = this;
}

ConsoleContext::~ConsoleContext()
{
    // The framework library must not keep a record that is gone.
    if (RFramework::GetLibraryContext(QStringLiteral("Console")) == &m_record)
        RFramework::SetLibraryContext(QStringLiteral("Console"), nullptr);
    // The engine callbacks point into this file only while an output is set, so they are
    // unregistered in that case.
    if (m_output)
        RManager::registerPythonOutputCallbacks(nullptr, nullptr);
    if (g_context == this)
        g_context = nullptr;
}

ConsoleContext *ConsoleContext::current()
{
    return g_context;
}

void ConsoleContext::install()
{
    // Replaces whatever record the framework holds under "Console".
    RFramework::SetLibraryContext(QStringLiteral("Console"), &m_record);
}

void ConsoleContext::setSocket(QHFTCPSocket *socket)
{
    m_socket = socket;
}

QHFTCPSocket *ConsoleContext::socket() const
{
    return m_socket.data();
}

// The jobs model and the directory serve the slot functions; the instances and logs models are
// only written into their slots for the engine.
void ConsoleContext::setModels(jobsBaseModel *jobsModel, InstanceDirectory *instanceDirectory,
                               void *instancesModel, void *logsModel)
{
    m_jobs = jobsModel;
    m_instances = instanceDirectory;
    m_record.entries[Record::JobsModel] = jobsModel;
    m_record.entries[Record::InstancesModel] = instancesModel;
    m_record.entries[Record::LogsModel] = logsModel;
}

void ConsoleContext::keepInstanceDirectory(std::unique_ptr<InstanceDirectory> directory)
{
    // Destroys any directory kept before. instances() now uses this one, but the InstancesModel
    // slot keeps whatever setModels stored.
    m_ownedInstances = std::move(directory);
    m_instances = m_ownedInstances.get();
}

void ConsoleContext::setMenuBar(void *menuBar)
{
    m_record.entries[Record::MenuBar] = menuBar;
}

void ConsoleContext::setLaunchingJobView(QWidget *view)
{
    m_record.entries[Record::LaunchingJobView] = view;
}

void ConsoleContext::setLaunchingHostView(QAbstractItemView *view)
{
    m_record.entries[Record::LaunchingHostView] = view;
}

void ConsoleContext::setLaunchingLogView(QWidget *view)
{
    m_record.entries[Record::LaunchingLogView] = view;
}

void ConsoleContext::setLaunchingChunksView(QWidget *view)
{
    m_record.entries[Record::LaunchingChunksView] = view;
}

void ConsoleContext::setPythonOutput(PythonOutput output)
{
    // A non-empty output registers the forwarding callbacks; an empty one unregisters them.
    m_output = std::move(output);
    if (m_output)
        RManager::registerPythonOutputCallbacks(&outputCallback, &errorCallback);
    else
        RManager::registerPythonOutputCallbacks(nullptr, nullptr);
}
