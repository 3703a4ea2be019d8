#pragma once

#include <QMap>
#include <QString>

namespace RTemplateEngine {

// A change a field handler asks for: the new value and what to do with the
// field's activator (0 leave it, 1 turn it on, 2 turn it off).
class RTemplateItemEvent
{
public:
    RTemplateItemEvent() = default;
    RTemplateItemEvent(const QString &value, int activation) : m_value(value), m_activation(activation) {}
    QString getValue() const { return m_value; }
    int getActivationEvent() const { return m_activation; }

private:
    QString m_value;
    int m_activation = 0;
};

// The field events one handler call produced, by item name.
class RTemplateItemsFields
{
public:
    QMap<QString, RTemplateItemEvent> getEvents() const { return m_events; }
    void setEvent(const QString &itemName, const RTemplateItemEvent &event) { m_events.insert(itemName, event); }
    void clear() { m_events.clear(); }

private:
    QMap<QString, RTemplateItemEvent> m_events;
};

} // namespace RTemplateEngine
