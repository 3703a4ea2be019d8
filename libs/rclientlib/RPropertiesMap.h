#pragma once

#include "RRecord.h"

namespace RClientLib {

// An ordered map from a name to a value with its flags (itemAttribute).
#define RCLIENTLIB_RPROPERTIESMAP_FIELDS(F) F(Attributes, Map, map, {})

class RPropertiesMap
{
    RCLIENTLIB_RECORD(RPropertiesMap, RCLIENTLIB_RPROPERTIESMAP_FIELDS)

public:
    // Adds or replaces the entry of that key.
    void setString(const QByteArray &key, const QByteArray &value, bool state,
                   bool substitution = false, bool extra = false);
    // False, leaving the outputs alone, when the key is not in the map.
    bool getString(const QByteArray &key, QByteArray &value, bool *state = nullptr) const;
    void clear();
};

} // namespace RClientLib
