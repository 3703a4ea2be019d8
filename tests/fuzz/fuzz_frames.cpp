// The frame readers over arbitrary bytes: the console's reader as its socket
// drives it (bytes in slices, bounded by the receive limit, frames taken as
// they complete) and the peers' codec.
#include "FuzzTarget.h"

#include <FrameFormat.h>
#include <FrameReader.h>
#include <PeerFrameCodec.h>

namespace {

// The first byte picks the receive limit and the slice size, so roomy,
// tight and absent limits are all explored. (The console's 1 MiB behaves as
// 64 KiB for inputs this size and costs far more per run.)
struct Setup
{
    qint64 limit;
    int slice;
};

Setup setupOf(const QByteArray &input)
{
    const quint8 first = input.isEmpty() ? 0 : quint8(input.at(0));
    static const qint64 limits[] = {65536, 4096, 64, 0};
    return {limits[first & 3], 1 + (first >> 2)};
}

void readLikeTheConsole(const QByteArray &bytes, const Setup &setup)
{
    FrameReader reader(setup.limit);
    QByteArray payload;
    for (int at = 0; at < bytes.size(); at += setup.slice) {
        const int n = qMin(setup.slice, bytes.size() - at);
        if (!reader.fits(n))
            return; // the socket breaks the link here
        reader.append(bytes.constData() + at, n);
        for (;;) {
            if (reader.head() == FrameReader::Head::Malformed)
                return;
            int code = 0;
            int value = 0;
            const FrameReader::Take taken = reader.take(&code, &payload, &value);
            if (taken == FrameReader::Take::NoMessage)
                break;
            if (taken == FrameReader::Take::DecompressError)
                return;
            // A delivered payload ends in its zero byte and fits the limit.
            fuzzCheck(payload.isEmpty() || payload.endsWith('\0'));
            fuzzCheck(payload.size() <= reader.effectiveLimit() + 1);
        }
        fuzzCheck(reader.pendingBytes() <= reader.effectiveLimit());
    }
}

void readLikeAPeer(const QByteArray &bytes, const Setup &setup)
{
    PeerFrameCodec codec;
    codec.setMaxFrameSize(setup.limit > 0 ? setup.limit : 65536);
    for (int at = 0; at < bytes.size(); at += setup.slice) {
        codec.feed(bytes.mid(at, setup.slice));
        PeerFrameCodec::Frame frame;
        PeerFrameCodec::Status status;
        while ((status = codec.next(&frame)) == PeerFrameCodec::Status::Frame) {
            // What was read encodes again to a frame that reads the same.
            PeerFrameCodec again;
            again.feed(PeerFrameCodec::encode(frame.code, frame.payload, frame.value));
            PeerFrameCodec::Frame back;
            fuzzCheck(again.next(&back) == PeerFrameCodec::Status::Frame);
            fuzzCheck(back.code == frame.code && back.value == frame.value
                      && back.payload == frame.payload);
        }
        if (status == PeerFrameCodec::Status::Error)
            return;
    }
}

} // namespace

ROVANE_FUZZ_TARGET(frames)
{
    const Setup setup = setupOf(input);
    const QByteArray bytes = input.mid(1);
    readLikeTheConsole(bytes, setup);
    readLikeAPeer(bytes, setup);
}
