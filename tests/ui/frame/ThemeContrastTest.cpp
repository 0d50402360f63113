// SPDX-License-Identifier: GPL-3.0-or-later
// The window under the Fusion style with a light and a dark palette, measured as
// rendered: a search mark's text against its background, and each tool bar picture
// against the bar.
#include "FrameFixture.h"

#include <QImage>
#include <QStyleFactory>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "search/SearchEngine.h"
#include "ui/panes/MatchHighlight.h"

namespace {

// The WCAG 2 figures, computed here from the rendered pixels.
double Linear(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
double Luminance(QRgb pixel)
{
    return 0.2126 * Linear(qRed(pixel) / 255.0) + 0.7152 * Linear(qGreen(pixel) / 255.0)
        + 0.0722 * Linear(qBlue(pixel) / 255.0);
}
double Contrast(QRgb a, QRgb b)
{
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of `area` (its background) and the strongest contrast any pixel
// of it makes with that colour (the glyph or picture drawn on it).
struct Measured
{
    QRgb background = 0;
    double contrast = 1;
};
Measured Measure(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    Measured result;
    int best = 0;
    for (const auto& [colour, count] : counts)
        if (count > best) {
            best = count;
            result.background = colour;
        }
    for (const auto& [colour, count] : counts)
        result.contrast = std::max(result.contrast, Contrast(colour, result.background));
    return result;
}

// How well a picture's outline stands out: along each line of `area` the strongest
// contrast of the first two pixels that are not the background (the edge, whose
// antialiased first pixel is a blend), the median over the lines the picture crosses.
// A picture whose light fill shows but whose outline melts into the rows fails it.
double EdgeContrast(const QImage& image, const QRect& area, QRgb background)
{
    std::vector<double> edges;
    QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        double edge = 0;
        int seen = 0;
        for (int x = inside.left(); x <= inside.right() && seen < 2; ++x) {
            QRgb pixel = image.pixel(x, y) | 0xff000000;
            if (Contrast(pixel, background) < 1.05)
                continue;
            edge = std::max(edge, Contrast(pixel, background));
            ++seen;
        }
        if (seen)
            edges.push_back(edge);
    }
    if (edges.empty())
        return 1;
    std::sort(edges.begin(), edges.end());
    return edges[edges.size() / 2];
}

QPalette DarkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

struct ThemeRow
{
    const char* name;
    bool dark;
};

class ThemeContrastTest : public FrameFixture, public ::testing::WithParamInterface<ThemeRow>
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(
            GetParam().dark ? DarkPalette() : QApplication::style()->standardPalette());
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }

    QString m_style;
    QPalette m_palette;
};

TEST_P(ThemeContrastTest, SearchMark_TextIsReadableOnItsBackground)
{
    env.WriteHostFile("a.txt", "alpha\r\nfind the needle here\r\n");
    StartFrame();
    ClickItem(Item(QStringLiteral("a")));
    Pump();
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(false, false, nullptr));
    std::string error;
    ASSERT_TRUE(engine.Prepare(u"needle", false, error)) << error;
    HighlightMatches(Detail(), engine);
    Pump();

    MemoEditor& editor = Editor();
    int at = editor.toPlainText().indexOf(QStringLiteral("needle"));
    ASSERT_GE(at, 0);
    QTextCursor start(editor.document());
    start.setPosition(at);
    QTextCursor end(editor.document());
    end.setPosition(at + 6);
    QRect first = editor.cursorRect(start), last = editor.cursorRect(end);
    QRect mark(
        QPoint(first.left() + 2, first.top() + 1), QPoint(last.left() - 2, last.bottom() - 1));
    QImage image = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Measured measured = Measure(image, mark);
    QRgb base = editor.palette().color(QPalette::Base).rgb();
    EXPECT_NE(measured.background, base) << "no mark drawn";
    EXPECT_GE(measured.contrast, 4.5) << std::hex << measured.background;
}

// Each shown tool bar picture against the bar (and how many were measured).
int ExpectToolBarPicturesStandOut(MainFrame& frame)
{
    auto* band = frame.findChild<QToolBar*>(QStringLiteral("112"));
    EXPECT_NE(band, nullptr);
    if (!band)
        return 0;
    int measuredButtons = 0;
    for (QToolButton* button : band->findChildren<QToolButton*>()) {
        if (!button->isVisible() || button->icon().isNull())
            continue;
        // Pictures of disabled commands are drawn faint on purpose.
        bool enabled = button->isEnabled();
        button->setEnabled(true);
        QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setEnabled(enabled);
        Measured measured = Measure(image, image.rect());
        // The WCAG figure for the parts of a picture a person must make out.
        EXPECT_GE(measured.contrast, 3.0) << button->objectName().toStdString();
        ++measuredButtons;
    }
    return measuredButtons;
}

// Each tree row's picture against the rows (and how many were measured).
int ExpectTreePicturesStandOut(QTreeWidget& tree)
{
    tree.clearSelection();
    tree.setCurrentItem(nullptr);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QImage image = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int side = tree.iconSize().width();
    int measuredRows = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QRect row = tree.visualItemRect(*it);
        if (row.isEmpty() || (*it)->icon(0).isNull())
            continue;
        // The picture sits at the row's start, before the label's text.
        QRect picture(row.left(), row.top(), side + 2, row.height());
        Measured measured = Measure(image, picture);
        EXPECT_GE(measured.contrast, 3.0) << (*it)->text(0).toStdString();
        EXPECT_GE(EdgeContrast(image, picture, measured.background), 3.0)
            << (*it)->text(0).toStdString();
        ++measuredRows;
    }
    return measuredRows;
}

TEST_P(ThemeContrastTest, ToolBarPictures_StandOutFromTheBar)
{
    StartFrame();
    // Wide enough for every button, so none hides behind the band's ">>" button.
    Frame().resize(1200, 600);
    Pump();
    EXPECT_GE(ExpectToolBarPicturesStandOut(Frame()), 10);
}

TEST_P(ThemeContrastTest, TreePictures_StandOutFromTheRows)
{
    env.WriteHostFile("Work/plan.txt", "plan\r\n");
    env.WriteHostFile("Home/list.txt", "list\r\n");
    env.WriteHostFile("a.txt", "a\r\n");
    StartFrame();
    Frame().resize(900, 600);
    // Opens the folders as a person would, so each kind of picture is on screen.
    ASSERT_NE(Item(QStringLiteral("Work/plan")), nullptr);
    ASSERT_NE(Item(QStringLiteral("Home/list")), nullptr);
    EXPECT_GE(ExpectTreePicturesStandOut(Tree()), 4);
}

// The desktop's theme changed while the program runs (from the other one of the pair):
// the bar's and the tree's pictures are chosen again for the new palette.
TEST_P(ThemeContrastTest, PicturesFollowAThemeChangedWhileRunning)
{
    env.WriteHostFile("Work/plan.txt", "plan\r\n");
    env.WriteHostFile("a.txt", "a\r\n");
    QPalette wanted = QApplication::palette();
    QApplication::setPalette(
        GetParam().dark ? QApplication::style()->standardPalette() : DarkPalette());
    StartFrame();
    Frame().resize(1200, 600);
    Frame().show();
    ASSERT_NE(Item(QStringLiteral("Work/plan")), nullptr);
    Pump();
    QApplication::setPalette(wanted);
    Pump();
    EXPECT_GE(ExpectToolBarPicturesStandOut(Frame()), 10);
    EXPECT_GE(ExpectTreePicturesStandOut(Tree()), 3);
}

const ThemeRow kThemes[] = { { "Light", false }, { "Dark", true } };

INSTANTIATE_TEST_SUITE_P(Palettes, ThemeContrastTest, ::testing::ValuesIn(kThemes),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
