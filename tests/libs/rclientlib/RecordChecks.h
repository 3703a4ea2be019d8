/*
 * Supplies record round-trip tests with two visitors over a record's Fields. Filler passes each
 * member to a fill overload picked by the field's kind tag, which sets it to edge values chosen by
 * a variant number. Liner appends one LineKind per expected line of the text form, a count line
 * leading each list. Both run through Fields::visit, which calls the visitor with a kind tag, a
 * field name and the member. Nested record lists recurse: Filler builds inner records with
 * filledRecord, and Liner visits each inner record's fields with itself.
 */
#pragma once

#include <rclientlib/RRecord.h>

#include <QByteArray>
#include <QList>
#include <QVector>

#include <limits>
#include <vector>

// Generic helpers over a record's field list: fill every field with edge
// values by kind, and tell the kind of each line of the text form.
namespace RecordChecks {

using namespace RClientLib;

// Variants: 0 empty or zero; 1 escapes and extreme numbers, short lists;
// 2 non-ASCII, other extremes, long lists.
QByteArray edgeText(int variant);

inline void fill(RField::Text, QByteArray &v, int variant) { v = edgeText(variant); }
inline void fill(RField::Int, int &v, int variant)
{
    // Any variant other than 0 or 1 gives the highest value, so variant 2 and beyond behave alike.
    v = variant == 0 ? 0 : variant == 1 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}
inline void fill(RField::Int64, qint64 &v, int variant)
{
    v = variant == 0 ? 0 : variant == 1 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}
inline void fill(RField::Time, qint64 &v, int variant)
{
    v = variant == 0 ? 0 : variant == 1 ? -1 : Q_INT64_C(4102444800); // 2100-01-01
}
inline void fill(RField::UInt64, quint64 &v, int variant)
{
    // Variant 2 is 2^63, the top bit alone, a value no signed 64-bit integer can hold.
    v = variant == 0 ? 0 : variant == 1 ? std::numeric_limits<quint64>::max() : Q_UINT64_C(1) << 63;
}
inline void fill(RField::Double, double &v, int variant)
{
    v = variant == 0 ? 0.0 : variant == 1 ? 1234567.0 : 23.976;
}
inline void fill(RField::Float, float &v, int variant)
{
    v = variant == 0 ? 0.0f : variant == 1 ? 1234567.0f : 23.976f;
}
// Every nonzero variant gives true.
inline void fill(RField::Bool, bool &v, int variant) { v = variant != 0; }
inline void fill(RField::StringList, QList<QByteArray> &v, int variant)
{
    v.clear();
    const int count = variant == 0 ? 0 : variant == 1 ? 3 : 300;
    for (int i = 0; i < count; ++i)
        v.append(i % 3 == 0 ? QByteArray() : edgeText(1 + i % 2) + QByteArray::number(i));
}
inline void fill(RField::Attributes, RAttributesMap &v, int variant)
{
    v.clear();
    const int count = variant == 0 ? 0 : variant == 1 ? 3 : 200;
    for (int i = 0; i < count; ++i) {
        itemAttribute entry;
        // Odd indices get text, with i % 3 % 2 choosing the variant: i = 1 gives edgeText(2), i =
        // 3 and 5 give edgeText(1), i = 7 gives edgeText(2). Even indices get an empty value.
        entry.value = i % 2 ? edgeText(1 + i % 3 % 2) : QByteArray();
        entry.state = i % 2;
        entry.substitution = i % 3 == 0;
        entry.extra = i % 5 == 0;
        // Index 0 takes the empty key; every other key is eight bytes of edgeText(2), a newline
        // and the index, so the keys stay distinct and each carries a line break.
        v.insert(i == 0 ? QByteArray() : edgeText(2).left(8) + "\n" + QByteArray::number(i), entry);
    }
}

// Declared ahead of Filler so the call inside it can find the overload for nested record lists,
// whose definition needs filledRecord.
template <class R>
void fill(RField::Records<R>, QVector<R> &v, int variant);

// The field name is ignored; the overload of fill is chosen by the type of the kind tag and of the
// member.
struct Filler
{
    int variant;
    template <class K, class T>
    void operator()(K kind, const char *, T &member) const
    {
        fill(kind, member, variant);
    }
};

template <class R>
R filledRecord(int variant)
{
    // The values are filled in a separate Fields and handed over through setFields, so the record
    // gets them through its setter.
    typename R::Fields values;
    values.visit(Filler{variant});
    R record;
    record.setFields(values);
    return record;
}

template <class R>
void fill(RField::Records<R>, QVector<R> &v, int variant)
{
    v.clear();
    const int count = variant == 0 ? 0 : variant == 1 ? 2 : 50;
    for (int i = 0; i < count; ++i)
        v.append(filledRecord<R>(i % 3));
}

// Kind of each line of the text form.
enum LineKind : char { TextLine = 't', IntLine = 'n', FloatLine = 'f', BoolLine = 'b', CountLine = 'c' };

// Holds a pointer to the caller's vector, so one Liner can be passed by value into nested visits
// and still append to the same list.
struct Liner
{
    std::vector<LineKind> *lines;

    void operator()(RField::Text, const char *, const QByteArray &) const { lines->push_back(TextLine); }
    void operator()(RField::Int, const char *, int) const { lines->push_back(IntLine); }
    void operator()(RField::Int64, const char *, qint64) const { lines->push_back(IntLine); }
    void operator()(RField::Time, const char *, qint64) const { lines->push_back(IntLine); }
    void operator()(RField::UInt64, const char *, quint64) const { lines->push_back(IntLine); }
    void operator()(RField::Double, const char *, double) const { lines->push_back(FloatLine); }
    void operator()(RField::Float, const char *, float) const { lines->push_back(FloatLine); }
    void operator()(RField::Bool, const char *, bool) const { lines->push_back(BoolLine); }
    void operator()(RField::StringList, const char *, const QList<QByteArray> &v) const
    {
        lines->push_back(CountLine);
        // One text line per string in the list.
        lines->insert(lines->end(), size_t(v.size()), TextLine);
    }
    void operator()(RField::Attributes, const char *, const RAttributesMap &v) const
    {
        lines->push_back(CountLine);
        for (int i = 0; i < v.size(); ++i)
            lines->insert(lines->end(), {TextLine, TextLine, BoolLine, BoolLine, BoolLine});
    }
    template <class R>
    void operator()(RField::Records<R>, const char *, const QVector<R> &v) const
    {
        lines->push_back(CountLine);
        for (const R &item : v)
            item.fields().visit(*this);
    }
};

template <class R>
std::vector<LineKind> lineKinds(const R &record)
{
    std::vector<LineKind> lines;
    record.fields().visit(Liner{&lines});
    return lines;
}

} // namespace RecordChecks
