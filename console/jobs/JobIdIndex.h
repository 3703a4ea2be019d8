#pragma once

#include <QVector>

#include <QtGlobal>

class job;

// The model's jobs by id in one open-addressed table: a look-up reads one
// slot, or a few neighbours, where a hash of nodes reads a bucket and then
// a node allocated apart. Thousands of updates a second each look up their
// job. Jobs are never stored as null.
//
// The ids are the dispatcher's: a peer that knew where an id lands could
// choose ids that all land together and make every insert walk the whole
// run. Ids are mixed with a seed drawn once per process, through a mixer
// whose every output bit depends on every input bit.
class JobIdIndex
{
    struct Slot
    {
        int id = 0;
        job *item = nullptr;
    };

public:
    job *value(int id, job *fallback = nullptr) const
    {
        if (m_size == 0)
            return fallback;
        for (int at = home(id);; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots.at(at);
            if (!slot.item)
                return fallback;
            if (slot.id == id)
                return slot.item;
        }
    }
    bool contains(int id) const { return value(id) != nullptr; }
    int size() const { return m_size; }

    // Room for this many jobs without growing.
    void reserve(int jobs)
    {
        int size = 64;
        while (size < 2 * jobs && size < (1 << 30))
            size *= 2;
        if (size > m_slots.size())
            rehash(size);
    }

    // Replaces the job held under the id.
    void insert(int id, job *item)
    {
        if (!item)
            return;
        if (2 * (m_size + 1) > m_slots.size())
            grow();
        int at = home(id);
        while (m_slots.at(at).item && m_slots.at(at).id != id)
            at = (at + 1) & m_mask;
        if (!m_slots.at(at).item)
            ++m_size;
        m_slots[at] = Slot{id, item};
    }

    void remove(int id)
    {
        if (m_size == 0)
            return;
        int hole = home(id);
        while (m_slots.at(hole).item && m_slots.at(hole).id != id)
            hole = (hole + 1) & m_mask;
        if (!m_slots.at(hole).item)
            return;
        // Later entries of the same run move back into the hole unless
        // their own home lies after it, so no look-up stops early.
        for (int next = (hole + 1) & m_mask; m_slots.at(next).item; next = (next + 1) & m_mask) {
            const int wanted = home(m_slots.at(next).id);
            const bool staysPut = hole <= next ? (hole < wanted && wanted <= next)
                                               : (hole < wanted || wanted <= next);
            if (staysPut)
                continue;
            m_slots[hole] = m_slots.at(next);
            hole = next;
        }
        m_slots[hole] = Slot();
        --m_size;
    }

    void clear()
    {
        m_slots.clear();
        m_mask = 0;
        m_size = 0;
    }

    // The table's slots, for a walk over them in parts: an empty slot
    // holds no job.
    int slotCount() const { return m_slots.size(); }
    int idAt(int slot) const { return m_slots.at(slot).id; }
    job *jobAt(int slot) const { return m_slots.at(slot).item; }

    // The jobs, in no particular order.
    class const_iterator
    {
    public:
        const_iterator(const Slot *at, const Slot *end) : m_at(at), m_end(end) { skipEmpty(); }
        job *operator*() const { return m_at->item; }
        const_iterator &operator++()
        {
            ++m_at;
            skipEmpty();
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        void skipEmpty()
        {
            while (m_at != m_end && !m_at->item)
                ++m_at;
        }
        const Slot *m_at;
        const Slot *m_end;
    };
    const_iterator begin() const { return const_iterator(m_slots.cbegin(), m_slots.cend()); }
    const_iterator end() const { return const_iterator(m_slots.cend(), m_slots.cend()); }

private:
    static const quint64 s_seed;
    int home(int id) const
    {
        // The finaliser of MurmurHash3 over the seeded id.
        quint64 h = quint64(quint32(id)) ^ s_seed;
        h ^= h >> 33;
        h *= Q_UINT64_C(0xff51afd7ed558ccd);
        h ^= h >> 33;
        h *= Q_UINT64_C(0xc4ceb9fe1a85ec53);
        h ^= h >> 33;
        return int(h) & m_mask;
    }

    void grow() { rehash(qMax(64, 2 * m_slots.size())); }

    void rehash(int size)
    {
        const QVector<Slot> old = m_slots;
        m_slots = QVector<Slot>(size);
        m_mask = m_slots.size() - 1;
        m_size = 0;
        for (const Slot &slot : old) {
            if (slot.item)
                insert(slot.id, slot.item);
        }
    }

    QVector<Slot> m_slots;
    int m_mask = 0;
    int m_size = 0;
};
