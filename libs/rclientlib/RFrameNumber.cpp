#include "RFrameNumber.h"

#include <charconv>
#include <cmath>

namespace RClientLib::FrameNumber {

template <typename Number>
QString text(Number frame)
{
    if (frame == 0)
        return QStringLiteral("0"); // also -0
    // Fixed notation at its shortest: the fewest digits that read back to
    // the same number. The widest double (308 digits before the point, or
    // 324 after it) fits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, frame, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

template QString text<float>(float frame);
template QString text<double>(double frame);

int decimalsOf(const QString &written)
{
    const QString number = written.trimmed();
    const int exponentAt = number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QStringRef mantissa = exponentAt < 0 ? number.midRef(0) : number.leftRef(exponentAt);
    const int point = mantissa.indexOf(QLatin1Char('.'));
    int decimals = point < 0 ? 0 : mantissa.size() - point - 1;
    if (exponentAt >= 0) {
        bool ok = false;
        const int exponent = number.midRef(exponentAt + 1).toInt(&ok);
        if (ok)
            decimals -= qBound(-400, exponent, 400);
    }
    return qBound(0, decimals, 400);
}

double rounded(double frame, int decimals)
{
    // Past 15 decimals, or where the scaled frame no longer holds its units
    // exactly, rounding would change more than it mends.
    if (decimals < 0 || decimals > 15 || !std::isfinite(frame))
        return frame;
    const double scale = std::pow(10.0, decimals);
    const double scaled = frame * scale;
    if (std::fabs(scaled) >= 9007199254740992.0) // 2^53
        return frame;
    return std::round(scaled) / scale;
}

bool isFrameAttribute(const QString &name)
{
    return name == QLatin1String("start_frame") || name == QLatin1String("end_frame")
           || name == QLatin1String("by_frame");
}

} // namespace RClientLib::FrameNumber
