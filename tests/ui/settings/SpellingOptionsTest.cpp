// SPDX-License-Identifier: GPL-3.0-or-later
// The spelling language and spelling on or off on the "Memo view" page of the options,
// with two tiny dictionaries the test writes into the program folder.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

#include "messages/MessageIds.h"
#include "ModalDriver.h"
#include "platform/Registry.h"
#include "platform/XdgDirs.h"
#include "settings/Property.h"
#include "SettingsFrameFixture.h"
#include "ui/common/CommandIds.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/panes/Spelling.h"

namespace {

// Drives the spelling controls of the options sheet and checks each change in three places: the
// live spell checker, the stored settings and the menu. SetUp writes two dictionaries that differ
// in one word, so a test can tell which of them is loaded. OnMemoViewPage opens the sheet, runs a
// step on the page and closes it with OK or Cancel; the expectations after it then see what was
// applied. The constants are the ids of the page, its tab and its three controls.
constexpr int kMemoViewPage = 122, kMemoViewTab = 5;
constexpr int kSpellCheck = 1093, kSpellLabel = 1094, kSpellLanguage = 1095;

class SpellingOptionsTest : public SettingsFrameFixture
{
protected:
    void SetUp() override
    {
        SettingsFrameFixture::SetUp();
        std::string folder = env.HostDir() + "/data/vellu/dictionaries/";
        ASSERT_EQ(MakeHostFolders(folder, 0700), true);
        for (const char* language : { "xx_TEST", "yy_TEST" }) {
            WriteFile(folder + language + ".aff", "SET UTF-8\n");
            // Both lists open with a word count and share "milk"; the other word tells them apart,
            // "hello" for xx_TEST and "hallo" for yy_TEST.
            WriteFile(folder + language + ".dic",
                std::string("2\nmilk\n") + (language[0] == 'x' ? "hello\n" : "hallo\n"));
        }
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    static std::u16string StoredString(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        uint32_t type = 0, size = 0;
        // The first query passes no buffer and only learns the size in bytes. Half of that is the
        // number of UTF-16 units: "yy_TEST" with its terminator takes 16 bytes, so 8 units are
        // read and the last is dropped below.
        if (!key.QueryValue(name, &type, nullptr, &size))
            return u"<missing>";
        std::u16string value(size / 2, u'\0');
        EXPECT_TRUE(key.QueryValue(name, &type, value.data(), &size));
        if (!value.empty() && value.back() == u'\0')
            value.pop_back();
        return value;
    }
    // Runs the options sheet with `step` on its "Memo view" page, then OK or Cancel.
    void OnMemoViewPage(const std::function<void(QWidget* page)>& step, bool ok)
    {
        // The step has to be registered before the command runs, since the sheet is handled while
        // OnCommand is still under way. The lambda may hold references to locals because it is
        // used up before this method returns.
        OnNextModal([&](QWidget* sheet) {
            ClickTab(sheet, kMemoViewTab);
            step(SheetPage(sheet, kMemoViewPage));
            ClickControl(sheet, ok ? IDOK : IDCANCEL);
        });
        Frame().OnCommand(cmd::Options);
        PumpEvents();
        // If the sheet never opened, the step and its expectations would not have run; a step
        // still pending turns that into a failure.
        ASSERT_FALSE(ModalStepPending());
    }
    static QComboBox* Languages(QWidget* page)
    {
        return FindControl<QComboBox>(page, kSpellLanguage);
    }
    QAction* MenuItem(const char* name)
    {
        return Frame().Spell().Menu()->findChild<QAction*>(QString::fromLatin1(name));
    }
};

TEST_F(SpellingOptionsTest, ListsTheDictionariesFound_AChoiceAppliesOnOk_IsStoredAndKeptAtStart)
{
    StartWithSettings();
    EXPECT_EQ(Frame().Spell().Chosen(), "");
    QStringList offered;
    OnMemoViewPage(
        [&](QWidget* page) {
            QComboBox* languages = Languages(page);
            for (int i = 0; i < languages->count(); ++i)
                offered << languages->itemData(i).toString();
            // Following the system language comes first and is what is chosen.
            EXPECT_EQ(languages->currentIndex(), 0);
            // The menu text carries an ampersand for its shortcut letter, which the list entry
            // does not show. Only the start is compared, so the entry may add text after it.
            EXPECT_TRUE(
                languages->itemText(0).startsWith(MessageText(kMsgSpellFollowSystem).remove(u'&')));
            languages->setCurrentIndex(languages->findData(QStringLiteral("yy_TEST")));
        },
        true);
    // Guards the access to offered[0] below, which needs at least one entry.
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered[0], QString());
    EXPECT_TRUE(offered.contains(QStringLiteral("xx_TEST")));
    EXPECT_TRUE(offered.contains(QStringLiteral("yy_TEST")));
    EXPECT_EQ(Frame().Spell().Chosen(), "yy_TEST");
    EXPECT_EQ(Frame().Spell().Checker().Language(), "yy_TEST");
    // Asking for the two words shows that the dictionary itself was switched and not just its
    // name, as "hallo" is only in yy_TEST and "hello" only in xx_TEST.
    EXPECT_TRUE(Frame().Spell().Checker().Check(u"hallo"));
    EXPECT_FALSE(Frame().Spell().Checker().Check(u"hello"));
    EXPECT_EQ(StoredString(u"SpellLanguage"), u"yy_TEST");
    // The Tools menu shows the same choice.
    ASSERT_NE(MenuItem("yy_TEST"), nullptr);
    EXPECT_TRUE(MenuItem("yy_TEST")->isChecked());
    EXPECT_FALSE(MenuItem("FollowSystemLanguage")->isChecked());

    // Cancel takes nothing.
    OnMemoViewPage(
        [&](QWidget* page) {
            Languages(page)->setCurrentIndex(Languages(page)->findData(QStringLiteral("xx_TEST")));
        },
        false);
    EXPECT_EQ(Frame().Spell().Checker().Language(), "yy_TEST");

    // Start resets Property before it creates the second window, so the choice seen there must
    // come from the store.
    CloseFrame();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().Spell().Chosen(), "yy_TEST");
    EXPECT_EQ(Frame().Spell().Checker().Language(), "yy_TEST");
}

TEST_F(SpellingOptionsTest, TheMenusChoiceShowsOnThePage_OffOnThePageTurnsSpellingOff)
{
    StartWithSettings();
    MenuItem("xx_TEST")->trigger();
    EXPECT_EQ(StoredString(u"SpellLanguage"), u"xx_TEST");
    OnMemoViewPage(
        [&](QWidget* page) {
            EXPECT_EQ(Languages(page)->currentData().toString(), QStringLiteral("xx_TEST"));
            QCheckBox* check = FindControl<QCheckBox>(page, kSpellCheck);
            EXPECT_TRUE(check->isChecked());
            check->setChecked(false);
        },
        true);
    EXPECT_FALSE(Frame().Spell().IsOn());
    EXPECT_FALSE(MenuItem("CheckSpelling")->isChecked());
    // Switching spelling off leaves the chosen language alone, so it is still there when spelling
    // is switched on again.
    EXPECT_EQ(Frame().Spell().Chosen(), "xx_TEST");

    // Both settings are now changed through the menu, so the page opened next must show the
    // current state and not what it showed last time.
    MenuItem("CheckSpelling")->trigger();
    MenuItem("FollowSystemLanguage")->trigger();
    EXPECT_TRUE(Frame().Spell().IsOn());
    EXPECT_EQ(StoredString(u"SpellLanguage"), u"");
    OnMemoViewPage(
        [&](QWidget* page) {
            EXPECT_EQ(Languages(page)->currentIndex(), 0);
            EXPECT_TRUE(FindControl<QCheckBox>(page, kSpellCheck)->isChecked());
        },
        true);
    EXPECT_EQ(Frame().Spell().Chosen(), "");
}

TEST_F(SpellingOptionsTest, TheLanguageListIsNamedByItsLabel_AndReachedByTheLabelsKey)
{
    StartWithSettings();
    OnMemoViewPage(
        [&](QWidget* page) {
            auto* label = FindControl<QLabel>(page, kSpellLabel);
            QComboBox* languages = Languages(page);
            // The buddy link is what lets the label's shortcut letter, pressed with Alt below,
            // move the focus to the list.
            EXPECT_EQ(label->buddy(), languages);
            EXPECT_EQ(label->text(), MessageText(kMsgSpellLanguageLabel));
            EXPECT_EQ(languages->accessibleName(), QStringLiteral("Spelling language"));
            EXPECT_TRUE(languages->focusPolicy() & Qt::TabFocus);
            // Alt and the label's underlined letter move the focus to the list (a key
            // reaches the active window only).
            QApplication::setActiveWindow(page->window());
            ASSERT_TRUE(QTest::qWaitForWindowActive(page->window(), 5000));
            QTest::keyClick(page->window(), Qt::Key_L, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), languages);
        },
        false);
}

} // namespace
