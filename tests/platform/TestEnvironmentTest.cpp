// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/Time.h"
#include "support/TestEnvironment.h"

namespace {

// Checks the test environment itself: it must redirect folders and variables while it lives and
// put everything back when it is destroyed. The tests set up outside state first, create the
// environment, and look at the state during its life or afterwards. The last test covers the text
// helpers that failure messages and other tests rely on.
class TestEnvironmentTest : public testing::Test
{
};

TEST_F(TestEnvironmentTest, SetsUpFoldersAndVariablesAndRestoresThem)
{
    // A value other than the environment's own default shows both effects: UTF-8 inside the scope
    // and CP1252 again after it.
    setenv("VELLU_CODEPAGE", "CP1252", 1);
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The marker keeps an unset variable apart from one that is set but empty.
    std::string saved = before ? before : "<unset>";
    std::string dir;
    {
        TestEnvironment env;
        dir = env.HostDir();
        EXPECT_EQ(SystemCodePageKind(), CodePageKind::Utf8);
        EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), dir + "/config");
        EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), dir + "/data");
        EXPECT_EQ(std::string(std::getenv("XDG_DOCUMENTS_DIR")), dir + "/documents");
        EXPECT_EQ(env.ListHost(), std::vector<std::string> {});
        env.WriteHostFile("a/b/c.txt", "bytes");
        EXPECT_TRUE(env.HostExists("a/b/c.txt"));
        EXPECT_EQ(env.ReadHostFile("a/b/c.txt"), "bytes");
        EXPECT_EQ(env.ListHost("a"), std::vector<std::string> { "b" });
        env.SetCodePage("CP932");
        EXPECT_EQ(SystemCodePageKind(), CodePageKind::ShiftJis);
        // A folder with only the read bit cannot normally be entered or emptied. The environment
        // must still remove the whole tree, as the check after the scope demands.
        std::filesystem::permissions(dir + "/root/a/b", std::filesystem::perms::owner_read);
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_STREQ(std::getenv("VELLU_CODEPAGE"), "CP1252");
    const char* after = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(after ? std::string(after) : std::string("<unset>"), saved);
    unsetenv("VELLU_CODEPAGE");
    ResetCodePageForTests();
}

TEST_F(TestEnvironmentTest, ClearsTheTestClock)
{
    // The clock is set before the environment exists, so its constructor has to be what clears it.
    SetTestClock(TestClock { { 2020, 1, 0, 1, 0, 0, 0, 0 }, 42 });
    TestEnvironment env;
    EXPECT_NE(GetTickCount(), 42u);
}

TEST_F(TestEnvironmentTest, PrintsUtf16Readably)
{
    EXPECT_EQ(testing::PrintToString(std::u16string(u"メモ\n")), "u\"メモ\\x000A\"");
    // The second character lies outside the 16-bit range and takes a surrogate pair, so the round
    // trip covers that case too.
    EXPECT_EQ(U16(Utf8(u"é\U0001F4DD")), u"é\U0001F4DD");
    // The byte 0xFF never occurs in valid UTF-8 and must become the replacement character.
    EXPECT_EQ(U16("\xFF"), u"\xFFFD");
}

} // namespace
