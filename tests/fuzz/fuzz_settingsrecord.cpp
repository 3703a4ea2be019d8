// A node's settings record as the node sends it: whatever reads writes back
// a text that reads to the same record, and every typed field, once written
// through its setter, stays as it is when written again.
#include "FuzzTarget.h"

#include <nodecontrol/nodeSettingsRecord.h>

namespace {

using Field = nodeSettingsRecord::Field;

// Sets what the getter read, twice: the first may normalise the text, the
// second must change nothing.
template <class Get, class Set> void settles(nodeSettingsRecord record, Get get, Set set)
{
    set(record, get(record));
    const QByteArray once = record.Marshall();
    set(record, get(record));
    fuzzCheck(record.Marshall() == once);
    nodeSettingsRecord again;
    fuzzCheck(again.Unmarshall(once));
    fuzzCheck(again == record);
}

} // namespace

ROVANE_FUZZ_TARGET(settingsrecord)
{
    nodeSettingsRecord record;
    const QByteArray before = record.Marshall();
    if (!record.Unmarshall(input)) {
        fuzzCheck(record.Marshall() == before);
        return;
    }
    const QByteArray text = record.Marshall();
    fuzzCheck(text.count('\n') >= nodeSettingsRecord::FieldCount);
    nodeSettingsRecord again;
    fuzzCheck(again.Unmarshall(text));
    fuzzCheck(again == record);
    fuzzCheck(again.Marshall() == text);

    for (int i = 0; i < nodeSettingsRecord::FieldCount; ++i) {
        const Field field = Field(i);
        fuzzCheck(nodeSettingsRecord::fieldName(field) != nullptr);
        (void)record.flag(field);
        (void)record.number(field);
        (void)record.index(field);
    }
    (void)record.rulesSummary();
    for (const Field field : {Field::childProcPriority, Field::logSeverityLevel, Field::shutdownAction}) {
        const int item = record.index(field);
        fuzzCheck(item >= 0 && item <= 4);
    }

    settles(record, [](const nodeSettingsRecord &r) { return r.driveMaps(); },
            [](nodeSettingsRecord &r, const QList<RClientLib::RDriveMap> &v) { r.setDriveMaps(v); });
    for (const Field field : {Field::availabilityRules, Field::shutdownRules, Field::wakeupRules}) {
        settles(record, [field](const nodeSettingsRecord &r) { return r.timeRules(field); },
                [field](nodeSettingsRecord &r, const QVector<RClientLib::RTimeRule> &v) {
                    r.setTimeRules(field, v);
                });
    }
    settles(record, [](const nodeSettingsRecord &r) { return r.priorityOverrides(); },
            [](nodeSettingsRecord &r, const QVector<RClientLib::RPriorityOverride> &v) {
                r.setPriorityOverrides(v);
            });
    settles(record, [](const nodeSettingsRecord &r) { return r.repositoryIds(); },
            [](nodeSettingsRecord &r, const QList<int> &v) { r.setRepositoryIds(v); });
    settles(record, [](const nodeSettingsRecord &r) { return r.templateVariables(); },
            [](nodeSettingsRecord &r, const QList<nodeSettingsRecord::TemplateVariable> &v) {
                r.setTemplateVariables(v);
            });
    // A text field set from outside cannot shift the fields after it.
    nodeSettingsRecord edited = record;
    edited.setValue(Field::username, QString::fromUtf8(input.left(64)));
    fuzzCheck(edited.Marshall().count('\n') == text.count('\n'));
}
