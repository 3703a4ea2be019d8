/*
 * Declares RJob, a job or queue folder whose stored values are one Fields record generated from
 * the field list below. RJob.cpp expands the same list, reads and writes the record as a whole,
 * and moves a parsed record in without going through the setters. Each entry's kind sets its C++
 * type and its text form, and the text form starts with the job id, the first entry. Fields of
 * kind SharedText, such as owner, project and the pool lists, share one copy among equal values
 * read on one thread, and so do the attribute map's names and values. The attribute helpers expose
 * value, state and substitution but not the extra flag, which they leave as stored.
 */
#pragma once

#include "RRecord.h"

#include <rframework/CRObject.h>

namespace RClientLib {

// Only pointers to it appear here, so the header needs no definition.
class RPathTranslator;

// A job or a queue folder (job type 1). The text form starts with the job
// id. A parent id below 1 is the root of the queue. The status is one of
// JobStatus (RFarmConstants.h). Times are seconds since 1970-01-01 UTC.
#define RCLIENTLIB_RJOB_FIELDS(F)                                                                  \
    F(Int, JobId, jobId, -1)                                                                      \
    F(Int, ParentId, parentId, -1)                                                                \
    F(Int, JobType, jobType, 0)                                                                   \
    F(Int, TemplateID, templateId, 0)                                                             \
    F(Int, Priority, priority, 0)                                                                 \
    F(Int, MaximumNodes, maximumNodes, 0)                                                         \
    F(Int, PacketSize, packetSize, 0)                                                             \
    F(Int, ExitCodesErrorCheckType, exitCodesErrorCheckType, 0)                                   \
    F(Int, LogsErrorCheckType, logsErrorCheckType, 0)                                             \
    F(Bool, OverrideMailAddress, overrideMailAddress, false)                                      \
    F(SharedText, MailAddress, mailAddress, {})                                                   \
    F(Bool, OverrideNotificationsAtJobLevel, overrideNotificationsAtJobLevel, false)              \
    F(Bool, OverrideNotificationsAtChunkLevel, overrideNotificationsAtChunkLevel, false)          \
    F(Int, NotificationsAtJobLevelType, notificationsAtJobLevelType, 0)                           \
    F(Int, NotificationsAtChunkLevelType, notificationsAtChunkLevelType, 0)                       \
    F(Bool, OverrideChunksTimeout, overrideChunksTimeout, false)                                  \
    F(Int, OverrideChunksTimeoutValue, overrideChunksTimeoutValue, 0)                             \
    F(SharedText, IncludedPools, includedPools, {})                                               \
    F(SharedText, ExcludedPools, excludedPools, {})                                               \
    F(Text, Name, name, {})                                                                       \
    F(SharedText, Project, project, {})                                                           \
    F(SharedText, Department, department, {})                                                     \
    F(Text, Depends, depends, {})                                                                 \
    F(Int, WorkingNodes, workingNodes, 0)                                                         \
    F(Int, PacketType, packetType, 0)                                                             \
    F(Int, Status, status, 0)                                                                     \
    F(Double, Progress, progress, 0)                                                              \
    F(Int, Requeued, requeued, 0)                                                                 \
    F(Bool, Paused, paused, false)                                                                \
    F(Bool, Locked, locked, false)                                                                \
    F(Bool, Archivied, archivied, false)                                                          \
    F(Time, SubmissionTime, submissionTime, 0)                                                    \
    F(SharedText, Owner, owner, {})                                                               \
    F(Time, StartTime, startTime, 0)                                                              \
    F(Time, EndTime, endTime, 0)                                                                  \
    F(Time, StartsOn, startsOn, 0)                                                                \
    F(Time, PauseOn, pauseOn, 0)                                                                  \
    F(Time, ResumesOn, resumesOn, 0)                                                              \
    F(Time, UpdateTime, updateTime, 0)                                                            \
    F(Bool, OverrideValidExitCodes, overrideValidExitCodes, false)                                \
    F(Bool, OverrideWarningExitCodes, overrideWarningExitCodes, false)                            \
    F(Bool, OverrideErrorExitCodes, overrideErrorExitCodes, false)                                \
    F(Bool, OverrideValidLogTexts, overrideValidLogTexts, false)                                  \
    F(Bool, OverrideWarningLogTexts, overrideWarningLogTexts, false)                              \
    F(Bool, OverrideErrorLogTexts, overrideErrorLogTexts, false)                                  \
    F(Bool, OverrideMinimumThreads, overrideMinimumThreads, false)                                \
    F(Bool, OverrideMinimumCores, overrideMinimumCores, false)                                    \
    F(Bool, OverrideMinimumPhysical, overrideMinimumPhysical, false)                              \
    F(Bool, OverrideMinimumSpeed, overrideMinimumSpeed, false)                                    \
    F(Bool, OverrideMinimumRam, overrideMinimumRam, false)                                        \
    F(Bool, OverrideMinimumDiskSpace, overrideMinimumDiskSpace, false)                            \
    F(SharedText, OverrideValidExitCodesValue, overrideValidExitCodesValue, {})                   \
    F(SharedText, OverrideWarningExitCodesValue, overrideWarningExitCodesValue, {})               \
    F(SharedText, OverrideErrorExitCodesValue, overrideErrorExitCodesValue, {})                   \
    F(SharedText, OverrideValidLogTextsValue, overrideValidLogTextsValue, {})                     \
    F(SharedText, OverrideWarningLogTextsValue, overrideWarningLogTextsValue, {})                 \
    F(SharedText, OverrideErrorLogTextsValue, overrideErrorLogTextsValue, {})                     \
    F(Int, OverrideMinimumThreadsValue, overrideMinimumThreadsValue, 0)                           \
    F(Int, OverrideMinimumCoresValue, overrideMinimumCoresValue, 0)                               \
    F(Int, OverrideMinimumPhysicalValue, overrideMinimumPhysicalValue, 0)                         \
    F(Double, OverrideMinimumSpeedValue, overrideMinimumSpeedValue, 0)                            \
    F(Double, OverrideMinimumRamValue, overrideMinimumRamValue, 0)                                \
    F(Double, OverrideMinimumDiskSpaceValue, overrideMinimumDiskSpaceValue, 0)                    \
    F(Bool, OverrideMaximumChunksRequeue, overrideMaximumChunksRequeue, false)                    \
    F(Int, OverrideMaximumChunksRequeueValue, overrideMaximumChunksRequeueValue, 0)               \
    F(Int, DependMode, dependMode, 0)                                                             \
    F(Attributes, AttributesMap, attributesMap, {})

// The record lives in m_fields; clearJob, copyFromJob and Unmarshall replace it as a whole rather
// than member by member.
class RJob : public CRRefCountedObject
{
    // Must receive the same field list that RCLIENTLIB_FIELDS_IMPL gets in RJob.cpp, or the
    // declared and defined members disagree; RJob.cpp relies on it for Fields, m_fields, fields(),
    // setFields, resetFields and writeFields.
    RCLIENTLIB_VIRTUAL_FIELDS(RJob, RCLIENTLIB_RJOB_FIELDS)

public:
    // -1: no id assigned yet.
    explicit RJob(int jobId = -1);

    // Every field back to its initial value and no attributes; the job id
    // stays.
    void clearJob();

    // Copies the source's record. withAttributes also replaces the attribute
    // map, withIdentity also the job id and parent id; without them this
    // job keeps its own.
    void copyFromJob(const RJob &source, bool withAttributes, bool withIdentity);

    // The text form; the translator, when given, rewrites the values of the
    // attributes marked for substitution (see TEXT_FORM.md).
    QByteArray Marshall(const RPathTranslator *translator = nullptr) const;
    // Reads lines already split at newlines. True only when every field parsed and no line is
    // left, and on false the job is unchanged. A line list that ends with an empty line is
    // refused.
    bool Unmarshall(const QList<QByteArray> &lines, const RPathTranslator *translator = nullptr);
    // Reads a whole text, which ends at its first NUL byte. A final newline leaves an empty line
    // behind, so padded text fails the end check too.
    bool Unmarshall(const QByteArray &text, const RPathTranslator *translator = nullptr);

    // The attribute map: named texts with an enabled state and a
    // substitution flag, ordered by name.
    void attributesClear();
    // Answers false and leaves value, *state and *substitution untouched when the name is missing;
    // state and substitution may be null.
    bool attributeGetString(const QByteArray &name, QByteArray &value, bool *state = nullptr,
                            bool *substitution = nullptr) const;
    // Creates the entry when missing. An existing entry keeps its place and its extra flag, and a
    // new one starts with extra false.
    void attributeSetString(const QByteArray &name, const QByteArray &value, bool state,
                            bool substitution);
    // A flag stored as the text "1" or "0"; any non-zero number reads true.
    bool attributeGetBool(const QByteArray &name, bool &value, bool *state = nullptr) const;
    // Writes "1" or "0" with substitution false, so any substitution flag the entry had is
    // cleared; state is stored as given.
    void attributeSetBool(const QByteArray &name, bool value, bool state);
    // True only when an entry of that name existed and was removed.
    bool attributeRemove(const QByteArray &name);

private:
    // Shared by both Unmarshall overloads: parses into a local Fields, checks that the reader is
    // at its end, translates the attributes, then moves the record into m_fields. The translator
    // runs only after the whole record parsed, so a failed read translates nothing.
    bool unmarshallFrom(RFieldReader &reader, const RPathTranslator *translator);
};

} // namespace RClientLib
