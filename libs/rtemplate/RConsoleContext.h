#pragma once

#include <QByteArray>
#include <QVector>

class CRObject;

namespace RClientLib {
class RChunk;
class RJob;
class RNode;
} // namespace RClientLib

namespace RTemplateEngine {

// The record of 29 pointers through which the Python module RClientAPI
// reaches the console. The console fills it and hands it over with
// RFramework::SetLibraryContext("Console", record); the engine only reads it.
//
// Records handed out by a callback carry one reference that the engine
// gives back once it has copied them into Python. Texts are NUL-terminated
// UTF-8. Output lists are appended to, never cleared.
struct ConsoleContext
{
    enum Slot {
        ConsoleObject = 0,     // the Console
        JobsModel = 1,
        InstancesModel = 2,
        LogsModel = 3,
        MenuBar = 4,
        LaunchingJobView = 5,   // non-null only while a view's script runs
        LaunchingHostView = 6,
        LaunchingLogView = 7,
        LaunchingChunksView = 8,
        HasRight = 9,
        SendMessage = 10,
        GetSelectedInstanceIds = 11,
        GetSelectedChunkIds = 12,
        GetAllInstances = 13,
        GetInstanceById = 14,
        GetInstanceByName = 15,
        GetJobChunks = 16,
        GetChunk = 17,
        SetChunkStatus = 18,
        OpenJobChunks = 19,
        GetAllJobs = 20,
        GetJobById = 21,
        MoveJob = 22,
        SendPythonRequest = 23,
        SubmitJob = 24,
        EditJob = 25,
        GetAllLogs = 26,
        GetLogById = 27,
        AddScript = 28,
        SlotCount = 29
    };

    typedef bool (*HasRightFunction)(quint64 mask);
    typedef bool (*SendMessageFunction)(int code, const QByteArray *payload, int value);
    typedef void (*GetSelectedInstanceIdsFunction)(QVector<int> *nodeIds, void *nodesView);
    typedef void (*GetSelectedChunkIdsFunction)(int *jobId, QVector<int> *chunkIds, void *chunksView);
    typedef void (*GetAllInstancesFunction)(QVector<RClientLib::RNode *> *instances);
    typedef void (*GetInstanceByIdFunction)(int nodeId, RClientLib::RNode **instance);
    typedef void (*GetInstanceByNameFunction)(const char *name, RClientLib::RNode **instance);
    typedef void (*GetJobChunksFunction)(int jobId, QVector<RClientLib::RChunk *> *chunks);
    typedef void (*GetChunkFunction)(int jobId, int chunkId, RClientLib::RChunk **chunk);
    typedef void (*SetChunkStatusFunction)(int jobId, int chunkId, int kind);
    typedef void (*OpenJobChunksFunction)(int jobId);
    typedef void (*GetAllJobsFunction)(QVector<RClientLib::RJob *> *jobs);
    typedef void (*GetJobByIdFunction)(int jobId, RClientLib::RJob **job);
    typedef void (*MoveJobFunction)(int folderId, int jobId);
    typedef void (*SendPythonRequestFunction)(int number, const char *first, const char *second, bool flag);
    typedef void (*SubmitJobFunction)(RClientLib::RJob *job);
    typedef void (*EditJobFunction)(RClientLib::RJob *job);
    // Log entries are handed out as their reference-counted part (the
    // console's log object), which is also an RClientLib::RLog.
    typedef void (*GetAllLogsFunction)(QVector<CRObject *> *logs);
    typedef void (*GetLogByIdFunction)(int eventId, CRObject **log);
    typedef void (*AddScriptFunction)(const char *actionName, const char *groupName, int location,
                                      const char *content, int launchingContext, const char *launchingFilter);

    void *entries[SlotCount] = {};
};

} // namespace RTemplateEngine
