// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours chosen against the palette in force, so that a dark theme stays readable: the
// WCAG contrast ratio, a tint of a wanted colour that keeps text readable on it, and
// pictures made visible on a dark bar.
#include <QColor>
#include <QIcon>
#include <QPalette>

// The WCAG 2 contrast ratio of two colours, 1 to 21.
[[nodiscard]] double ContrastRatio(const QColor& a, const QColor& b);

// A background light text is drawn on (its relative luminance below 0.2).
[[nodiscard]] bool IsDark(const QColor& colour);

// The WCAG AA figure for normal text.
inline constexpr double kReadableContrast = 4.5;

// The search marks' background and text: the palette's text on the strongest tint of
// yellow over the palette's base that keeps kReadableContrast; black on yellow when the
// palette's own text and base do not reach it.
struct MarkColours
{
    QColor background;
    QColor text;
};
[[nodiscard]] MarkColours SearchMarkColours(const QPalette& palette);

// A colour of `hue` (an error's red) for text on `background`, as saturated as
// kReadableContrast allows.
[[nodiscard]] QColor ReadableTextColour(const QColor& hue, const QColor& background);

// `icon` as it shows on `background`: unchanged on a light one; on a dark one each
// pixel's lightness is turned over into the light half (hue and alpha kept), so dark
// and mid-tone pictures turn light.
[[nodiscard]] QIcon IconFor(const QIcon& icon, const QColor& background, int size);
