#pragma once

#include <QByteArray>

namespace RClientLib {

// Rewrites a path between the conventions of two machines (drive maps,
// mount points). A job applies it to the attribute values whose
// substitution flag is set, when it is marshalled or unmarshalled.
class RPathTranslator
{
public:
    virtual ~RPathTranslator();
    virtual QByteArray translatePath(const QByteArray &path) const = 0;
};

} // namespace RClientLib
