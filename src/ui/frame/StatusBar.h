// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar (control 108): four parts whose right edges are W - 7h, W - 5h, W - 3h
// and W - h for the bar's width W and height h. Part 0 is empty and borderless; parts 1
// to 3 are the "View", "New" and "Update" indicators.
#include <QWidget>

#include <array>

class QLabel;

class StatusBar : public QWidget
{
public:
    explicit StatusBar(QWidget* parent);

    void SetPartText(int part, const QString& text);
    [[nodiscard]] QString PartText(int part) const;
    // The parts' right edges for the current size.
    [[nodiscard]] std::array<int, 4> PartEdges() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceParts();
    std::array<QLabel*, 4> m_parts {};
};
