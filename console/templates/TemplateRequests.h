#pragma once

#include <QByteArray>
#include <QStringList>

// What the template editor, the Python console and the scripts menus need
// of the console: the dispatcher link, the user's Python right and the
// instance names. The console implements it; tests record through a fake.
class TemplateRequests
{
public:
    virtual ~TemplateRequests() = default;

    // Hands a request to the dispatcher (framed message, value 0).
    virtual void sendRequest(int code, const QByteArray &payload) = 0;
    // Whether the console is logged in to the dispatcher.
    virtual bool isOnline() const = 0;
    // Whether the user may run Python: the Python right (bit 49) or all
    // rights (bit 28) in the login's rights mask.
    virtual bool mayRunPython() const = 0;
    // The instance names of the instances model in row order; only those
    // that are not offline when onlineOnly.
    virtual QStringList instanceNames(bool onlineOnly) const = 0;
};

// Rights bits that gate Python.
namespace TemplateRights {
constexpr quint64 Python = 0x2000000000000ULL;   // bit 49
constexpr quint64 All = 0x10000000ULL;           // bit 28
inline bool mayRunPython(quint64 mask) { return (mask & (Python | All)) != 0; }
} // namespace TemplateRights
