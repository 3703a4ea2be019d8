#pragma once

#include <QByteArray>
#include <QMap>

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

    bool operator==(const itemAttribute &other) const
    {
        return value == other.value && state == other.state
               && substitution == other.substitution && extra == other.extra;
    }
    bool operator!=(const itemAttribute &other) const { return !(*this == other); }
};

// Ordered by name (ascending byte order).
using RAttributesMap = QMap<QByteArray, itemAttribute>;

} // namespace RClientLib
