#pragma once

#include <QByteArray>
#include <QString>

// The farmhand's replies on the warden's link, read apart from the window
// that shows them.
namespace FarmhandReplies {

// The number a text starts with; 0 when it starts with no digit. Numbers
// too long to mean anything here read as the largest one.
qint64 leadingNumber(const QString &text);

// A payload's text; payloads other than empty ones arrive with a closing
// zero byte.
QString payloadText(const QByteArray &payload);

// The instance count of an InstanceCount reply; -1 when it is more than
// any machine runs.
int instanceCount(const QString &text);

struct InstanceStatus
{
    int instance = 0; // 1-based
    int status = 0;
    int priority = 0;
};

// An InstanceStatus reply about one of `instances` rows; false when it has
// fewer than three lines or names no such row.
bool instanceStatus(const QString &text, int instances, InstanceStatus *status);

} // namespace FarmhandReplies
