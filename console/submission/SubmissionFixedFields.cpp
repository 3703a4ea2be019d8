/*
 * Holds the table of fixed job fields and the helpers the form reads it through. Each entry pairs
 * a label and editor with a read function, which turns job members or attributes into a
 * FieldValue, and a write function, which stores that value back. The three macros below build
 * most of these pairs. Descriptions are only marked for translation here and are translated when
 * description() is called. choices() supplies the option lists of the choice editors.
 */
#include "SubmissionFixedFields.h"

#include <jobs/job.h>
#include <rclientlib/RFarmConstants.h>

#include <QCoreApplication>
#include <QDateTime>

#include <iterator>

namespace SubmissionFixedFields {
namespace {

// Job text members are UTF-8 byte arrays; these two convert between them and the form's QVariant
// values.
QString text(const QByteArray &utf8) { return QString::fromUtf8(utf8); }
QByteArray utf8(const QVariant &value) { return value.toString().toUtf8(); }

// Returns an empty string when attributeString() leaves the value unset.
QString attribute(const job &source, const char *name)
{
    QString value;
    source.attributeString(QLatin1String(name), value);
    return value;
}

// A field bound to a job member of its own, without a tick.
#define ROVANE_TEXT_MEMBER(Member)                                                                  \
    [](const job &j) { return FieldValue{text(j.get##Member()), false}; },                        \
        [](job &j, const FieldValue &f) { j.set##Member(utf8(f.value)); }
// Integer counterpart of the text member macro: reads through get<Member>() and writes the
// QVariant's toInt(), which gives 0 for a value that does not convert.
#define ROVANE_INT_MEMBER(Member)                                                                   \
    [](const job &j) { return FieldValue{j.get##Member(), false}; },                              \
        [](job &j, const FieldValue &f) { j.set##Member(f.value.toInt()); }
// A field bound to an override flag (its tick) and the override's value.
#define ROVANE_OVERRIDE(Member, Convert)                                                            \
    [](const job &j) { return FieldValue{QVariant(Convert(j.get##Member##Value())), j.get##Member()}; }, \
        [](job &j, const FieldValue &f) {                                                          \
            j.set##Member(f.ticked);                                                               \
            j.set##Member##Value(Convert##Back(f.value));                                          \
        }

// Conversion pairs for ROVANE_OVERRIDE, which pastes Convert and Convert##Back: a field naming
// asInt reads through asInt and writes through asIntBack, so every conversion used there needs
// both halves.
QString asText(const QByteArray &value) { return text(value); }
QByteArray asTextBack(const QVariant &value) { return utf8(value); }
int asInt(int value) { return value; }
int asIntBack(const QVariant &value) { return value.toInt(); }
double asDouble(double value) { return value; }
double asDoubleBack(const QVariant &value) { return value.toDouble(); }

namespace JobPriority = RClientLib::JobPriority;
// The form's priority editor takes 0 as well, as it always has; its
// description names the range a job's priority has.
constexpr int FormLowestPriority = 0;

// Positional aggregate init in Field's member order: group, label, editor, description, hasTick,
// read, write, then the optional initialText, minimum, maximum, describedMinimum and
// describedMaximum. Entries that stop early take the defaults from the header. The Engine entry
// has null read and write, since its editor is filled from the templates.
const Field kFields[] = {
    {Group::General, "Job name", Editor::Text, QT_TRANSLATE_NOOP("SubmissionView", "The name to be assigned to the job"),
     false, ROVANE_TEXT_MEMBER(Name), QT_TRANSLATE_NOOP("SubmissionView", "Untitled")},
    {Group::General, "Engine", Editor::Engine, QT_TRANSLATE_NOOP("SubmissionView", "Specifies the job engine template"),
     false, nullptr, nullptr},
    {Group::General, "Job project", Editor::Text, QT_TRANSLATE_NOOP("SubmissionView", "A job's project identifier"),
     false, ROVANE_TEXT_MEMBER(Project)},
    {Group::General, "Job department", Editor::Text, QT_TRANSLATE_NOOP("SubmissionView", "A department identifier"),
     false, ROVANE_TEXT_MEMBER(Department)},
    {Group::General, "Job status", Editor::JobStatus,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the job initial status"), false,
     [](const job &j) {
         // Only the attribute texts 1 and 2 are kept; anything else, including a missing
         // attribute, reads as 0, the first of the three job status choices.
         const QString status = attribute(j, "overridestatus");
         return FieldValue{status == QLatin1String("1") ? 1 : status == QLatin1String("2") ? 2 : 0, false};
     },
     [](job &j, const FieldValue &f) {
         // Stores the chosen number as decimal text, the form the read side compares against.
         j.setAttributeString(QStringLiteral("overridestatus"), QString::number(f.value.toInt()), true, false);
     }},
    {Group::General, "Job priority", Editor::Integer,
     QT_TRANSLATE_NOOP("SubmissionView", "Priority to assign to the job. Jobs with greater values will start "
                                         "first. Valid range goes from %1 to %2"),
     false, ROVANE_INT_MEMBER(Priority), nullptr, FormLowestPriority, JobPriority::Highest,
     JobPriority::Lowest, JobPriority::Highest},
    {Group::General, "Include Pool(s)/Hosts", Editor::Pools,
     QT_TRANSLATE_NOOP("SubmissionView", "Specifies one or more render pools to assign to the job"), false,
     ROVANE_TEXT_MEMBER(IncludedPools)},
    {Group::General, "Exclude Pool(s)/Hosts", Editor::Pools,
     QT_TRANSLATE_NOOP("SubmissionView", "Specifies one or more render pools to exclude from the job"), false,
     ROVANE_TEXT_MEMBER(ExcludedPools)},
    {Group::General, "Depend from jobs IDs (ID,ID,...)", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Specifies the IDs of one or more jobs to depend from. The job you're "
                                         "editing will start after the completation of the specified ones"),
     false, ROVANE_TEXT_MEMBER(Depends)},
    {Group::General, "Dependence mode", Editor::DependenceMode,
     QT_TRANSLATE_NOOP("SubmissionView", "Specifies the job's dependencies check mode"), false,
     ROVANE_INT_MEMBER(DependMode)},
    {Group::General, "Exit codes errors check", Editor::ErrorCheck,
     QT_TRANSLATE_NOOP("SubmissionView", "Specifies the job's error check"), false,
     ROVANE_INT_MEMBER(ExitCodesErrorCheckType)},
    {Group::General, "Logs errors check", Editor::ErrorCheck,
     QT_TRANSLATE_NOOP("SubmissionView", "Specifies the job's error check"), false,
     ROVANE_INT_MEMBER(LogsErrorCheckType)},
    {Group::General, "Environment", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Defines additional environmental variables in the form "
                                         "VAR=VALUE,VAR2=VALUE %ATTR(X) are also supported"),
     false, [](const job &j) { return FieldValue{attribute(j, "environmental_variables"), false}; },
     [](job &j, const FieldValue &f) {
         // The environment string lives in a job attribute rather than a member, as the notes
         // below do.
         j.setAttributeString(QStringLiteral("environmental_variables"), f.value.toString(), true, true);
     }},
    {Group::General, "Notes", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView",
                       "Specifies job additional notes that may be watched hovering on the job as a tooltip"),
     false, [](const job &j) { return FieldValue{attribute(j, "memo"), false}; },
     [](job &j, const FieldValue &f) { j.setAttributeString(QStringLiteral("memo"), f.value.toString(), true, false); }},
    // A job without a start time offers the present moment once ticked,
    // not the first second of 1970; unticked, it still submits 0.
    {Group::General, "Starts on", Editor::DateTime, QT_TRANSLATE_NOOP("SubmissionView", "Specify a starting time for the job"),
     true,
     [](const job &j) {
         const qint64 startsOn = j.getStartsOn();
         // The tick follows whether a start time was set, so a loaded job shows it ticked exactly
         // when getStartsOn() is nonzero.
         return FieldValue{startsOn != 0 ? QDateTime::fromSecsSinceEpoch(startsOn) : QDateTime::currentDateTime(),
                           startsOn != 0};
     },
     [](job &j, const FieldValue &f) { j.setStartsOn(f.ticked ? f.value.toDateTime().toSecsSinceEpoch() : 0); }},
    {Group::General, "Minimum logical units", Editor::Integer,
     QT_TRANSLATE_NOOP("SubmissionView", "Specify a minimum number of logic units on the host to be eligible for the job"),
     true, ROVANE_OVERRIDE(OverrideMinimumThreads, asInt)},
    {Group::General, "Minimum cores", Editor::Integer,
     QT_TRANSLATE_NOOP("SubmissionView", "Specify a minimum number of physical cores on the host to be eligible for the job"),
     true, ROVANE_OVERRIDE(OverrideMinimumCores, asInt)},
    {Group::General, "Minimum physical cpus", Editor::Integer,
     QT_TRANSLATE_NOOP("SubmissionView", "Specify a minimum number of physical cpus on the host to be eligible for the job"),
     true, ROVANE_OVERRIDE(OverrideMinimumPhysical, asInt)},
    {Group::General, "Minimum cores speed (GHz)", Editor::Double,
     QT_TRANSLATE_NOOP("SubmissionView", "Specify a minimum cores speed in Ghz on the host to be eligible for the job"),
     true, ROVANE_OVERRIDE(OverrideMinimumSpeed, asDouble)},
    {Group::General, "Minimum ram amount (Gb)", Editor::Double,
     QT_TRANSLATE_NOOP("SubmissionView", "Specify a minimum ram amount on the host to be eligible for the job"), true,
     ROVANE_OVERRIDE(OverrideMinimumRam, asDouble)},
    {Group::General, "Minimum disk space amount (Mb)", Editor::Double,
     QT_TRANSLATE_NOOP("SubmissionView", "Specify a minimum free disk space amount (in Megabytes) on the host to be "
                                         "elegible for the job"),
     true, ROVANE_OVERRIDE(OverrideMinimumDiskSpace, asDouble)},

    {Group::Overrides, "Process valid exit codes", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the process valid exit codes"), true,
     ROVANE_OVERRIDE(OverrideValidExitCodes, asText)},
    {Group::Overrides, "Process warning exit codes", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the process warning exit codes"), true,
     ROVANE_OVERRIDE(OverrideWarningExitCodes, asText)},
    {Group::Overrides, "Process error exit codes", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the process error exit codes"), true,
     ROVANE_OVERRIDE(OverrideErrorExitCodes, asText)},
    {Group::Overrides, "Valid process log's texts", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the process valid log's texts"), true,
     ROVANE_OVERRIDE(OverrideValidLogTexts, asText)},
    {Group::Overrides, "Warning process log's texts", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the process warning log's texts"), true,
     ROVANE_OVERRIDE(OverrideWarningLogTexts, asText)},
    {Group::Overrides, "Error process log's texts", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the process error log's texts"), true,
     ROVANE_OVERRIDE(OverrideErrorLogTexts, asText)},
    {Group::Overrides, "Chunks timeout", Editor::Integer,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the timeout of the chunks for the job"), true,
     ROVANE_OVERRIDE(OverrideChunksTimeout, asInt)},
    {Group::Overrides, "Chunks maximum requeue count", Editor::Integer,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the chunks maximum requeue count for the job"), true,
     ROVANE_OVERRIDE(OverrideMaximumChunksRequeue, asInt)},
    {Group::Overrides, "Mail address", Editor::Text,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the general mail address to be used for notifications"), true,
     [](const job &j) { return FieldValue{text(j.getMailAddress()), j.getOverrideMailAddress()}; },
     [](job &j, const FieldValue &f) {
         // Tick and address are written independently, so an unticked field still stores whatever
         // address the form holds.
         j.setOverrideMailAddress(f.ticked);
         j.setMailAddress(utf8(f.value));
     }},
    {Group::Overrides, "Override job notifications", Editor::Notifications,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the job's notifications"), true,
     [](const job &j) {
         // The value is the job-level notification type, shown with the Notifications editor's
         // choices.
         return FieldValue{j.getNotificationsAtJobLevelType(), j.getOverrideNotificationsAtJobLevel()};
     },
     [](job &j, const FieldValue &f) {
         j.setOverrideNotificationsAtJobLevel(f.ticked);
         j.setNotificationsAtJobLevelType(f.value.toInt());
     }},
    {Group::Overrides, "Override chunks notifications", Editor::Notifications,
     QT_TRANSLATE_NOOP("SubmissionView", "Overrides the chunks notifications"), true,
     [](const job &j) {
         // Same pairing as the job-level entry, applied to the chunk-level members.
         return FieldValue{j.getNotificationsAtChunkLevelType(), j.getOverrideNotificationsAtChunkLevel()};
     },
     [](job &j, const FieldValue &f) {
         j.setOverrideNotificationsAtChunkLevel(f.ticked);
         j.setNotificationsAtChunkLevelType(f.value.toInt());
     }},
};

#undef ROVANE_TEXT_MEMBER
#undef ROVANE_INT_MEMBER
#undef ROVANE_OVERRIDE

// Uses the context the table's QT_TRANSLATE_NOOP marks name, so the marked strings find their
// translations.
QString tr(const char *text) { return QCoreApplication::translate("SubmissionView", text); }

} // namespace

// Pointers into the static table, valid for the whole program; the entries are not copied.
Table fields() { return {std::begin(kFields), std::end(kFields)}; }

// Only the priority entry sets a described range, so its %1 and %2 become JobPriority::Lowest and
// JobPriority::Highest, while its editor allows FormLowestPriority upward. Every other text,
// including the Environment one with its literal %ATTR(X), is returned without arg() touching its
// percent signs.
QString description(const Field &field)
{
    const QString text = tr(field.description);
    if (field.describedMaximum > field.describedMinimum)
        return text.arg(field.describedMinimum).arg(field.describedMaximum);
    return text;
}

QStringList choices(Editor editor)
{
    switch (editor) {
    case Editor::JobStatus:
        // Values 0, 1 and 2 that the job status field reads from its attribute line up with these
        // three entries in order.
        return {tr("Default"), tr("On Queue"), tr("Paused")};
    case Editor::DependenceMode:
        return {tr("Success required"), tr("Accepts warnings"), tr("Accepts errors")};
    case Editor::ErrorCheck:
        return {tr("Default"), tr("Skip warnings"), tr("Skip errors"), tr("Skip both")};
    case Editor::Notifications:
        return {tr("Disabled"), tr("Completed"), tr("At least warnings"), tr("With errors")};
    case Editor::Engine:
    case Editor::Text:
    case Editor::Integer:
    case Editor::Double:
    case Editor::DateTime:
    case Editor::Pools:
        // Non-choice editors fall through to the empty list; naming every case lets the compiler
        // warn when a new Editor value is left unhandled.
        break;
    }
    return {};
}

} // namespace SubmissionFixedFields
