#pragma once

#include <QList>
#include <QString>

namespace RTemplateEngine {

class RTemplateItem;

// A named group of additional submission items; the template owns the items.
class RTemplateItemHolder
{
public:
    RTemplateItemHolder(const QString &groupName, const QList<RTemplateItem *> &items)
        : m_groupName(groupName), m_items(items)
    {
    }
    QString getGroupName() const { return m_groupName; }
    QList<RTemplateItem *> getVector() const { return m_items; }

private:
    QString m_groupName;
    QList<RTemplateItem *> m_items;
};

} // namespace RTemplateEngine
