/*
 * Implements keyed access to the attribute map. setString writes all four members of an entry, and
 * getString copies out the value and, when asked, the state.
 */
#include "RPropertiesMap.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RPropertiesMap, RCLIENTLIB_RPROPERTIESMAP_FIELDS)

void RPropertiesMap::setString(const QByteArray &key, const QByteArray &value, bool state,
                               bool substitution, bool extra)
{
    // operator[] inserts a default entry for a new key. Every member is then overwritten, so no
    // flag from an earlier entry survives.
    itemAttribute &entry = m_fields.map[key];
    entry.value = value;
    entry.state = state;
    entry.substitution = substitution;
    entry.extra = extra;
}

bool RPropertiesMap::getString(const QByteArray &key, QByteArray &value, bool *state) const
{
    const auto it = m_fields.map.constFind(key);
    if (it == m_fields.map.cend())
        return false;
    value = it->value;
    // The state pointer may be null when only the value is wanted.
    if (state)
        *state = it->state;
    return true;
}

void RPropertiesMap::clear()
{
    m_fields.map.clear();
}

} // namespace RClientLib
