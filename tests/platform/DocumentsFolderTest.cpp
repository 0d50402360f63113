// SPDX-License-Identifier: GPL-3.0-or-later
// The documents folder is looked up for every path below "My Documents"; what it
// remembers between calls must never outlive a change of the file or the variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/DevicePath.h"
#include "support/TestEnvironment.h"

namespace {

// Asks for the documents folder again after each change of user-dirs.dirs or of the variables and
// expects the new answer at once. SetUp clears XDG_DOCUMENTS_DIR and points HOME into the test
// folder, so at first the file decides. The lookups of a test share one process, so a stale
// remembered answer would show.
class DocumentsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.SetVariable("XDG_DOCUMENTS_DIR", nullptr);
        env.SetVariable("HOME", env.HostDir().c_str());
    }

    void WriteUserDirs(const std::string& configFolder, const std::string& documents)
    {
        std::ofstream(configFolder + "/user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
    }

    TestEnvironment env;
};

TEST_F(DocumentsFolderTest, FollowsAnEditedOrRemovedUserDirsFile)
{
    const std::string config = env.HostDir() + "/config";
    WriteUserDirs(config, "$HOME/Docs");
    EXPECT_EQ(ToHostPath(u"\\My Documents\\n.txt"), env.HostDir() + "/Docs/n.txt");
    // The new text is longer, so the file's size changes even if both writes get the same time
    // stamp.
    WriteUserDirs(config, "$HOME/Dokumente");
    EXPECT_EQ(ToHostPath(u"\\My Documents\\n.txt"), env.HostDir() + "/Dokumente/n.txt");
    ASSERT_EQ(std::remove((config + "/user-dirs.dirs").c_str()), 0);
    EXPECT_EQ(ToHostPath(u"\\My Documents\\n.txt"), env.HostDir() + "/Documents/n.txt");
}

TEST_F(DocumentsFolderTest, FollowsTheVariablesThatNameIt)
{
    WriteUserDirs(env.HostDir() + "/config", "$HOME/Docs");
    EXPECT_EQ(HostDocumentsFolder(), env.HostDir() + "/Docs");

    // The file stays as it was; only the meaning of $HOME inside it changes.
    env.SetVariable("HOME", (env.HostDir() + "/data").c_str());
    EXPECT_EQ(HostDocumentsFolder(), env.HostDir() + "/data/Docs");

    env.SetVariable("XDG_CONFIG_HOME", env.HostDir().c_str());
    WriteUserDirs(env.HostDir(), "/srv/elsewhere");
    EXPECT_EQ(HostDocumentsFolder(), "/srv/elsewhere");

    // The file still names another folder, but the variable comes first.
    env.SetVariable("XDG_DOCUMENTS_DIR", "/srv/from-variable");
    EXPECT_EQ(HostDocumentsFolder(), "/srv/from-variable");
}

} // namespace
