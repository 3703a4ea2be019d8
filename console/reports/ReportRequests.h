#pragma once

#include <QByteArray>

namespace RClientLib {
class RServerStatus;
}

// The rights bits the log view and the history browser test.
namespace ReportRights {
constexpr unsigned long long AllRights = 0x10000000ULL;
constexpr unsigned long long ClearLogs = 1ULL << 21;
constexpr unsigned long long ClearHistory = 1ULL << 25;
constexpr unsigned long long ReceiveLogs = 1ULL << 41;
} // namespace ReportRights

// What the event log views, the statistics view and the history browser use
// of the console's dispatcher link: sending a request, the user's rights and
// whether the console is connected. The console implements it; tests give a
// recording fake.
class ReportRequests
{
public:
    virtual ~ReportRequests() = default;

    // Sends one request to the dispatcher with the message value 0; false
    // when it was not sent.
    virtual bool sendRequest(int code, const QByteArray &payload) = 0;
    // The user's rights mask from the login reply.
    virtual unsigned long long rights() const = 0;
    // True from the end of the connection steps until the link is lost.
    virtual bool isOnline() const = 0;
    // The connected dispatcher's status record; null before the first one.
    virtual const RClientLib::RServerStatus *serverStatus() const = 0;

    // The rights share a bit with the mask, or hold the all-rights bit.
    bool hasRight(unsigned long long mask) const
    {
        const unsigned long long held = rights();
        return (held & mask) != 0 || (held & ReportRights::AllRights) != 0;
    }
};
