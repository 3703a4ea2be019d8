/*
 * Implements the override record and its one-line list form through the RLineList templates.
 */
#include "RPriorityOverride.h"

#include "RLineList.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RPriorityOverride, RCLIENTLIB_RPRIORITYOVERRIDE_FIELDS)

QByteArray RPriorityOverride::Marshall(const QVector<RPriorityOverride> &overrides)
{
    return marshallLine(overrides);
}

bool RPriorityOverride::Unmarshall(const QByteArray &text, QVector<RPriorityOverride> &overrides)
{
    return unmarshallLine(text, overrides);
}

} // namespace RClientLib
