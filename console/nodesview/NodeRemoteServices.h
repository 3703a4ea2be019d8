#pragma once

#include <QString>

#include <functional>

class host;

// What the nodes view's remote-log and service actions reach past the
// dispatcher through; the console sets them once at start-up. Unset, the
// actions do nothing.
struct NodeRemoteServices
{
    // Opens the host's remote log browser.
    static std::function<void(host *)> openLogs;
    // Starts (true) or stops the host's farmhand service behind the
    // progress dialog titled by the text. True when `status` is a result to
    // keep; otherwise `detail` may say why.
    static std::function<bool(host *, bool start, const QString &text, int &status,
                              QString &detail)> controlService;
    // Queues a status query of the host's service.
    static std::function<void(host *)> queueQuery;
    // Keeps a result on the host with that address and redraws its row.
    static std::function<void(const QString &address, int status)> updateServiceStatus;
};
