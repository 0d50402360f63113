// SPDX-License-Identifier: GPL-3.0-or-later
// The generator and symbolic links: notes behind a linked folder below the walked folder
// are not listed (a link loop cannot hang the walk); a linked note file is; a source
// folder that is itself a link is walked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "VFolderTestSupport.h"

using ::testing::UnorderedElementsAre;

namespace {

class VFDirectoryGeneratorLinkTest : public VFolderTest
{
protected:
    void SetUp() override
    {
        VFolderTest::SetUp();
        WriteNote("a/Inside.txt", "Inside");
        std::string outside = env.HostDir() + "/outside";
        ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((outside + "/deeper").c_str(), 0755), 0);
        std::ofstream(outside + "/Outside.txt") << "Outside";
        std::ofstream(outside + "/deeper/Deep.txt") << "Deep";
        Link("a/Linked folder", outside);
        Link("a/Linked note.txt", outside + "/Outside.txt");
        Link("a/Loop", env.HostRoot());
    }

    void Link(const std::string& relToRoot, const std::string& target)
    {
        std::string at = env.HostRoot() + "/" + relToRoot;
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    }

    std::vector<std::u16string> Walk(std::u16string_view folder)
    {
        BuiltPipeline p = BuildPipeline(folder, false, {});
        return Run(*p.head, *p.store);
    }
};

TEST_F(VFDirectoryGeneratorLinkTest, LinkedFoldersBelowTheSourceAreNotEntered)
{
    EXPECT_THAT(Walk(u""), UnorderedElementsAre(u"Inside", u"Linked note"));
}

TEST_F(VFDirectoryGeneratorLinkTest, ASourceFolderThatIsALinkIsListed)
{
    EXPECT_THAT(Walk(u"a\\Linked folder"), UnorderedElementsAre(u"Outside", u"Deep"));
}

} // namespace
