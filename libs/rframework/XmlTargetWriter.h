#pragma once

#include <QXmlStreamWriter>

// An XML stream writer with automatic formatting (four spaces per level) that
// also carries the object being written. The target is not owned; the
// document writer casts it back and sets the device.
class XmlTargetWriter : public QXmlStreamWriter
{
public:
    explicit XmlTargetWriter(void *target) : m_target(target) { setAutoFormatting(true); }

    void *target() const { return m_target; }

private:
    void *m_target;
};
