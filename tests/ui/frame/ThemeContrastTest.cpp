// The window under the Fusion style with a light and a dark palette, measured as
// rendered: a search mark's text against its background, and each tool bar picture
// against the bar.
#include "FrameFixture.h"

#include <QImage>
#include <QStyleFactory>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <map>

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

TEST_P(ThemeContrastTest, ToolBarPictures_StandOutFromTheBar)
{
    StartFrame();
    // Wide enough for every button, so none hides behind the band's ">>" button.
    Frame().resize(1200, 600);
    Pump();
    auto* band = Frame().findChild<QToolBar*>(QStringLiteral("112"));
    ASSERT_NE(band, nullptr);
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
    EXPECT_GE(measuredButtons, 10);
}

const ThemeRow kThemes[] = { { "Light", false }, { "Dark", true } };

INSTANTIATE_TEST_SUITE_P(Palettes, ThemeContrastTest, ::testing::ValuesIn(kThemes),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
