// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/PaletteColours.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Turns an sRGB channel from 0 to 1 into linear light; the weights in Luminance hold only for
// linear values.
double Channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double Luminance(const QColor& colour)
{
    return 0.2126 * Channel(colour.redF()) + 0.7152 * Channel(colour.greenF())
        + 0.0722 * Channel(colour.blueF());
}

// Amount 0 gives `from` and 1 gives `to`. Alpha is not carried over: the result is opaque.
QColor Mix(const QColor& from, const QColor& to, double amount)
{
    auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())),
        float(mix(from.greenF(), to.greenF())), float(mix(from.blueF(), to.blueF())));
}

} // namespace

bool IsDark(const QColor& colour)
{
    // Luminance is linear, so the limit lies near middle grey: a grey of 0x70 gives about 0.16 and
    // is dark, 0x80 gives about 0.22 and is not.
    return Luminance(colour) < 0.2;
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    double la = Luminance(a), lb = Luminance(b);
    // The order of the colours does not matter. The 0.05 keeps the divisor above zero: white and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

MarkColours SearchMarkColours(const QPalette& palette)
{
    const QColor yellow(0xff, 0xd8, 0x40);
    QColor base = palette.color(QPalette::Active, QPalette::Base);
    QColor text = palette.color(QPalette::Active, QPalette::Text);
    // A dark base takes a darker yellow, so that its light text stays readable.
    QColor tint = IsDark(base) ? QColor(0xc0, 0x90, 0x00) : yellow;
    // From the full tint down to three tenths of it, so the first hit is the strongest. Black text
    // on a white base ends at once with the plain yellow, at a ratio of about 15.
    for (int step = 10; step >= 3; --step) {
        QColor background = Mix(base, tint, step / 10.0);
        if (ContrastRatio(background, text) >= kReadableContrast)
            return { background, text };
    }
    return { yellow, Qt::black };
}

QColor ReadableTextColour(const QColor& hue, const QColor& background)
{
    // Towards black on a light background, towards white on a dark one.
    QColor away = IsDark(background) ? QColor(Qt::white) : QColor(Qt::black);
    // Step 0 tries the hue unchanged. Pure red on white reaches only 1.05 / 0.2626, about 4.0; one
    // step towards black gives about 4.8 and is returned.
    for (int step = 0; step <= 10; ++step) {
        QColor colour = Mix(hue, away, step / 10.0);
        if (ContrastRatio(colour, background) >= kReadableContrast)
            return colour;
    }
    // Reached when even the end colour misses the figure: white on a background of luminance 0.19
    // gives 1.05 / 0.24, about 4.4.
    return away;
}

QIcon IconFor(const QIcon& icon, const QColor& background, int size)
{
    if (!IsDark(background) || icon.isNull())
        return icon;
    QIcon turned;
    for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active }) {
        for (int scale : { 1, 2 }) {
            // The loops below read each scan line as an array of QRgb with plain, not
            // premultiplied, colour values, so the format must be fixed first.
            QImage image = icon.pixmap(QSize(size, size) * scale, mode)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    QColor colour = QColor::fromRgba(line[x]);
                    if (colour.alpha() == 0)
                        continue;
                    float h, s, l, a;
                    // Lightness 0 becomes 1.0, 0.5 becomes 0.775 and 1 becomes 0.55. A grey has
                    // the hue -1, which setHslF accepts back.
                    colour.getHslF(&h, &s, &l, &a);
                    // Dark turns light and mid tones lighten, within the upper range.
                    colour.setHslF(h, s, 0.55f + 0.45f * (1.0f - l), a);
                    line[x] = colour.rgba();
                }
            }
            QPixmap pixmap = QPixmap::fromImage(image);
            // Marks the double-size picture as one for dense screens, so it is drawn at the same
            // size as the single one.
            pixmap.setDevicePixelRatio(scale);
            turned.addPixmap(pixmap, mode);
        }
    }
    return turned;
}
