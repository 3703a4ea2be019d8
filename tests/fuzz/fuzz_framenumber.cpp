// Frame numbers as a dispatcher hands them over in a job's attributes (the
// start frame and the by-frame, one a line) and as the console writes them
// back: never an exponent, and read back to exactly the number written.
#include "FuzzTarget.h"

#include <rclientlib/RFrameNumber.h>

#include <QString>

#include <cmath>

namespace FrameNumber = RClientLib::FrameNumber;

namespace {

void checkWritten(double frame)
{
    const QString text = FrameNumber::text(frame);
    fuzzCheck(!text.isEmpty() && !text.contains(QLatin1Char('e')));
    if (!std::isfinite(frame))
        return;
    bool ok = false;
    fuzzCheck(text.toDouble(&ok) == frame && ok);
    const float single = float(frame);
    if (std::isfinite(single)) {
        const QString singleText = FrameNumber::text(single);
        fuzzCheck(!singleText.contains(QLatin1Char('e')));
        fuzzCheck(singleText.toFloat(&ok) == single && ok);
    }
}

} // namespace

ROVANE_FUZZ_TARGET(framenumber)
{
    const QString text = QString::fromUtf8(input);
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString start = lineEnd < 0 ? text : text.left(lineEnd);
    const QString by = lineEnd < 0 ? QStringLiteral("1") : text.mid(lineEnd + 1);
    const int decimals = qMax(FrameNumber::decimalsOf(start), FrameNumber::decimalsOf(by));
    fuzzCheck(decimals >= 0 && decimals <= 400);

    const double startFrame = start.toDouble();
    const double byFrame = by.toDouble();
    checkWritten(startFrame);
    checkWritten(byFrame);
    // The frames of a run of up to a few thousand files, as a requeue
    // computes them: rounding moves a frame by half a unit of its last
    // decimal at most.
    for (int steps : {0, 1, 2, 7, 4095}) {
        const double frame = startFrame + steps * byFrame;
        const double rounded = FrameNumber::rounded(frame, decimals);
        if (std::isfinite(frame)) {
            fuzzCheck(std::isfinite(rounded));
            if (decimals <= 15)
                fuzzCheck(std::fabs(rounded - frame) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9)
                          || std::fabs(frame) * 1e-15 >= std::pow(10.0, -decimals));
        }
        checkWritten(rounded);
    }
}
