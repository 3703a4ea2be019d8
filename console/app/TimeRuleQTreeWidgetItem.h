#pragma once

#include <QTreeWidgetItem>

namespace RClientLib {
class RTimeRule;
}

// A row of a time-rule list that carries its rule; the list owns the rule,
// the row never deletes it.
class TimeRuleQTreeWidgetItem : public QTreeWidgetItem
{
public:
    explicit TimeRuleQTreeWidgetItem(RClientLib::RTimeRule *rule)
        : QTreeWidgetItem(0), m_rule(rule)
    {
    }
    RClientLib::RTimeRule *rule() const { return m_rule; }

private:
    RClientLib::RTimeRule *m_rule;
};
