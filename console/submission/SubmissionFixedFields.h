#pragma once

#include <QVariant>

class job;

// The fields every job has, as the submission form shows them: each one
// declared once with its label, its editor and how it is read from and
// written to a job, so that building the form, loading a job into it and
// storing it back can never disagree on a field.
namespace SubmissionFixedFields {

enum class Group { General, Overrides };

enum class Editor {
    Engine, // the template choice; filled from the templates, not from the table
    Text,
    Integer,
    Double,
    DateTime,
    Pools,
    JobStatus,
    DependenceMode,
    ErrorCheck,
    Notifications,
};

// A field's value and, for a field with a tick, whether it is ticked.
struct FieldValue
{
    QVariant value;
    bool ticked = false;
};

struct Field
{
    Group group;
    const char *label;
    Editor editor;
    const char *description; // translated in the form's context
    bool hasTick;            // an unticked check box in front of it on a new form
    FieldValue (*read)(const job &source);
    void (*write)(job &target, const FieldValue &field);
    const char *initialText = nullptr; // a text field's value on a new form, when not empty
    int minimum = 0;                   // an integer field's editor limits, when maximum > minimum
    int maximum = 0;
    // The range the description names as %1 and %2, when describedMaximum
    // > describedMinimum.
    int describedMinimum = 0;
    int describedMaximum = 0;
};

struct Table
{
    const Field *first;
    const Field *last;
    const Field *begin() const { return first; }
    const Field *end() const { return last; }
};
// Every field, in the order the form shows them.
Table fields();

// The field's translated description, with the range it names filled in.
QString description(const Field &field);

// The translated choices of a choice editor (empty for other editors).
QStringList choices(Editor editor);

} // namespace SubmissionFixedFields
