// SPDX-License-Identifier: GPL-3.0-or-later
// The window opens where it was closed: the stored rectangle applied at start, brought
// onto the screens present, a maximised window reopened maximised; and the title that
// names the open note.
#include "FrameFixture.h"

#include <QScreen>

#include "ui/frame/WindowPlacement.h"
#include "ui/frame/WindowTestSettings.h"

namespace {

// Checks where a window rectangle from an earlier run ends up, first as plain arithmetic on QRects
// and then through a real MainFrame. The table feeds ClampToScreens without a window, so several
// screens can be simulated. The window tests leave a rectangle behind with Store or by closing a
// window, then start a frame through CreateAsTheProgramDoes and read its geometry back; the stored
// state has to be in place before that call. The title tests follow windowTitle and the modified
// flag through opening, typing, saving and encrypting.
struct ClampCase
{
    const char* name;
    QRect stored;
    QList<QRect> screens;
    std::optional<QRect> expected;
};

// The two screens touch at x = 1920 without overlapping: this one covers x from 0 to 1919, kRight
// from 1920 to 3199. The expected rectangles in the table are worked out from these sizes, so
// changing them means recalculating the cases.
const QRect kLeft(0, 0, 1920, 1050);
const QRect kRight(1920, 0, 1280, 1000);

// A rectangle that fits keeps its size and is shifted no further than needed. From (1700, 900)
// with 640 x 480 on kLeft, x becomes 1920 - 640 = 1280 and y becomes 1050 - 480 = 570. The
// straddling case starts at x = 1800 with width 900, so 120 columns lie on kLeft and 780 on
// kRight; kRight wins and x moves to its left edge. std::nullopt means the rectangle is rejected,
// not corrected.
const ClampCase kClampCases[] = {
    { "InsideAScreen_Unchanged", QRect(100, 80, 700, 500), { kLeft }, QRect(100, 80, 700, 500) },
    { "OnTheSecondScreen_StaysThere", QRect(2000, 100, 800, 600), { kLeft, kRight },
        QRect(2000, 100, 800, 600) },
    { "SecondScreenGone_MovesOntoThePrimary", QRect(2000, 100, 800, 600), { kLeft },
        QRect(1120, 100, 800, 600) },
    { "FarOffEveryScreen_LandsInTheCornerNearest", QRect(-5000, 9000, 640, 480), { kLeft },
        QRect(0, 570, 640, 480) },
    { "PartlyOffTheRightEdge_PulledBackWhole", QRect(1700, 900, 640, 480), { kLeft },
        QRect(1280, 570, 640, 480) },
    { "LargerThanTheScreen_ShrunkToIt", QRect(0, 0, 2500, 1400), { kLeft }, kLeft },
    { "StraddlingTwoScreens_TakesTheOneItCoversMost", QRect(1800, 50, 900, 600), { kLeft, kRight },
        QRect(1920, 50, 900, 600) },
    { "NoArea_NotApplied", QRect(10, 10, 0, 300), { kLeft }, std::nullopt },
    { "NoScreens_NotApplied", QRect(10, 10, 300, 300), {}, std::nullopt },
};

class ClampToScreensTest : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampToScreensTest, Case)
{
    const ClampCase& c = GetParam();
    // Both sides are std::optional, so a case expecting std::nullopt fails if a rectangle comes
    // back.
    EXPECT_EQ(ClampToScreens(c.stored, c.screens), c.expected);
}

// The case name becomes part of the test name, so GoogleTest needs the names in the table to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WindowPlacement, ClampToScreensTest, ::testing::ValuesIn(kClampCases),
    [](const ::testing::TestParamInfo<ClampCase>& param) { return std::string(param.param.name); });

// Right and bottom are the first coordinates outside the window: the width is 510 - 10 = 500 and
// the height 320 - 20 = 300.
TEST(WindowPlacement, FrameRectOf_RightAndBottomAreExclusive)
{
    WinSize size;
    size.left = 10;
    size.top = 20;
    size.right = 510;
    size.bottom = 320;
    EXPECT_EQ(FrameRectOf(size), QRect(10, 20, 500, 300));
}

// The window created as the program creates it: no size given beforehand.
class WindowPlacementTest : public FrameFixture
{
protected:
    // The settings are saved before the singleton is reset, and the frame is built after both. No
    // size is set here, so the geometry comes from what Store or an earlier close left behind, or
    // else from the default.
    void CreateAsTheProgramDoes(bool show)
    {
        Property& property = Property::Instance();
        ApplyWindowTestSettings(property, env);
        ASSERT_TRUE(property.Save());
        property.ResetForTests();
        m_frame = std::make_unique<MainFrame>(services.Frame());
        ASSERT_TRUE(m_frame->Create(u"Vellu", show));
        Pump();
    }

    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // QRect::right() and bottom() give the last covered pixel while WinSize holds the one after
    // it, hence the added 1: QRect(10, 20, 500, 300) has right() 509 and is stored as 510.
    static void Store(QRect rect, uint16_t pane = 90)
    {
        WinSize size;
        size.left = rect.left();
        size.top = rect.top();
        size.right = rect.right() + 1;
        size.bottom = rect.bottom() + 1;
        size.paneWidth = pane;
        ASSERT_TRUE(SaveWinSize(size));
    }
};

TEST_F(WindowPlacementTest, StoredRectangle_IsWhereTheWindowOpens)
{
    // The offsets keep the rectangle inside the available area; if it did not fit, it would be
    // clamped and the exact comparison would fail.
    QRect stored(Screen().left() + 30, Screen().top() + 20, 500, 360);
    Store(stored);
    CreateAsTheProgramDoes(true);
    EXPECT_EQ(Frame().frameGeometry(), stored);
    EXPECT_EQ(Frame().TreeWidth(), 90);
    EXPECT_FALSE(Frame().isMaximized());
}

TEST_F(WindowPlacementTest, StoredOnAScreenThatIsGone_OpensWholeOnThisOne)
{
    QRect screen = Screen();
    // Starts beyond the right and bottom edges, so no part of it touches the screen. The size must
    // survive and only the position change.
    Store(QRect(screen.right() + 400, screen.bottom() + 300, 500, 360));
    CreateAsTheProgramDoes(true);
    QRect placed = Frame().frameGeometry();
    EXPECT_EQ(placed.size(), QSize(500, 360));
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
}

TEST_F(WindowPlacementTest, NothingStored_OpensAtTheDefaultSize)
{
    CreateAsTheProgramDoes(false);
    EXPECT_EQ(Frame().size(), QSize(760, 520));
    // The tree gets a third of the default client width, 760 / 3 = 253 in integer division.
    EXPECT_EQ(Frame().TreeWidth(), 760 / 3);
}

TEST_F(WindowPlacementTest, ClosedAndStartedAgain_ComesBackWhereItWas)
{
    QRect screen = Screen();
    CreateAsTheProgramDoes(true);
    // In Qt move() places the outer frame while resize() sets the client area. Checking both
    // frameGeometry() and size() afterwards catches a mix-up of the two, which would shift or
    // enlarge the window at each restart.
    Frame().move(screen.left() + 44, screen.top() + 33);
    Frame().resize(610, 410);
    Pump();
    QRect before = Frame().frameGeometry();
    ASSERT_TRUE(CloseWindow());
    // The old frame is destroyed and the settings singleton reset before the second start, so the
    // position cannot be carried over by the first window.
    m_frame.reset();
    Property::Instance().ResetForTests();
    CreateAsTheProgramDoes(true);
    // Neither moved nor grown by its frame.
    EXPECT_EQ(Frame().frameGeometry(), before);
    EXPECT_EQ(Frame().size(), QSize(610, 410));
    EXPECT_FALSE(Frame().isMaximized());
}

TEST_F(WindowPlacementTest, ClosedMaximised_ReopensMaximisedAndKeepsItsNormalRectangle)
{
    QRect screen = Screen();
    CreateAsTheProgramDoes(true);
    // The normal rectangle is set and pumped before maximising, because this is the one that has
    // to be stored, not the maximised one.
    Frame().move(screen.left() + 20, screen.top() + 10);
    Frame().resize(500, 350);
    Pump();
    Frame().showMaximized();
    Pump();
    ASSERT_TRUE(Frame().isMaximized());
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(LoadWinMaximized());
    // "WinSize2" keeps the rectangle to restore to, in its own format.
    std::optional<WinSize> stored = LoadWinSize();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->reserved1, 0);
    EXPECT_EQ(stored->reserved2, 0);
    // The stored rectangle includes the window frame, but resize() did not. The difference between
    // outer and client size is added so that the check holds with whatever decoration the platform
    // draws, including none.
    QSize margins = Frame().frameGeometry().size() - Frame().size();
    EXPECT_EQ(stored->right - stored->left, 500 + margins.width());
    EXPECT_EQ(stored->bottom - stored->top, 350 + margins.height());

    m_frame.reset();
    Property::Instance().ResetForTests();
    CreateAsTheProgramDoes(true);
    EXPECT_TRUE(Frame().isMaximized());
    // Leaving the maximised state must give the client size from before the first close. Closing
    // again from here also has to clear the stored maximised flag.
    Frame().showNormal();
    Pump();
    EXPECT_EQ(Frame().size(), QSize(500, 350));
    ASSERT_TRUE(CloseWindow());
    EXPECT_FALSE(LoadWinMaximized());
}

// ---- the title ----

class WindowTitleTest : public FrameFixture
{
};

TEST_F(WindowTitleTest, NamesTheOpenNoteAndMarksItModified)
{
    env.WriteHostFile("plan.txt", "plan\r\n");
    StartFrame();
    // "[*]" is Qt's placeholder for the modified mark, and windowTitle() returns it unexpanded.
    // The string is therefore the same before and after typing, and the mark is checked through
    // isWindowModified().
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[*]Vellu"));
    EXPECT_FALSE(Frame().isWindowModified());

    ClickItem(Item(QStringLiteral("plan")));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[*]plan"));
    EXPECT_FALSE(Frame().isWindowModified());
    TypeIntoNote("plan");
    EXPECT_TRUE(Frame().isWindowModified());

    Frame().OnCommand(cmd::Save);
    Pump();
    EXPECT_FALSE(Frame().isWindowModified());
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[*]plan"));
}

TEST_F(WindowTitleTest, ARandomNamedEncryptedNote_IsTitledWithItsHeadline)
{
    env.WriteHostFile("Trip to Oslo.txt", "Trip to Oslo\r\nbody\r\n");
    env.WriteHostFile("other.txt", "other\r\n");
    StartFrame([](Property& p) { p.useSafeFileName = 1; });
    ClickItem(Item(QStringLiteral("Trip to Oslo")));
    prompt.Answer(u"pw");
    Frame().OnCommand(cmd::Encrypt);
    Pump();
    std::vector<std::string> files = env.ListHost();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(files[0].ends_with(".chs")) << files[0];
    // Switching to another note and back makes the title come from opening the encrypted file, not
    // from the state left by the Encrypt command.
    ClickItem(Item(QStringLiteral("other")));
    ClickItem(Item(QStringLiteral("Trip to Oslo")));
    Pump();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[*]Trip to Oslo"));
}

TEST_F(WindowTitleTest, ANewNote_IsTitledVelluUntilItHasAName)
{
    env.WriteHostFile("x/b.txt", "b\r\n");
    StartFrame();
    // A named note is opened first, so the test also shows that its name leaves the title when the
    // new note begins. Saving then supplies the name from the typed headline.
    ClickItem(Item("x/b"));
    Frame().OnCommand(cmd::NewMemo);
    Pump();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[*]Vellu"));
    Type(QStringLiteral("Groceries"));
    EXPECT_TRUE(Frame().isWindowModified());
    Frame().OnCommand(cmd::Save);
    Pump();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("[*]Groceries"));
    EXPECT_FALSE(Frame().isWindowModified());
}

} // namespace
