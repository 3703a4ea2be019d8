// Frame parsing: the console's receiving half of the framed socket takes
// 64 MiB of small frames, arriving in 64 KiB reads as from a socket, against
// one plain memory copy of the same bytes.

#include "AllocationCounter.h"
#include "BenchReport.h"

#include <rnet/FrameFormat.h>
#include <rnet/FrameReader.h>

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 ReadSize = 64 * 1024;

// Frames with plain payloads of 16 to 256 bytes (a fixed pattern) until
// `total` bytes are filled; the payload ends with a newline like a message.
QByteArray makeStream(qint64 total, qint64 *frames)
{
    QByteArray stream;
    stream.reserve(int(total));
    qint64 count = 0;
    char header[FrameFormat::HeaderSize];
    for (int i = 0;; ++i) {
        const int payloadSize = 16 + (i * 37) % 241;
        if (stream.size() + FrameFormat::HeaderSize + payloadSize > total)
            break;
        FrameFormat::Header h;
        h.flag = FrameFormat::FlagPlain;
        h.length = quint32(payloadSize + FrameFormat::LengthBias);
        h.value = i;
        h.code = 1026;
        FrameFormat::writeHeader(header, h);
        stream.append(header, FrameFormat::HeaderSize);
        QByteArray payload(payloadSize, 'a' + char(i % 26));
        payload[payloadSize - 1] = '\n';
        stream.append(payload);
        ++count;
    }
    *frames = count;
    return stream;
}

struct ParseResult
{
    double seconds = 0;
    qint64 frames = 0;
    qint64 payloadBytes = 0;
    quint64 allocations = 0;
};

// The subject: append each read, take every whole frame, as the socket does
// on readyRead and the console's handler does after it. The caller's
// payload array is kept across frames, as a handler's loop keeps it.
__attribute__((noinline)) ParseResult parseFrames(const QByteArray &stream)
{
    FrameReader reader;
    int code = 0;
    int value = 0;
    QByteArray payload;
    ParseResult result;
    const quint64 allocationsBefore = AllocationCounter::count();
    const double start = benchNow();
    const char *data = stream.constData();
    for (qint64 offset = 0; offset < stream.size(); offset += ReadSize) {
        reader.append(data + offset, qMin(ReadSize, stream.size() - offset));
        while (reader.take(&code, &payload, &value) == FrameReader::Take::Message) {
            ++result.frames;
            result.payloadBytes += payload.size();
        }
    }
    result.seconds = benchNow() - start;
    result.allocations = AllocationCounter::count() - allocationsBefore;
    return result;
}

// The baseline: the same bytes copied once into memory set aside before.
__attribute__((noinline)) double copyBytes(const QByteArray &stream, std::vector<char> &target)
{
    const double start = benchNow();
    std::memcpy(target.data(), stream.constData(), size_t(stream.size()));
    const double seconds = benchNow() - start;
    // Keeps the copy from being optimised away.
    if (target[size_t(stream.size()) / 2] == '\x7f')
        std::fputs("", stdout);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchReport report(QStringLiteral("frames"), argc, argv);
    const qint64 total = report.isSmall() ? qint64(4) << 20 : qint64(64) << 20;
    qint64 frames = 0;
    const QByteArray stream = makeStream(total, &frames);
    report.note(QStringLiteral("%1 MiB in %2 frames of 29 to 269 bytes, read 64 KiB at a time")
                    .arg(double(stream.size()) / 1048576.0, 0, 'f', 1)
                    .arg(frames));

    std::vector<char> target(size_t(stream.size()), 0);
    const int repeats = report.repeats(report.isSmall() ? 1 : 7);
    ParseResult best;
    double bestCopy = 0;
    for (int i = 0; i < repeats; ++i) {
        if (report.runsBaseline()) {
            const double copy = copyBytes(stream, target);
            if (i == 0 || copy < bestCopy)
                bestCopy = copy;
        }
        if (report.runsSubject()) {
            const ParseResult parsed = parseFrames(stream);
            if (parsed.frames != frames)
                report.note(QStringLiteral("ERROR: parsed %1 frames of %2").arg(parsed.frames).arg(frames));
            if (i == 0 || parsed.seconds < best.seconds)
                best = parsed;
        }
    }
    if (report.runsSubject()) {
        report.figure(QStringLiteral("parse time"), best.seconds * 1000, QStringLiteral("ms"));
        report.figure(QStringLiteral("parse speed"), double(stream.size()) / best.seconds / 1048576.0,
                      QStringLiteral("MiB/s"), 0);
        report.figure(QStringLiteral("per frame"), best.seconds * 1e9 / double(frames), QStringLiteral("ns"), 1);
        // A few allocations while the caller's array first grows are fine;
        // one per frame (or per read) is not.
        report.note(QStringLiteral("allocations during the parse: %1 for %2 frames").arg(best.allocations).arg(frames));
        report.atMost(QStringLiteral("allocations per frame"), double(best.allocations) / double(frames), 0.001,
                      QString(), 4);
    }
    if (report.runsBaseline()) {
        report.figure(QStringLiteral("memory copy time"), bestCopy * 1000, QStringLiteral("ms"));
        report.figure(QStringLiteral("memory copy speed"), double(stream.size()) / bestCopy / 1048576.0,
                      QStringLiteral("MiB/s"), 0);
    }
    if (report.runsBoth())
        report.atMost(QStringLiteral("ratio parse / memory copy"), best.seconds / bestCopy, 4.0, QString());
    return report.finish();
}
