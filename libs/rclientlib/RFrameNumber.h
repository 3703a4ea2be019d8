#pragma once

#include <QString>

// Frame numbers as text, for the dispatcher and for the user: every frame
// written the same way, exactly.
namespace RClientLib::FrameNumber {

// A whole frame as an integer (1234567, 1000000000, -5), a fraction with
// the digits that read back to the same number and no more (2.5, 0.125),
// never in exponent form. Single-precision frames (chunk records) are
// written with the digits of the float, so 0.1f is 0.1.
template <typename Number>
QString text(Number frame);

// How many decimals a number was written with: "2.50" 2, "1e-3" 3, "7" 0.
int decimalsOf(const QString &written);

// A frame computed from frames given in text, cut back to the decimals
// they were given with: 1 + 2 × 0.1 is 1.2000000000000002 in double
// precision, and 1.2 once rounded to one decimal.
double rounded(double frame, int decimals);

// The job attributes that hold frame numbers.
bool isFrameAttribute(const QString &name);

} // namespace RClientLib::FrameNumber
