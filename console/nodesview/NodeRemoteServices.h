#pragma once

#include <QString>

#include <functional>

class host;
class QObject;

// What the nodes view's remote-log and service actions reach past the
// dispatcher through; the console sets them once at start-up. Unset, the
// actions do nothing.
struct NodeRemoteServices
{
    // The outcome of a start or stop: whether `status` is a result to keep
    // on the host, and why it failed where it says.
    using ServiceDone = std::function<void(bool kept, int status, const QString &detail)>;

    // Opens the host's remote log browser.
    static std::function<void(host *)> openLogs;
    // Starts (true) or stops the host's farmhand service behind the progress
    // dialog titled by the text, without waiting for it: `done` is called
    // once at its end, unless `owner` is destroyed first, which cancels the
    // call.
    static std::function<void(host *, bool start, const QString &text, QObject *owner, ServiceDone done)>
        controlService;
    // Queues a status query of the host's service.
    static std::function<void(host *)> queueQuery;
    // Keeps a result on the host with that address and redraws its row.
    static std::function<void(const QString &address, int status)> updateServiceStatus;
};
