// SPDX-License-Identifier: GPL-3.0-or-later
// The manager: listing saved and unsaved definitions, saving, grep folders, names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFolderXmlWriter.h"
#include "vfolder/VFRegexFilter.h"
#include "VFolderTestSupport.h"

using ::testing::ElementsAre;

namespace {

class VFManagerTest : public VFolderTest
{
protected:
    void SetUp() override
    {
        VFolderTest::SetUp();
        ASSERT_TRUE(manager.Init());
        // The host's path to the folder that the manager reaches through DefinitionFilePath(), so
        // that tests can lay down and inspect the file without going through the manager.
        dataDir = env.HostDir() + "/data/vellu";
    }

    void WriteDefinitionFile(std::string_view utf8)
    {
        // An ofstream does not create folders, and the data folder may not exist yet. A folder
        // that is already there is no error, so a test may write the file more than once.
        std::filesystem::create_directories(dataDir);
        // Opening truncates, so a second call replaces the former definitions. The unnamed stream
        // closes at the end of the statement, which puts the bytes on disk before the manager
        // reads them.
        std::ofstream(dataDir + "/vfolder.xml", std::ios::binary) << utf8;
    }
    std::string DefinitionFileBytes() const
    {
        // A missing file reads as an empty string, so a comparison fails plainly.
        std::ifstream in(dataDir + "/vfolder.xml", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The suffix asks for a neighbour of the file, such as ".tmp" for the one Save writes through.
    bool DefinitionFileExists(const char* suffix = "") const
    {
        return std::filesystem::exists(dataDir + "/vfolder.xml" + suffix);
    }

    VFManager manager;
    std::string dataDir;
};

TEST_F(VFManagerTest, DefinitionFile_LivesInTheProgramFolder)
{
    EXPECT_EQ(VFManager::DefinitionFilePath(), ProgramFolder() + u"vfolder.xml");
}

TEST_F(VFManagerTest, NewName_NumbersFromOneWithThreeDigits)
{
    EXPECT_EQ(manager.NewName(), u"Grep result001");
    EXPECT_EQ(manager.NewName(), u"Grep result002");
    // Two names are used up above and the loop takes 003 to 998, so the next call has to give 999.
    for (int i = 3; i < 999; ++i)
        (void)manager.NewName();
    EXPECT_EQ(manager.NewName(), u"Grep result999");
    // Three digits are a minimum width: the number grows to four digits and does not wrap.
    EXPECT_EQ(manager.NewName(), u"Grep result1000");
    // A second Init sets the counter back to its start.
    ASSERT_TRUE(manager.Init());
    EXPECT_EQ(manager.NewName(), u"Grep result001");
}

TEST_F(VFManagerTest, GrepFolders_AreNumberedAndListedAfterTheSavedOnes)
{
    WriteDefinitionFile(
        "<folders><vfolder name='Grep result001'><src folder=''/></vfolder></folders>");
    const VFolderDef* first = manager.CreateGrepFolder(u"", u"apple", false, false, false, false);
    // Three flags are true here so that each can be found again in the pipeline below; the first
    // folder leaves them false.
    const VFolderDef* second = manager.CreateGrepFolder(u"sub", u"pear", true, true, true, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The counter does not look at saved names, so a name may repeat.
    EXPECT_EQ(first->name, u"Grep result001");
    EXPECT_EQ(second->name, u"Grep result002");
    EXPECT_FALSE(first->saved);

    CollectingListener listener;
    ASSERT_TRUE(manager.Enumerate(listener));
    EXPECT_THAT(
        listener.Names(), ElementsAre(u"Grep result001", u"Grep result001", u"Grep result002"));
    EXPECT_TRUE(listener.entries[0].saved);
    EXPECT_FALSE(listener.entries[1].saved);
    // Listeners get copies, never the manager's own pipelines.
    EXPECT_NE(listener.entries[1].head.get(), first->head.get());
    // With a store of its own, a listed copy can be run without putting results into the manager's
    // pipeline.
    EXPECT_NE(listener.entries[1].store, first->store);
    // Entry 0 is the saved folder and entry 1 the first grep folder, so entry 2 is the second one.
    // The cast gives null if the stage behind the generator is of another type.
    auto* grep = dynamic_cast<VFRegexFilter*>(listener.entries[2].head->GetSuccessor());
    ASSERT_NE(grep, nullptr);
    EXPECT_EQ(grep->GetPattern(), u"pear");
    EXPECT_TRUE(grep->IsCaseSensitive());
    EXPECT_TRUE(grep->IsIncludeEncrypted());
    EXPECT_TRUE(grep->IsFileNameMode());
    // The generator needs the encrypted setting too: without it encrypted notes are not listed and
    // never reach the filter.
    EXPECT_TRUE(listener.entries[2].head->IsCheckEncrypt());
    EXPECT_EQ(listener.entries[2].head->GetFolder(), u"sub");
}

TEST_F(VFManagerTest, GrepFolder_ListsTheMatchingNotesOfItsFolder)
{
    WriteNote("sub/fruit.txt", "an apple");
    WriteNote("sub/veg.txt", "a leek");
    WriteNote("apple.txt", "outside the folder");
    // The pattern is in capitals with the case flag off, so "an apple" must match. The note
    // apple.txt lies in the root and must stay out.
    const VFolderDef* def = manager.CreateGrepFolder(u"sub", u"APPLE", false, false, false, false);
    ASSERT_NE(def, nullptr);
    CollectingListener listener;
    ASSERT_TRUE(manager.EnumerateOne(*def, listener));
    ASSERT_EQ(listener.entries.size(), 1u);
    EXPECT_THAT(Run(*listener.entries[0].head, *listener.entries[0].store), ElementsAre(u"fruit"));
}

TEST_F(VFManagerTest, CreateGrepFolder_RefusesMissingValuesAndBadPatterns)
{
    EXPECT_EQ(manager.CreateGrepFolder(nullptr, u"x", false, false, false, false), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(manager.CreateGrepFolder(u"", nullptr, false, false, false, false), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // An unclosed group is no valid expression. Only the null answer is pinned for it, not the
    // error code.
    EXPECT_EQ(manager.CreateGrepFolder(u"", u"(", false, false, false, false), nullptr);
    EXPECT_EQ(manager.GetUnsavedCount(), 0u);
    // A refused pattern uses up no number.
    const VFolderDef* def = manager.CreateGrepFolder(u"", u"", false, false, false, false);
    // Empty strings are valid values for folder and pattern; only null is refused.
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name, u"Grep result001");
}

TEST_F(VFManagerTest, Save_WritesSavedOnesAndKeepsUnsavedOnesInMemory)
{
    // Put in first to show that Save replaces the unsaved list: afterwards the count is 1 and
    // "old" is gone.
    ASSERT_NE(manager.CreateGrepFolder(u"", u"old", false, false, false, false), nullptr);
    std::vector<VFolderDef> defs;
    BuiltPipeline keep = BuildPipeline(u"Work", false, Stages(std::make_unique<VFLimitFilter>(5)));
    defs.push_back(VFolderDef { u"Kept", true, std::move(keep.head), keep.store });
    BuiltPipeline memory = BuildPipeline(u"", false, {});
    // Noted before the head is moved away, to prove below that the manager holds this very
    // pipeline and not a clone.
    VFStore* memoryStore = memory.store;
    defs.push_back(VFolderDef { u"Memory only", false, std::move(memory.head), memory.store });

    ASSERT_TRUE(manager.Save(defs.data(), defs.size()));
    // The saved record stays with the caller, the unsaved one was taken over.
    EXPECT_NE(defs[0].head, nullptr);
    EXPECT_EQ(defs[1].head, nullptr);
    ASSERT_EQ(manager.GetUnsavedCount(), 1u);
    EXPECT_EQ(manager.GetUnsaved(0).name, u"Memory only");
    EXPECT_EQ(manager.GetUnsaved(0).store, memoryStore);

    // Stages nest from the outside in, starting with the last one: the limit encloses the source
    // folder that feeds it.
    std::u16string expected = std::u16string(kVFolderXmlHeader)
        + u"<vfolder name=\"Kept\">\n<limit number=\"5\">\n<src folder=\"Work\"/>\n"
          u"</limit>\n</vfolder>\n"
        + std::u16string(kVFolderXmlTrailer);
    std::string bytes = DefinitionFileBytes();
    // The file holds two bytes per char16_t. The size has to be asserted first, since the
    // comparison below reads expected.size() units straight from the buffer.
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    EXPECT_EQ(
        std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), expected.size()), expected);
    // No temporary file may stay behind after a successful save.
    EXPECT_FALSE(DefinitionFileExists(".tmp"));

    CollectingListener listener;
    ASSERT_TRUE(manager.Enumerate(listener));
    EXPECT_THAT(listener.Names(), ElementsAre(u"Kept", u"Memory only"));
    EXPECT_TRUE(listener.entries[0].saved);
    EXPECT_FALSE(listener.entries[1].saved);
}

TEST_F(VFManagerTest, SaveAfterEnumerate_RoundTripsTheFile)
{
    const std::string original
        = "<folders><vfolder name='a'><sort func='FILENAME_ASC'><grep pattern='x' not=''>"
          "<src folder='\\w'/></grep></sort></vfolder></folders>";
    WriteDefinitionFile(original);
    CollectingListener listener;
    ASSERT_TRUE(manager.Enumerate(listener));
    std::vector<VFolderDef> defs = listener.TakeDefinitions();
    ASSERT_TRUE(manager.Save(defs.data(), defs.size()));
    // The first save already changes quotes, layout and encoding of the handwritten file, so the
    // second save is compared with the first and not with the original.
    std::string first = DefinitionFileBytes();

    CollectingListener again;
    ASSERT_TRUE(manager.Enumerate(again));
    std::vector<VFolderDef> defs2 = again.TakeDefinitions();
    ASSERT_TRUE(manager.Save(defs2.data(), defs2.size()));
    EXPECT_EQ(DefinitionFileBytes(), first);
}

TEST_F(VFManagerTest, FailedSave_LeavesTheFileAndStillKeepsUnsavedDefinitions)
{
    WriteDefinitionFile("<folders/>");
    // A folder under the temporary file's name cannot be opened for writing, and the entry inside
    // keeps it from being removed as an empty folder, so Save has to fail.
    std::filesystem::create_directories(dataDir + "/vfolder.xml.tmp/blocker");
    std::vector<VFolderDef> defs;
    BuiltPipeline saved = BuildPipeline(u"", false, {});
    defs.push_back(VFolderDef { u"s", true, std::move(saved.head), saved.store });
    BuiltPipeline unsaved = BuildPipeline(u"", false, {});
    defs.push_back(VFolderDef { u"u", false, std::move(unsaved.head), unsaved.store });

    EXPECT_FALSE(manager.Save(defs.data(), defs.size()));
    EXPECT_EQ(DefinitionFileBytes(), "<folders/>");
    // Unsaved definitions exist nowhere but in memory, so they are taken over even when the
    // writing fails.
    ASSERT_EQ(manager.GetUnsavedCount(), 1u);
    EXPECT_EQ(manager.GetUnsaved(0).name, u"u");
}

TEST_F(VFManagerTest, MissingOrBrokenFile_ListsOnlyWhatCanBeRead)
{
    ASSERT_NE(manager.CreateGrepFolder(u"", u"x", false, false, false, false), nullptr);
    CollectingListener none;
    // There is no file yet. That counts as an empty list, not as an error.
    ASSERT_TRUE(manager.Enumerate(none));
    EXPECT_THAT(none.Names(), ElementsAre(u"Grep result001"));

    WriteDefinitionFile(
        "<folders><vfolder name='ok'><src folder=''/></vfolder><vfolder name='cut'>");
    CollectingListener broken;
    // The text ends inside the second definition. The finished one before it is still listed, the
    // cut one is dropped, and the call succeeds.
    ASSERT_TRUE(manager.Enumerate(broken));
    EXPECT_THAT(broken.Names(), ElementsAre(u"ok", u"Grep result001"));
}

TEST_F(VFManagerTest, ListenerAnsweringFalse_StopsTheUnsavedListing)
{
    ASSERT_NE(manager.CreateGrepFolder(u"", u"a", false, false, false, false), nullptr);
    ASSERT_NE(manager.CreateGrepFolder(u"", u"b", false, false, false, false), nullptr);
    CollectingListener listener;
    listener.answer = false;
    // A listener that stops the listing is not a failure: one entry arrives and the answer is
    // still true.
    EXPECT_TRUE(manager.Enumerate(listener));
    EXPECT_EQ(listener.entries.size(), 1u);
}

TEST_F(VFManagerTest, Clear_ForgetsEveryUnsavedDefinition)
{
    ASSERT_NE(manager.CreateGrepFolder(u"", u"a", false, false, false, false), nullptr);
    manager.Clear();
    EXPECT_EQ(manager.GetUnsavedCount(), 0u);
    CollectingListener listener;
    ASSERT_TRUE(manager.Enumerate(listener));
    EXPECT_TRUE(listener.entries.empty());
}

} // namespace

namespace {

// Adds a look at the copies beside the definition file, and a list-and-save round whose answer is
// the path of the copy made, if one was.
class VFManagerBackupTest : public VFManagerTest
{
protected:
    std::string Bytes(const std::string& name) const
    {
        std::ifstream in(dataDir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const
    {
        return std::ifstream(dataDir + "/" + name).good();
    }
    // What the dialog does: lists the definitions, then writes back what it was given.
    std::optional<std::u16string> ListAndSave()
    {
        // A manager of its own for each round, so no unsaved definitions are carried from one
        // round to the next.
        VFManager fresh;
        EXPECT_TRUE(fresh.Init());
        CollectingListener listener;
        EXPECT_TRUE(fresh.Enumerate(listener));
        std::vector<VFolderDef> defs = listener.TakeDefinitions();
        // Stays empty unless Save made a copy and reported its path.
        std::optional<std::u16string> backup;
        EXPECT_TRUE(fresh.Save(defs.data(), defs.size(), &backup));
        return backup;
    }
};

TEST_F(VFManagerBackupTest, IncompleteFile_IsKeptBeforeItIsWrittenOver_NumberedNeverReplaced)
{
    // The first definition is complete, the second breaks off inside its source folder. Saving
    // what was listed would lose the second for good, which is why the bytes are copied first.
    const std::string first = "<folders><vfolder name='kept'><src folder=''/></vfolder>"
                              "<vfolder name='lost'><src";
    WriteDefinitionFile(first);
    std::optional<std::u16string> backup = ListAndSave();
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(*backup, VFManager::DefinitionFilePath() + u".bak");
    EXPECT_EQ(Bytes("vfolder.xml.bak"), first);
    {
        CollectingListener listener;
        // The rewritten file holds just the definition that could be read; the cut one survives in
        // the copy alone.
        ASSERT_TRUE(manager.Enumerate(listener));
        EXPECT_EQ(listener.Names(), (std::vector<std::u16string> { u"kept" }));
    }

    // The rewritten file reads completely: no second copy.
    EXPECT_FALSE(ListAndSave().has_value());
    EXPECT_FALSE(Exists("vfolder.xml.bak.1"));

    // A later damaged file gets the next free number; the first copy stays as it was.
    const std::string second = "<folders><vfolder name='x'><unknown/></vfolder></folders>";
    WriteDefinitionFile(second);
    // This file is well-formed XML, but an element the reader does not know also makes it
    // incomplete.
    backup = ListAndSave();
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(*backup, VFManager::DefinitionFilePath() + u".bak.1");
    EXPECT_EQ(Bytes("vfolder.xml.bak.1"), second);
    EXPECT_EQ(Bytes("vfolder.xml.bak"), first);
}

TEST_F(VFManagerBackupTest, MissingOrCompleteFile_GetsNoCopy)
{
    // With no file there is nothing to copy, yet this round writes one; the next line replaces it
    // with a complete file.
    EXPECT_FALSE(ListAndSave().has_value());
    WriteDefinitionFile("<folders><vfolder name='a'><src folder=''/></vfolder></folders>");
    EXPECT_FALSE(ListAndSave().has_value());
    EXPECT_FALSE(Exists("vfolder.xml.bak"));
}

} // namespace
