#pragma once

#include <QColor>
#include <QHash>
#include <QImage>

#include <QtMath>
#include <cmath>

// Measures of how well a reader tells colours apart.
namespace Legibility {

// The smallest contrast a text needs against its background.
constexpr double MinimumTextContrast = 4.5;
// The smallest contrast of a graphic (an icon's glyph or edge) against its ground.
constexpr double MinimumGraphicContrast = 3.0;
// A coloured glyph of lower contrast still reads when its hue or chroma sets
// it this far (CIEDE2000) from its ground.
constexpr double MinimumGraphicDifference = 20.0;
// The smallest colour difference (CIEDE2000) between two series of one graph.
constexpr double MinimumSeriesDifference = 20.0;

inline double linearChannel(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance of an opaque colour, 0 (black) to 1 (white).
inline double luminance(const QColor &colour)
{
    return 0.2126 * linearChannel(colour.redF()) + 0.7152 * linearChannel(colour.greenF())
           + 0.0722 * linearChannel(colour.blueF());
}

// Contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct Lab
{
    double l, a, b;
};

inline Lab toLab(const QColor &colour)
{
    const double r = linearChannel(colour.redF());
    const double g = linearChannel(colour.greenF());
    const double b = linearChannel(colour.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// CIEDE2000 difference of two colours; about 2 is the least a reader sees,
// 20 and more reads as another colour.
inline double difference(const QColor &first, const QColor &second)
{
    const Lab p = toLab(first);
    const Lab q = toLab(second);
    const double c1 = std::hypot(p.a, p.b);
    const double c2 = std::hypot(q.a, q.b);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p.a;
    const double a2 = (1.0 + g) * q.a;
    const double c1p = std::hypot(a1, p.b);
    const double c2p = std::hypot(a2, q.b);
    auto hue = [](double b, double a) {
        const double h = qRadiansToDegrees(std::atan2(b, a));
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(p.b, a1);
    const double h2 = hue(q.b, a2);
    double dh = 0.0;
    if (c1p * c2p != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0)
            dh -= 360.0;
        else if (dh < -180.0)
            dh += 360.0;
    }
    const double dL = q.l - p.l;
    const double dC = c2p - c1p;
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(qDegreesToRadians(dh / 2.0));
    const double lMean = (p.l + q.l) / 2.0;
    const double cMean = (c1p + c2p) / 2.0;
    double hMean = h1 + h2;
    if (c1p * c2p != 0.0) {
        if (std::abs(h1 - h2) <= 180.0)
            hMean = (h1 + h2) / 2.0;
        else
            hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
    auto cosDeg = [](double degrees) { return std::cos(qDegreesToRadians(degrees)); };
    const double t = 1.0 - 0.17 * cosDeg(hMean - 30.0) + 0.24 * cosDeg(2.0 * hMean)
                     + 0.32 * cosDeg(3.0 * hMean + 6.0) - 0.20 * cosDeg(4.0 * hMean - 63.0);
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMean, 7.0);
    const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    const double sl = 1.0 + 0.015 * std::pow(lMean - 50.0, 2.0)
                                / std::sqrt(20.0 + std::pow(lMean - 50.0, 2.0));
    const double sc = 1.0 + 0.045 * cMean;
    const double sh = 1.0 + 0.015 * cMean * t;
    const double rt = -std::sin(qDegreesToRadians(2.0 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2.0) + std::pow(dC / sc, 2.0) + std::pow(dH / sh, 2.0)
                     + rt * (dC / sc) * (dH / sh));
}

// The colour most of a picture is painted with: the ground a text or a
// mark stands on.
inline QColor mostFrequent(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb common = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(common))
            common = it.key();
    return QColor(common);
}

} // namespace Legibility
