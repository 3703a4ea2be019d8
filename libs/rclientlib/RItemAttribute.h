/*
 * Holds a job's named attributes. itemAttribute is one value with its three flags, and
 * RAttributesMap keeps Entry pairs in one QVector sorted by name in ascending byte order. Every
 * lookup, insert and remove goes through lowerBound, a binary search with a shortcut for names
 * past the end, and place inserts a missing name at its sorted slot, so the order never has to be
 * restored. Iterators are bare Entry pointers into that vector, so an insert, a remove or a detach
 * makes earlier iterators invalid. Copies share the vector until one of them writes.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QVector>

#include <algorithm>
#include <iterator>

namespace RClientLib {

// One named value of a job's attribute map or of a properties map: the text
// and its flags. `state` says whether the value is enabled, `substitution`
// whether path substitution applies to it; `extra` is carried unchanged.
struct itemAttribute
{
    QByteArray value;
    bool state = false;
    bool substitution = false;
    bool extra = false;

    // Every flag counts, extra included, so two attributes that differ only in extra are unequal.
    bool operator==(const itemAttribute &other) const
    {
        return value == other.value && state == other.state
               && substitution == other.substitution && extra == other.extra;
    }
    bool operator!=(const itemAttribute &other) const { return !(*this == other); }
};

// Named attributes, ordered by name (ascending byte order), each name once.
// A job holds a handful, so they are one sorted array, shared on copy,
// rather than a tree with a node for every name.
class RAttributesMap
{
public:
    struct Entry
    {
        QByteArray key;
        itemAttribute value;
        bool operator==(const Entry &other) const
        {
            return key == other.key && value == other.value;
        }
    };

    // EntryPointer is Entry* or const Entry*, and Value the matching itemAttribute, so one
    // template serves both iterator kinds.
    template <class EntryPointer, class Value> class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = itemAttribute;
        using difference_type = std::ptrdiff_t;
        using pointer = Value *;
        using reference = Value &;

        Iterator() = default;
        explicit Iterator(EntryPointer entry) : m_entry(entry) {}
        // A mutable iterator reads as a constant one.
        template <class P, class V>
        Iterator(const Iterator<P, V> &other) : m_entry(other.m_entry)
        {}

        // The name is handed out const even from a mutable iterator: renaming an entry in place
        // would break the sort order that every search relies on.
        const QByteArray &key() const { return m_entry->key; }
        Value &value() const { return m_entry->value; }
        Value &operator*() const { return m_entry->value; }
        Value *operator->() const { return &m_entry->value; }
        Iterator &operator++()
        {
            ++m_entry;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator was = *this;
            ++m_entry;
            return was;
        }
        Iterator &operator--()
        {
            --m_entry;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator was = *this;
            --m_entry;
            return was;
        }
        Iterator operator+(int steps) const { return Iterator(m_entry + steps); }
        Iterator operator-(int steps) const { return Iterator(m_entry - steps); }
        // Pointer equality, so iterators from different maps, or from one map before and after it
        // detaches, never compare equal.
        bool operator==(const Iterator &other) const { return m_entry == other.m_entry; }
        bool operator!=(const Iterator &other) const { return m_entry != other.m_entry; }

    private:
        template <class, class> friend class Iterator;
        EntryPointer m_entry = nullptr;
    };
    using iterator = Iterator<Entry *, itemAttribute>;
    using const_iterator = Iterator<const Entry *, const itemAttribute>;

    int size() const { return m_entries.size(); }
    int count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    void reserve(int count) { m_entries.reserve(count); }
    void swap(RAttributesMap &other) { m_entries.swap(other.m_entries); }
    bool isSharedWith(const RAttributesMap &other) const
    {
        return m_entries.isSharedWith(other.m_entries);
    }

    // constData does not detach, so const iteration over a shared copy leaves it shared.
    const_iterator cbegin() const { return const_iterator(m_entries.constData()); }
    const_iterator cend() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    // data() detaches a shared vector first, so taking a mutable iterator copies the entries when
    // another map shares them, and const iterators taken before then point into the other copy.
    iterator begin() { return iterator(m_entries.data()); }
    iterator end() { return iterator(m_entries.data() + m_entries.size()); }

    // A lower bound that lands on an equal name is a hit; one past the end or on a greater name
    // answers cend(). With names a and c, looking up b lands on c and misses.
    const_iterator constFind(const QByteArray &key) const
    {
        const int at = lowerBound(key);
        return at < m_entries.size() && m_entries.at(at).key == key
                   ? const_iterator(m_entries.constData() + at)
                   : cend();
    }
    const_iterator find(const QByteArray &key) const { return constFind(key); }
    iterator find(const QByteArray &key)
    {
        const int at = lowerBound(key);
        return at < m_entries.size() && m_entries.at(at).key == key
                   ? iterator(m_entries.data() + at)
                   : end();
    }
    bool contains(const QByteArray &key) const { return constFind(key) != cend(); }
    // Returns a copy; a missing name gives the fallback and adds nothing, unlike operator[].
    itemAttribute value(const QByteArray &key, const itemAttribute &fallback = itemAttribute()) const
    {
        const const_iterator it = constFind(key);
        return it == cend() ? fallback : *it;
    }

    // The entry of that name, made empty when there is none.
    itemAttribute &operator[](const QByteArray &key) { return m_entries[place(key)].value; }
    // An existing name keeps its place and has its whole attribute overwritten, flags included,
    // which is why RField::Attributes checks contains before inserting.
    iterator insert(const QByteArray &key, const itemAttribute &value)
    {
        const int at = place(key);
        m_entries[at].value = value;
        return iterator(m_entries.data() + at);
    }
    // Answers how many entries went, 0 or 1; the later entries shift down one place.
    int remove(const QByteArray &key)
    {
        const int at = lowerBound(key);
        if (at == m_entries.size() || m_entries.at(at).key != key)
            return 0;
        m_entries.remove(at);
        return 1;
    }

    QList<QByteArray> keys() const
    {
        QList<QByteArray> names;
        names.reserve(m_entries.size());
        for (const Entry &entry : m_entries)
            names.append(entry.key);
        return names;
    }
    // These four need a non-empty map.
    const QByteArray &firstKey() const { return m_entries.first().key; }
    const QByteArray &lastKey() const { return m_entries.last().key; }
    const itemAttribute &first() const { return m_entries.first().value; }
    const itemAttribute &last() const { return m_entries.last().value; }

    // Both sides are sorted with unique names, so comparing entry by entry compares the sets of
    // names and their values.
    bool operator==(const RAttributesMap &other) const { return m_entries == other.m_entries; }
    bool operator!=(const RAttributesMap &other) const { return !(*this == other); }

private:
    // Index of the first name not less than key, or size() when all are less. With names a, c, e:
    // f returns 3 from the end check alone, c returns 1 and d returns 2.
    int lowerBound(const QByteArray &key) const
    {
        const Entry *first = m_entries.constData();
        const Entry *last = first + m_entries.size();
        // Names in order arrive last: check the end before searching.
        if (first == last || (last - 1)->key < key)
            return m_entries.size();
        return int(std::lower_bound(first, last, key,
                                    [](const Entry &entry, const QByteArray &name) {
                                        return entry.key < name;
                                    })
                   - first);
    }
    // The position of that name, inserted when missing.
    int place(const QByteArray &key)
    {
        // A new name goes in at the lower bound, which keeps the order, and at is the entry's
        // index either way.
        const int at = lowerBound(key);
        if (at == m_entries.size() || m_entries.at(at).key != key)
            m_entries.insert(at, Entry{key, itemAttribute()});
        return at;
    }

    // Invariant: strictly ascending by QByteArray operator<, so no name appears twice.
    QVector<Entry> m_entries;
};

} // namespace RClientLib

