#pragma once

#include <QByteArray>
#include <QObject>

// What the submission panel needs of the dispatcher link. The method names
// are the console session's, so the console hands its own session through a
// one-line adapter; tests record through a fake.
class SubmissionSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SubmissionSession() override = default;

    // Hands a framed request (value 0) to the dispatcher.
    virtual bool sendRequest(int code, const QByteArray &payload = {}) = 0;
    virtual unsigned long long rights() const = 0;
    virtual bool isOnline() const = 0;
    bool hasRight(unsigned long long mask) const { return (rights() & mask) == mask; }

Q_SIGNALS:
    void rightsChanged(unsigned long long rights);
    void onlineChanged(bool online);
};

// Message codes the panel sends.
namespace SubmissionCodes {
constexpr int SubmitJob = 836;
constexpr int EditJob = 830;
} // namespace SubmissionCodes
