/*
 * Registers the console-backed functions of RClientAPI. Each function looks up the console's
 * library context, takes the function pointer stored in one slot, converts the Python arguments to
 * that slot's types and calls it. Records the console hands out are copied into maps by
 * RTemplateRecords and then released, so Python receives plain values. Calling
 * registerConsoleFunctions again replaces the earlier entries of the same names.
 */
#include "RConsoleBridge.h"

#include "RClientAPIRegistry.h"
#include "RConsoleContext.h"
#include "RTemplateRecords.h"

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RNode.h>
#include <rframework/CRObject.h>
#include <rframework/RFramework.h>

// Each function takes plain values from Python and gives plain values back;
// RClientAPI.py turns records into RClientAPI.RJob, RChunk, RNode and RLog.

namespace RTemplateEngine {

namespace {

typedef ConsoleContext C;

// Returns null with error set when no Console context is registered or when its slot is empty;
// every caller checks the pointer before calling it.
template <class Function>
Function slotFunction(C::Slot slot, QString &error)
{
    const C *context = static_cast<const C *>(RFramework::GetLibraryContext(QStringLiteral("Console")));
    if (!context) {
        error = QStringLiteral("The console's functions are not available in this program");
        return nullptr;
    }
    Function function = reinterpret_cast<Function>(context->entries[slot]);
    if (!function)
        error = QStringLiteral("The console does not provide this function (slot %1)").arg(int(slot));
    return function;
}

QByteArray utf8(const QVariant &value)
{
    return value.toString().toUtf8();
}

// Copies a handed-out record into plain values and gives its reference back.
template <class Record>
QVariant take(Record *record, QVariantMap (*convert)(const Record &))
{
    // Converts first and then releases the reference handed out by the console; a null record
    // yields an invalid QVariant.
    if (!record)
        return QVariant();
    const QVariantMap values = convert(*record);
    record->Release();
    return values;
}

QVariant takeLog(CRObject *object)
{
    // An object that is not an RLog is still released, but yields an invalid QVariant.
    if (!object)
        return QVariant();
    QVariant values;
    if (const RClientLib::RLog *log = dynamic_cast<const RClientLib::RLog *>(object))
        values = RTemplateRecords::logFields(*log);
    object->Release();
    return values;
}

template <class Record>
QVariantList takeAll(const QVector<Record *> &records, QVariantMap (*convert)(const Record &))
{
    QVariantList list;
    // Null pointers become invalid entries, so the list keeps the same length as the console's
    // vector.
    for (Record *record : records)
        list.append(take(record, convert));
    return list;
}

void add(const char *name, const RClientAPIFunction &function)
{
    // HasRight, for example, is stored as _console.HasRight.
    RClientAPIRegistry::registerFunction(QStringLiteral("_console.") + QLatin1String(name), function);
}

} // namespace

void registerConsoleFunctions()
{
    add("HasRight", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::HasRightFunction>(C::HasRight, e);
        // The right is passed as an unsigned 64-bit number; a missing argument converts to 0.
        return f ? QVariant(f(a.value(0).toULongLong())) : QVariant();
    });
    add("SendMessage", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::SendMessageFunction>(C::SendMessage, e);
        if (!f)
            return QVariant();
        const QVariant payload = a.value(1);
        // Bytes pass unchanged; any other payload, including a missing one, is sent as the UTF-8
        // of its string form.
        const QByteArray bytes = payload.type() == QVariant::ByteArray ? payload.toByteArray() : utf8(payload);
        return f(a.value(0).toInt(), &bytes, a.value(2).toInt());
    });
    add("GetSelectedInstanceIds", [](const QVariantList &, QString &e) -> QVariant {
        auto f = slotFunction<C::GetSelectedInstanceIdsFunction>(C::GetSelectedInstanceIds, e);
        const C *context = static_cast<const C *>(RFramework::GetLibraryContext(QStringLiteral("Console")));
        QVariantList ids;
        // context is dereferenced only when f is non-null, which slotFunction returns only with a
        // context present. Without a host view the result is an empty list rather than None.
        if (!f || !context->entries[C::LaunchingHostView])
            return ids;
        QVector<int> selected;
        f(&selected, context->entries[C::LaunchingHostView]);
        for (int id : selected)
            ids.append(id);
        return ids;
    });
    add("GetSelectedChunkIds", [](const QVariantList &, QString &e) -> QVariant {
        auto f = slotFunction<C::GetSelectedChunkIdsFunction>(C::GetSelectedChunkIds, e);
        const C *context = static_cast<const C *>(RFramework::GetLibraryContext(QStringLiteral("Console")));
        int jobId = -1;
        QVariantList ids;
        if (f && context->entries[C::LaunchingChunksView]) {
            QVector<int> selected;
            f(&jobId, &selected, context->entries[C::LaunchingChunksView]);
            for (int id : selected)
                ids.append(id);
        }
        // The result is [jobId, ids]. jobId stays -1 and ids stays empty when no chunks view is
        // stored, while a missing function gives None.
        return f ? QVariant(QVariantList{jobId, ids}) : QVariant();
    });
    add("GetAllInstances", [](const QVariantList &, QString &e) -> QVariant {
        auto f = slotFunction<C::GetAllInstancesFunction>(C::GetAllInstances, e);
        QVector<RClientLib::RNode *> nodes;
        // With an empty slot the vector stays empty, so the result is an empty list alongside the
        // error.
        if (f)
            f(&nodes);
        return takeAll(nodes, &RTemplateRecords::nodeFields);
    });
    add("GetInstanceById", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::GetInstanceByIdFunction>(C::GetInstanceById, e);
        RClientLib::RNode *node = nullptr;
        if (f)
            f(a.value(0).toInt(), &node);
        return take(node, &RTemplateRecords::nodeFields);
    });
    add("GetInstanceByName", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::GetInstanceByNameFunction>(C::GetInstanceByName, e);
        RClientLib::RNode *node = nullptr;
        // The UTF-8 temporary lives until the end of the full expression, so the pointer stays
        // valid throughout the call.
        if (f)
            f(utf8(a.value(0)).constData(), &node);
        return take(node, &RTemplateRecords::nodeFields);
    });
    add("GetJobChunks", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::GetJobChunksFunction>(C::GetJobChunks, e);
        QVector<RClientLib::RChunk *> chunks;
        if (f)
            f(a.value(0).toInt(), &chunks);
        return takeAll(chunks, &RTemplateRecords::chunkFields);
    });
    add("GetChunk", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::GetChunkFunction>(C::GetChunk, e);
        RClientLib::RChunk *chunk = nullptr;
        if (f)
            f(a.value(0).toInt(), a.value(1).toInt(), &chunk);
        return take(chunk, &RTemplateRecords::chunkFields);
    });
    add("SetChunkStatus", [](const QVariantList &a, QString &e) -> QVariant {
        if (auto f = slotFunction<C::SetChunkStatusFunction>(C::SetChunkStatus, e))
            f(a.value(0).toInt(), a.value(1).toInt(), a.value(2).toInt());
        return QVariant();
    });
    add("OpenJobChunks", [](const QVariantList &a, QString &e) -> QVariant {
        if (auto f = slotFunction<C::OpenJobChunksFunction>(C::OpenJobChunks, e))
            f(a.value(0).toInt());
        return QVariant();
    });
    add("GetAllJobs", [](const QVariantList &, QString &e) -> QVariant {
        auto f = slotFunction<C::GetAllJobsFunction>(C::GetAllJobs, e);
        QVector<RClientLib::RJob *> jobs;
        if (f)
            f(&jobs);
        return takeAll(jobs, &RTemplateRecords::jobRecord);
    });
    add("GetJobById", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::GetJobByIdFunction>(C::GetJobById, e);
        RClientLib::RJob *job = nullptr;
        if (f)
            f(a.value(0).toInt(), &job);
        return take(job, &RTemplateRecords::jobRecord);
    });
    add("MoveJob", [](const QVariantList &a, QString &e) -> QVariant {
        if (auto f = slotFunction<C::MoveJobFunction>(C::MoveJob, e))
            f(a.value(0).toInt(), a.value(1).toInt());
        return QVariant();
    });
    add("SendPythonRequest", [](const QVariantList &a, QString &e) -> QVariant {
        if (auto f = slotFunction<C::SendPythonRequestFunction>(C::SendPythonRequest, e))
            f(a.value(0).toInt(), utf8(a.value(1)).constData(), utf8(a.value(2)).constData(), a.value(3).toBool());
        return QVariant();
    });
    // SubmitJob and EditJob share the SubmitJobFunction signature and differ only in slot, which
    // each closure captures by value.
    const QPair<const char *, C::Slot> jobSenders[] = {{"SubmitJob", C::SubmitJob}, {"EditJob", C::EditJob}};
    for (const auto &entry : jobSenders) {
        const C::Slot slot = entry.second;
        add(entry.first, [slot](const QVariantList &a, QString &e) -> QVariant {
            auto f = slotFunction<C::SubmitJobFunction>(slot, e);
            if (!f)
                return QVariant();
            // The job is built from the record map and passed to the console; the bridge then
            // drops its own reference.
            RClientLib::RJob *job = new RClientLib::RJob;
            RTemplateRecords::applyJobRecord(a.value(0).toMap(), *job);
            f(job);
            job->Release();
            return QVariant();
        });
    }
    add("GetAllLogs", [](const QVariantList &, QString &e) -> QVariant {
        auto f = slotFunction<C::GetAllLogsFunction>(C::GetAllLogs, e);
        QVector<CRObject *> logs;
        if (f)
            f(&logs);
        QVariantList list;
        for (CRObject *log : logs)
            list.append(takeLog(log));
        return list;
    });
    add("GetLogById", [](const QVariantList &a, QString &e) -> QVariant {
        auto f = slotFunction<C::GetLogByIdFunction>(C::GetLogById, e);
        CRObject *log = nullptr;
        if (f)
            f(a.value(0).toInt(), &log);
        return takeLog(log);
    });
    add("AddScript", [](const QVariantList &a, QString &e) -> QVariant {
        // Texts at positions 0, 1, 3 and 5 go as UTF-8 C strings, and positions 2 and 4 go as
        // integers.
        if (auto f = slotFunction<C::AddScriptFunction>(C::AddScript, e))
            f(utf8(a.value(0)).constData(), utf8(a.value(1)).constData(), a.value(2).toInt(),
              utf8(a.value(3)).constData(), a.value(4).toInt(), utf8(a.value(5)).constData());
        return QVariant();
    });
}

} // namespace RTemplateEngine
