/*
 * Turns one X-macro field list into a whole record class. RCLIENTLIB_DETAIL_COMMON declares a
 * nested Fields struct that holds the raw values, and the accessors read and write its members.
 * The _IMPL macros, used in the record's .cpp, expand the same list again into equality, the field
 * count and names, bulk get and set, and the text form. Marshall sends each getter's value through
 * writeFields into an RFieldWriter. Reading fills a scratch Fields from an RFieldReader, which
 * reaches the record through the setters only when every field was read.
 */
#pragma once

#include "RFieldCodec.h"
#include "RFieldKinds.h"

#include <QByteArray>
#include <QList>

// Declaring a record from one field list.
//
// A record's fields are one X-macro list; every line is
//     F(Kind, Name, member, initial value)
// Kind is one of RClientLib::RField (Text, SharedText, Int, Int64, UInt64, Time, Double,
// Float, Bool, StringList, Records<R>, Attributes). The list's order is the
// order of the lines in the text form.
//
//     #define RCLIENTLIB_RDRIVE_FIELDS(F)   (each line ends in a backslash)
//         F(Text, Name, name, {})
//         F(UInt64, MountPointTotalSize, totalSize, 0)
//
//     class RDrive
//     {
//         RCLIENTLIB_RECORD(RDrive, RCLIENTLIB_RDRIVE_FIELDS)
//     };
//     // in RDrive.cpp:
//     RCLIENTLIB_RECORD_IMPL(RDrive, RCLIENTLIB_RDRIVE_FIELDS)
//
// This gives getName/setName and so on, operator==, Marshall() and both
// Unmarshall overloads. RCLIENTLIB_VIRTUAL_FIELDS makes the getters and
// setters virtual; RCLIENTLIB_TEXT_FORM(virtual) does the same for the text
// form. A record with a text form of its own (RJob) declares only the fields
// and writes Marshall/Unmarshall over writeFields/readFields.
//
// The text form always goes through the getters and setters, so a subclass
// that keeps a field elsewhere still marshals it; an Unmarshall that fails
// changes nothing.

#define RCLIENTLIB_KIND(K) ::RClientLib::RField::K

// Expands each list line into a member of the kind's Type with the line's initial value, in list
// order, so a default Fields and resetFields() give each field its listed initial value, such as
// -1 for RUser's home folder id.
#define RCLIENTLIB_DETAIL_MEMBER(K, N, m, init) RCLIENTLIB_KIND(K)::Type m = init;
// Stringizes the Name column, so the visitor gets the name exactly as listed (for RDrive,
// "MountPointTotalSize", not the member totalSize) together with a default-built kind tag it can
// overload on; the const visit passes const members.
#define RCLIENTLIB_DETAIL_VISIT(K, N, m, init) visitor(RCLIENTLIB_KIND(K)(), #N, m);
// The getter returns a copy of the stored value and the setter assigns it with no check, so any
// rule a field must keep is up to the callers.
#define RCLIENTLIB_DETAIL_ACCESSORS(K, N, m, init)                                                 \
    RCLIENTLIB_KIND(K)::Type get##N() const { return m_fields.m; }                                \
    void set##N(const RCLIENTLIB_KIND(K)::Type &value) { m_fields.m = value; }
// The same accessors made virtual: because fields(), writeFields, operator== and the text form
// call these rather than m_fields, an override that keeps a field elsewhere changes what is
// marshalled and compared, while Fields::operator== and resetFields still touch only m_fields.
#define RCLIENTLIB_DETAIL_VACCESSORS(K, N, m, init)                                                \
    virtual RCLIENTLIB_KIND(K)::Type get##N() const { return m_fields.m; }                        \
    virtual void set##N(const RCLIENTLIB_KIND(K)::Type &value) { m_fields.m = value; }

// Closes with public:, so whatever the class declares right after the macro is public. The class's
// operator== goes through the getters, while the operator== of Fields compares raw members; the
// two can differ only when accessors are overridden.
#define RCLIENTLIB_DETAIL_COMMON(Class, FIELDS)                                                    \
public:                                                                                           \
    /* The raw field values, in text-form order. */                                               \
    struct Fields                                                                                 \
    {                                                                                             \
        FIELDS(RCLIENTLIB_DETAIL_MEMBER)                                                          \
        bool operator==(const Fields &other) const;                                               \
        bool operator!=(const Fields &other) const { return !(*this == other); }                  \
        void write(::RClientLib::RFieldWriter &writer) const;                                     \
        bool read(::RClientLib::RFieldReader &reader);                                            \
        /* visitor(kind tag, field name, member reference) for every field. */                    \
        template <class V>                                                                        \
        void visit(V &&visitor)                                                                   \
        {                                                                                         \
            FIELDS(RCLIENTLIB_DETAIL_VISIT)                                                       \
        }                                                                                         \
        template <class V>                                                                        \
        void visit(V &&visitor) const                                                             \
        {                                                                                         \
            FIELDS(RCLIENTLIB_DETAIL_VISIT)                                                       \
        }                                                                                         \
    };                                                                                            \
    static const int FieldCount;                                                                  \
    static const char *const FieldNames[];                                                        \
    /* Every field through the getters, in text-form order. */                                    \
    Fields fields() const;                                                                        \
    /* Every field through the setters. */                                                        \
    void setFields(const Fields &values);                                                         \
    void writeFields(::RClientLib::RFieldWriter &writer) const;                                   \
    /* Reads the fields and, when all were read (and with wholeText the */                        \
    /* reader is at its end), stores them; otherwise changes nothing. */                          \
    bool readFields(::RClientLib::RFieldReader &reader, bool wholeText = false);                  \
    bool operator==(const Class &other) const;                                                    \
    bool operator!=(const Class &other) const { return !(*this == other); }                       \
                                                                                                  \
protected:                                                                                        \
    void resetFields() { m_fields = Fields(); }                                                   \
    Fields m_fields;                                                                              \
                                                                                                  \
public:

// With non-virtual accessors, a derived class can hide a getter, but the generated marshalling and
// comparison keep calling this class's own version.
#define RCLIENTLIB_FIELDS(Class, FIELDS)                                                           \
    RCLIENTLIB_DETAIL_COMMON(Class, FIELDS)                                                       \
    FIELDS(RCLIENTLIB_DETAIL_ACCESSORS)

// Virtual accessors give the class a vtable; RStatisticsSample shows the virtual destructor paired
// with a virtual text form.
#define RCLIENTLIB_VIRTUAL_FIELDS(Class, FIELDS)                                                   \
    RCLIENTLIB_DETAIL_COMMON(Class, FIELDS)                                                       \
    FIELDS(RCLIENTLIB_DETAIL_VACCESSORS)

// Pass `virtual` (or nothing) as VIRT.
#define RCLIENTLIB_TEXT_FORM(VIRT)                                                                 \
public:                                                                                           \
    /* The record as lines joined by "\n" (no final newline). */                                  \
    VIRT QByteArray Marshall() const;                                                             \
    /* False, with the record unchanged, for lines that are not such a record. */                 \
    VIRT bool Unmarshall(const QList<QByteArray> &lines);                                         \
    /* The same on the whole text, which ends at its first NUL byte. */                           \
    VIRT bool Unmarshall(const QByteArray &text);

// The usual whole record, with non-virtual accessors and a non-virtual text form, defined together
// by RCLIENTLIB_RECORD_IMPL.
#define RCLIENTLIB_RECORD(Class, FIELDS)                                                           \
    RCLIENTLIB_FIELDS(Class, FIELDS)                                                              \
    RCLIENTLIB_TEXT_FORM()

// ---- definitions, for the record's .cpp --------------------------------------

#define RCLIENTLIB_DETAIL_EQ(K, N, m, init) &&m == other.m
// Expands to "&& getN() == other.getN()" per field after a leading true, so comparison stops at
// the first differing field; for RTimeRule: true && getType() == other.getType() &&
// getAvailability() == other.getAvailability() and so on.
#define RCLIENTLIB_DETAIL_GETTER_EQ(K, N, m, init) &&get##N() == other.get##N()
// Writes the raw member with the kind's own writer, in list order; Fields::write bypasses the
// getters, unlike writeFields.
#define RCLIENTLIB_DETAIL_WRITE(K, N, m, init) RCLIENTLIB_KIND(K)::write(writer, m);
// Returns from the enclosing read at the first field the kind cannot read, leaving later members
// at their initial values; readFields then drops the whole scratch Fields.
#define RCLIENTLIB_DETAIL_READ(K, N, m, init)                                                      \
    if (!RCLIENTLIB_KIND(K)::read(reader, m))                                                     \
        return false;
// Each line adds one to a leading 0: RRepository's seven lines give 0+1+1+1+1+1+1+1 = 7.
#define RCLIENTLIB_DETAIL_COUNT(K, N, m, init) +1
// Each line contributes its stringized name and a comma; the trailing nullptr ends the array,
// which so holds FieldCount + 1 entries.
#define RCLIENTLIB_DETAIL_NAME(K, N, m, init) #N,
// Copies through each getter into a default Fields, so callers of fields() see the getters'
// values.
#define RCLIENTLIB_DETAIL_GET(K, N, m, init) values.m = get##N();
// Calls each setter once, in list order, so a setter that depends on an earlier field sees it
// already set.
#define RCLIENTLIB_DETAIL_SET(K, N, m, init) set##N(values.m);
// Marshals from the getters rather than m_fields, so the text carries what the getters return.
#define RCLIENTLIB_DETAIL_WRITE_GETTER(K, N, m, init) RCLIENTLIB_KIND(K)::write(writer, get##N());

// All the definitions for the field half. Since they are out-of-line functions and static members,
// a class may expand this only once in the program. readFields fills a fresh Fields, so a failure
// at any field, or leftover input when the whole text is required, leaves the record as it was.
#define RCLIENTLIB_FIELDS_IMPL(Class, FIELDS)                                                      \
    bool Class::Fields::operator==(const Fields &other) const                                     \
    {                                                                                             \
        return true FIELDS(RCLIENTLIB_DETAIL_EQ);                                                 \
    }                                                                                             \
    void Class::Fields::write(::RClientLib::RFieldWriter &writer) const                           \
    {                                                                                             \
        FIELDS(RCLIENTLIB_DETAIL_WRITE)                                                           \
    }                                                                                             \
    bool Class::Fields::read(::RClientLib::RFieldReader &reader)                                  \
    {                                                                                             \
        FIELDS(RCLIENTLIB_DETAIL_READ)                                                            \
        return true;                                                                              \
    }                                                                                             \
    const int Class::FieldCount = 0 FIELDS(RCLIENTLIB_DETAIL_COUNT);                              \
    const char *const Class::FieldNames[] = {FIELDS(RCLIENTLIB_DETAIL_NAME) nullptr};             \
    Class::Fields Class::fields() const                                                           \
    {                                                                                             \
        Fields values;                                                                            \
        FIELDS(RCLIENTLIB_DETAIL_GET)                                                             \
        return values;                                                                            \
    }                                                                                             \
    void Class::setFields(const Fields &values)                                                   \
    {                                                                                             \
        FIELDS(RCLIENTLIB_DETAIL_SET)                                                             \
    }                                                                                             \
    void Class::writeFields(::RClientLib::RFieldWriter &writer) const                             \
    {                                                                                             \
        FIELDS(RCLIENTLIB_DETAIL_WRITE_GETTER)                                                    \
    }                                                                                             \
    bool Class::readFields(::RClientLib::RFieldReader &reader, bool wholeText)                    \
    {                                                                                             \
        Fields values;                                                                            \
        if (!values.read(reader) || (wholeText && !reader.atEnd()))                               \
            return false;                                                                         \
        setFields(values);                                                                        \
        return true;                                                                              \
    }                                                                                             \
    bool Class::operator==(const Class &other) const                                              \
    {                                                                                             \
        return true FIELDS(RCLIENTLIB_DETAIL_GETTER_EQ);                                          \
    }

// Both Unmarshall overloads pass wholeText true, so text with anything after the last field is
// refused; Marshall hands back what the writer gathered from writeFields.
#define RCLIENTLIB_TEXT_FORM_IMPL(Class)                                                           \
    QByteArray Class::Marshall() const                                                            \
    {                                                                                             \
        ::RClientLib::RFieldWriter writer;                                                        \
        writeFields(writer);                                                                      \
        return writer.take();                                                                     \
    }                                                                                             \
    bool Class::Unmarshall(const QList<QByteArray> &lines)                                        \
    {                                                                                             \
        ::RClientLib::RFieldReader reader(lines);                                                 \
        return readFields(reader, true);                                                          \
    }                                                                                             \
    bool Class::Unmarshall(const QByteArray &text)                                                \
    {                                                                                             \
        ::RClientLib::RFieldReader reader(text);                                                  \
        return readFields(reader, true);                                                          \
    }

// The counterpart of RCLIENTLIB_RECORD. A class that declares only the fields and writes its own
// text form uses RCLIENTLIB_FIELDS_IMPL alone, since this macro also defines Marshall and
// Unmarshall.
#define RCLIENTLIB_RECORD_IMPL(Class, FIELDS)                                                      \
    RCLIENTLIB_FIELDS_IMPL(Class, FIELDS)                                                         \
    RCLIENTLIB_TEXT_FORM_IMPL(Class)
