#pragma once

#include <QXmlStreamReader>

// An XML stream reader that also carries the object the reading fills (a
// list of workspaces, scripts, history records...). The target is not owned;
// the document reader casts it back to the type it expects. The reading
// function sets the device.
class XmlTargetReader : public QXmlStreamReader
{
public:
    explicit XmlTargetReader(void *target) : m_target(target) {}

    void *target() const { return m_target; }

private:
    void *m_target;
};
