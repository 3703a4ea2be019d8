// The farmhand's replies on the warden's link: a stream of frames from the
// local farmhand, decoded as the socket decodes them, then read as instance
// counts and statuses against the rows the warden would show.
#include "FuzzTarget.h"

#include <FarmhandLinkCodes.h>
#include <FarmhandReplies.h>

#include <rnet/PeerFrameCodec.h>

#include <QVector>

namespace {
struct Row
{
    int status = 0;
    int priority = 0;
};
} // namespace

ROVANE_FUZZ_TARGET(wardenlink)
{
    PeerFrameCodec codec;
    codec.setMaxFrameSize(1 << 20);
    codec.feed(input);
    QVector<Row> rows;
    PeerFrameCodec::Frame frame;
    int frames = 0;
    while (codec.next(&frame) == PeerFrameCodec::Status::Frame && ++frames < 4096) {
        const QString text = FarmhandReplies::payloadText(frame.payload);
        fuzzCheck(text.size() <= frame.payload.size());
        if (frame.code == FarmhandLink::InstanceCount) {
            const int count = FarmhandReplies::instanceCount(text);
            fuzzCheck(count >= -1 && count <= FarmhandLink::MaxInstances);
            if (count >= 0)
                rows = QVector<Row>(count);
        } else if (frame.code == FarmhandLink::InstanceStatus) {
            FarmhandReplies::InstanceStatus status;
            if (!FarmhandReplies::instanceStatus(text, rows.size(), &status))
                continue;
            fuzzCheck(status.instance >= 1 && status.instance <= rows.size());
            fuzzCheck(status.status >= 0 && status.priority >= 0);
            rows[status.instance - 1] = {status.status, status.priority};
        }
    }
    // The port of the farmhand's configuration reads the same way.
    fuzzCheck(FarmhandReplies::leadingNumber(QString::fromLatin1(input.left(64))) >= 0);
}
