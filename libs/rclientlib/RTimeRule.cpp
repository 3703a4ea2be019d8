/*
 * Defines the rule record and the text form of a whole list.
 */
#include "RTimeRule.h"

#include "RLineList.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RTimeRule, RCLIENTLIB_RTIMERULE_FIELDS)

QByteArray RTimeRule::Marshall(const QVector<RTimeRule> &rules)
{
    // Delegates to marshallLine from RLineList.h.
    return marshallLine(rules);
}

bool RTimeRule::Unmarshall(const QByteArray &text, QVector<RTimeRule> &rules)
{
    return unmarshallLine(text, rules);
}

} // namespace RClientLib
