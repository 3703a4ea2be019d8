#pragma once

#include "RFieldCodec.h"
#include "RItemAttribute.h"

#include <QByteArray>
#include <QList>
#include <QVector>

#include <type_traits>

// The kinds of field a record can declare (see RRecord.h). Each kind names
// its C++ type and how one value is written to and read from the text form.
// A kind that spans several lines (lists, maps) writes its count first.
namespace RClientLib {
namespace RField {

struct Text
{
    using Type = QByteArray;
    static void write(RFieldWriter &w, const Type &v) { w.writeText(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readText(v); }
};

// A text whose values repeat across records (an owner, a project, a pool
// list): equal values read on one thread share one copy.
struct SharedText : Text
{
    static bool read(RFieldReader &r, Type &v) { return r.readSharedText(v); }
};

// Both kinds of text.
template <class Kind> constexpr bool isTextKind = std::is_base_of<Text, Kind>::value;

struct Int
{
    using Type = int;
    static void write(RFieldWriter &w, Type v) { w.writeInt(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readInt(v); }
};

struct Int64
{
    using Type = qint64;
    static void write(RFieldWriter &w, Type v) { w.writeInt(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readInt64(v); }
};

struct UInt64
{
    using Type = quint64;
    static void write(RFieldWriter &w, Type v) { w.writeUInt(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readUInt64(v); }
};

// Seconds since 1970-01-01 UTC.
struct Time : Int64
{
};

struct Double
{
    using Type = double;
    static void write(RFieldWriter &w, Type v) { w.writeDouble(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readDouble(v); }
};

struct Float
{
    using Type = float;
    static void write(RFieldWriter &w, Type v) { w.writeFloat(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readFloat(v); }
};

struct Bool
{
    using Type = bool;
    static void write(RFieldWriter &w, Type v) { w.writeBool(v); }
    static bool read(RFieldReader &r, Type &v) { return r.readBool(v); }
};

// A count, then one escaped text per line.
struct StringList
{
    using Type = QList<QByteArray>;
    static void write(RFieldWriter &w, const Type &v)
    {
        w.writeInt(v.size());
        for (const QByteArray &item : v)
            w.writeText(item);
    }
    static bool read(RFieldReader &r, Type &v)
    {
        int count = 0;
        if (!r.readCount(count))
            return false;
        Type items;
        for (int i = 0; i < count; ++i) {
            QByteArray item;
            if (!r.readText(item))
                return false;
            items.append(item);
        }
        v.swap(items);
        return true;
    }
};

// A count, then each record's fields inline. R is a record declared with
// RCLIENTLIB_FIELDS (it has writeFields and readFields).
template <class R>
struct Records
{
    using Type = QVector<R>;
    static void write(RFieldWriter &w, const Type &v)
    {
        w.writeInt(v.size());
        for (const R &item : v)
            item.writeFields(w);
    }
    static bool read(RFieldReader &r, Type &v)
    {
        int count = 0;
        if (!r.readCount(count))
            return false;
        // No reserve from the count: a bogus count must fail on the missing
        // lines, not allocate.
        Type items;
        for (int i = 0; i < count; ++i) {
            R item;
            if (!item.readFields(r))
                return false;
            items.append(item);
        }
        v.swap(items);
        return true;
    }
};

// A count, then per entry: name, value, state, substitution, extra. Names
// are unique; a repeated name is refused.
struct Attributes
{
    using Type = RAttributesMap;
    static constexpr int ReservedAttributes = 256;
    static void write(RFieldWriter &w, const Type &v)
    {
        w.writeInt(v.size());
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            w.writeText(it.key());
            w.writeText(it->value);
            w.writeBool(it->state);
            w.writeBool(it->substitution);
            w.writeBool(it->extra);
        }
    }
    static bool read(RFieldReader &r, Type &v)
    {
        int count = 0;
        if (!r.readCount(count))
            return false;
        Type entries;
        // One allocation of the right size rather than one per doubling;
        // a count no peer sends is not taken at its word.
        entries.reserve(qMin(count, ReservedAttributes));
        for (int i = 0; i < count; ++i) {
            QByteArray name;
            itemAttribute entry;
            // Names and most values recur from job to job.
            if (!r.readSharedText(name) || !r.readSharedText(entry.value) || !r.readBool(entry.state)
                || !r.readBool(entry.substitution) || !r.readBool(entry.extra))
                return false;
            // Marshall writes names in ascending order, which the map
            // appends without a search.
            if (entries.contains(name))
                return false;
            entries.insert(name, entry);
        }
        v.swap(entries);
        return true;
    }
};

} // namespace RField
} // namespace RClientLib
