// SPDX-License-Identifier: GPL-3.0-or-later
// A first start without settings: the property sheet comes before the window is filled.
#include "FrameFixture.h"

#include "messages/MessageManager.h"
#include "store/Repository.h"

namespace {

// Answers the property sheet as the person would (the real sheet is the settings UI's).
class AnsweringSheet : public SettingsExtension
{
public:
    // The count is a reference to the test's own variable, because the sheet itself is moved into
    // the frame and the test keeps no handle on it.
    AnsweringSheet(bool confirm, std::u16string root, int& calls)
        : m_confirm(confirm)
        , m_root(std::move(root))
        , m_calls(calls)
    { }
    bool RunPropertySheet(QWidget*, std::u16string_view currentNote, bool firstRun) override
    {
        ++m_calls;
        EXPECT_TRUE(firstRun);
        EXPECT_TRUE(currentNote.empty());
        EXPECT_TRUE(IsModalUiActive());
        // The root is stored before returning, so that the frame finds it when it goes on. A
        // cancelled sheet leaves the settings untouched.
        if (m_confirm)
            Property::Instance().rootFolder = m_root;
        return m_confirm;
    }

private:
    bool m_confirm;
    std::u16string m_root;
    int& m_calls;
};

class FirstRunTest : public FrameFixture
{
};

TEST_F(FirstRunTest, CancelledSheet_EndsWithExitCodeOne)
{
    int calls = 0;
    MainFrame frame(services.Frame());
    FrameExtensions extensions;
    extensions.settings = std::make_unique<AnsweringSheet>(false, u"", calls);
    frame.SetExtensions(std::move(extensions));
    // The false from the sheet makes Create fail and quit with code 1, without asking a second
    // time.
    EXPECT_FALSE(frame.Create(u"Vellu", false));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(frame.HasQuit());
    EXPECT_EQ(frame.QuitCode(), 1);
}

TEST_F(FirstRunTest, ConfirmedSheet_GoesOnWithTheChosenRoot)
{
    // Written before Create, which fills the tree from the chosen root.
    env.WriteHostFile("chosen.txt", "chosen\r\n");
    int calls = 0;
    MainFrame frame(services.Frame());
    FrameExtensions extensions;
    // The sheet supplies the test's device root, so the note in the tree shows that the answer was
    // used.
    extensions.settings = std::make_unique<AnsweringSheet>(true, env.DeviceRoot(), calls);
    frame.SetExtensions(std::move(extensions));
    ASSERT_TRUE(frame.Create(u"Vellu", false));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(frame.HasQuit());
    QTreeWidgetItem* root = frame.TreeView().RootItem();
    ASSERT_EQ(root->childCount(), 1);
    // The tree shows "chosen.txt" without its extension.
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("chosen"));
}

} // namespace
