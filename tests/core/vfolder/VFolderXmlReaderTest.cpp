// SPDX-License-Identifier: GPL-3.0-or-later
// Reading vfolder.xml documents into definitions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFolderXmlReader.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFTimestampFilter.h"
#include "VFolderTestSupport.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Feeds XML documents to ReadVFolderXml and checks which definitions reach the listener and how
// their pipelines are linked. Filters nest around src, and notes travel from the inside out: src
// becomes the generator and the outermost filter stands right before the store. A definition is
// handed over when its vfolder ends, so those before a fault are kept. Read() answers false for
// malformed XML but true for well-formed XML whose content is refused; only the error's complete
// flag tells that from a full reading. The listener keeps its entries between reads, so loops
// clear it first.
class VFolderXmlReaderTest : public VFolderTest
{
protected:
    bool Read(std::string_view utf8, VFolderXmlParseError* error = nullptr)
    {
        return ReadVFolderXml(utf8.data(), utf8.size(), listener, nullptr, error);
    }

    // The stages between generator and store of entry i.
    std::vector<VFStream*> Filters(size_t i)
    {
        std::vector<VFStream*> stages;
        // Ends at the stage without a successor, which is the store, so only filters are listed,
        // in the order notes reach them. With a bare src the list is empty, and at(0) on it
        // throws.
        for (VFStream* s = listener.entries.at(i).head->GetSuccessor(); s && s->GetSuccessor();
             s = s->GetSuccessor())
            stages.push_back(s);
        return stages;
    }

    CollectingListener listener;
};

TEST_F(VFolderXmlReaderTest, NestedElements_BuildThePipelineFromTheInsideOut)
{
    ASSERT_TRUE(Read("<folders><vfolder name='Recent work'>"
                     "<sort func='lastupdate_dsc'><limit number='10'><src folder='\\Work'/>"
                     "</limit></sort></vfolder></folders>"));
    ASSERT_EQ(listener.entries.size(), 1u);
    const auto& entry = listener.entries[0];
    EXPECT_EQ(entry.name, u"Recent work");
    EXPECT_TRUE(entry.saved);
    EXPECT_EQ(entry.head->GetFolder(), u"\\Work");
    EXPECT_FALSE(entry.head->IsCheckEncrypt());
    // The inner element comes first: limit stands directly behind the generator and sort after it,
    // the reverse of the order in which their tags open.
    std::vector<VFStream*> filters = Filters(0);
    ASSERT_EQ(filters.size(), 2u);
    auto* limit = dynamic_cast<VFLimitFilter*>(filters[0]);
    auto* sort = dynamic_cast<VFSortFilter*>(filters[1]);
    ASSERT_NE(limit, nullptr);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(limit->GetNumber(), 10);
    EXPECT_EQ(sort->GetFunction(), kSortLastUpdateDsc);
    EXPECT_EQ(sort->GetSuccessor(), entry.store);
}

TEST_F(VFolderXmlReaderTest, FindFilter_ReadsItsFlagsAndIncludesEncryptedNotes)
{
    // Flags count by being present, whatever their text: the empty casesensitive and even not='no'
    // switch them on, while the absent filenameonly stays off. Encrypted notes are included
    // although no attribute asks for it.
    ASSERT_TRUE(Read("<folders><vfolder name='g'><grep pattern='a|b' casesensitive='' not='no'>"
                     "<src folder=''/></grep></vfolder></folders>"));
    ASSERT_EQ(listener.entries.size(), 1u);
    auto* grep = dynamic_cast<VFRegexFilter*>(Filters(0).at(0));
    ASSERT_NE(grep, nullptr);
    EXPECT_EQ(grep->GetPattern(), u"a|b");
    EXPECT_TRUE(grep->IsCaseSensitive());
    EXPECT_FALSE(grep->IsFileNameMode());
    EXPECT_TRUE(grep->IsNot());
    EXPECT_TRUE(grep->IsIncludeEncrypted());
}

TEST_F(VFolderXmlReaderTest, Documents_ListWhatTheyShould)
{
    // Faults come in two kinds. A refused element or value stops the reading, so later folders are
    // missing too. A vfolder whose chain cannot be built, for lack of a src or because its pattern
    // does not compile, is dropped alone and the next one is still read. The valid folder after
    // the fault tells the two apart.
    struct Row
    {
        const char* name;
        const char* document;
        // The names the listener should hold afterwards, in document order.
        std::vector<std::u16string> expected;
    } rows[] = {
        { "empty folders", "<folders/>", {} },
        { "vfolder as document element", "<vfolder name='x'><src folder=''/></vfolder>", {} },
        { "vfolder without src does not stop the rest",
            "<folders><vfolder name='a'><limit number='3'/></vfolder>"
            "<vfolder name='b'><src folder=''/></vfolder></folders>",
            { u"b" } },
        { "number -1 stops the rest",
            "<folders><vfolder name='a'><src folder=''/></vfolder>"
            "<vfolder name='b'><limit number='-1'><src folder=''/></limit></vfolder>"
            "<vfolder name='c'><src folder=''/></vfolder></folders>",
            { u"a" } },
        { "days -1 stops the rest",
            "<folders><vfolder name='a'><timestamp days=' -1'><src "
            "folder=''/></timestamp></vfolder>"
            "<vfolder name='c'><src folder=''/></vfolder></folders>",
            {} },
        { "number 0 is accepted",
            "<folders><vfolder name='a'><limit number='0'><src "
            "folder=''/></limit></vfolder></folders>",
            { u"a" } },
        { "names in any case",
            "<FOLDERS><VFolder NAME='a'><SRC FOLDER='x'/></VFolder><vfolder name='b'>"
            "<Sort Func='FILESIZE_DSC'><src folder=''/></Sort></vfolder></FOLDERS>",
            { u"a", u"b" } },
        { "unknown element with children stops the rest",
            "<folders><vfolder name='a'><src folder=''/></vfolder>"
            "<vfolder name='b'><unknown><src folder=''/><limit number='2'/></unknown></vfolder>"
            "<vfolder name='c'><src folder=''/></vfolder></folders>",
            { u"a" } },
        { "element in the wrong place stops the rest",
            "<folders><vfolder name='a'><src folder=''><src folder=''/></src></vfolder>"
            "<vfolder name='b'><src folder=''/></vfolder></folders>",
            {} },
        { "vfolder without name stops the rest",
            "<folders><vfolder><src folder=''/></vfolder><vfolder name='b'><src "
            "folder=''/></vfolder></folders>",
            {} },
        { "src without folder stops the rest",
            "<folders><vfolder name='a'><src/></vfolder><vfolder name='b'><src "
            "folder=''/></vfolder></folders>",
            {} },
        { "unknown func stops the rest",
            "<folders><vfolder name='a'><sort func='random'><src folder=''/></sort></vfolder>"
            "<vfolder name='b'><src folder=''/></vfolder></folders>",
            {} },
        { "sort without func stops the rest",
            "<folders><vfolder name='a'><sort><src folder=''/></sort></vfolder>"
            "<vfolder name='b'><src folder=''/></vfolder></folders>",
            {} },
        { "grep whose pattern does not compile builds nothing",
            "<folders><vfolder name='a'><grep pattern='('><src folder=''/></grep></vfolder>"
            "<vfolder name='b'><src folder=''/></vfolder></folders>",
            { u"b" } },
        { "attributes not listed are ignored",
            "<folders><vfolder name='a' colour='red'><src folder='' "
            "depth='3'/></vfolder></folders>",
            { u"a" } },
    };
    for (const Row& row : rows) {
        // Without this, names from earlier rows would be counted for this one. Only the names are
        // compared; what Read answers is not part of the table.
        listener.entries.clear();
        (void)Read(row.document);
        EXPECT_EQ(listener.Names(), row.expected) << row.name;
    }
}

TEST_F(VFolderXmlReaderTest, CheckEncryptFalse_CountsBecauseFlagsGoByPresence)
{
    // The value 'False' is not looked at, so it turns the check on. Leaving the attribute out, as
    // b does, is the way to have it off.
    ASSERT_TRUE(Read("<folders><vfolder name='a'><src folder='' checkencrypt='False'/></vfolder>"
                     "<vfolder name='b'><src folder=''/></vfolder></folders>"));
    ASSERT_EQ(listener.entries.size(), 2u);
    EXPECT_TRUE(listener.entries[0].head->IsCheckEncrypt());
    EXPECT_FALSE(listener.entries[1].head->IsCheckEncrypt());
}

TEST_F(VFolderXmlReaderTest, Timestamp_LaterDirectionWinsAndNewerIsTheDefault)
{
    ASSERT_TRUE(Read("<folders>"
                     "<vfolder name='a'><timestamp days='3'><src folder=''/></timestamp></vfolder>"
                     "<vfolder name='b'><timestamp days='3' newer='' older=''><src "
                     "folder=''/></timestamp></vfolder>"
                     "<vfolder name='c'><timestamp days='3' older='' newer=''><src "
                     "folder=''/></timestamp></vfolder>"
                     "</folders>"));
    ASSERT_EQ(listener.entries.size(), 3u);
    // Direction attributes act in the order written: a has none and gets the default, newer; b
    // ends on older, so false; c ends on newer, so true.
    bool expected[] = { true, false, true };
    for (size_t i = 0; i < 3; ++i) {
        auto* stamp = dynamic_cast<VFTimestampFilter*>(Filters(i).at(0));
        ASSERT_NE(stamp, nullptr);
        EXPECT_EQ(stamp->GetDays(), 3);
        EXPECT_EQ(stamp->IsNewer(), expected[i]) << i;
    }
}

TEST_F(VFolderXmlReaderTest, Numbers_AreReadLikeWtol)
{
    // Leading white space and a plus sign are passed over and reading ends at the first character
    // that is no digit, so "12abc" gives 12 and "abc" gives 0. A value too large for 32 bits is
    // held at the maximum, 2147483647. That -3 is accepted shows that the refusal of -1 elsewhere
    // does not cover every negative number.
    struct Row
    {
        const char* text;
        int32_t expected;
    } rows[] = { { "12abc", 12 }, { "  +7", 7 }, { "abc", 0 }, { "-3", -3 },
        { "99999999999", 2147483647 } };
    for (const Row& row : rows) {
        listener.entries.clear();
        std::string doc = std::string("<folders><vfolder name='a'><limit number='") + row.text
            + "'><src folder=''/></limit></vfolder></folders>";
        ASSERT_TRUE(Read(doc));
        ASSERT_EQ(listener.entries.size(), 1u) << row.text;
        EXPECT_EQ(dynamic_cast<VFLimitFilter*>(Filters(0).at(0))->GetNumber(), row.expected)
            << row.text;
    }
}

TEST_F(VFolderXmlReaderTest, SideBySideChains_TheLastOneIsUsed)
{
    // Each src begins a chain of its own, and a vfolder can hand over just one, so the later chain
    // replaces the earlier and a single definition arrives.
    ASSERT_TRUE(Read("<folders><vfolder name='a'><src folder='first'/><src folder='second'/>"
                     "</vfolder></folders>"));
    ASSERT_EQ(listener.entries.size(), 1u);
    EXPECT_EQ(listener.entries[0].head->GetFolder(), u"second");
}

TEST_F(VFolderXmlReaderTest, MalformedDocument_KeepsDefinitionsEndedBeforeTheFault)
{
    VFolderXmlParseError error;
    EXPECT_FALSE(Read("<folders><vfolder name='a'><src folder=''/></vfolder>\n"
                      "<vfolder name='b'><src folder=''/></vfolder>\n<vfolder name='c'><src",
        &error));
    EXPECT_EQ(listener.Names(), (std::vector<std::u16string> { u"a", u"b" }));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(error.text.empty());
    EXPECT_EQ(error.line, 3u);
}

// A vfolder of `depth` limit filters nested around one source.
std::string NestedLimits(const char* name, size_t depth)
{
    // The name goes into the attribute unescaped, so callers must pass one without quotes or
    // markup characters.
    std::string text = std::string("<vfolder name='") + name + "'>";
    for (size_t i = 0; i < depth; ++i)
        text += "<limit number='5'>";
    text += "<src folder=''/>";
    for (size_t i = 0; i < depth; ++i)
        text += "</limit>";
    return text + "</vfolder>";
}

TEST_F(VFolderXmlReaderTest, DeepNesting_IsRefusedLikeOtherBadInputAndWhatCameBeforeStays)
{
    WriteNote("a.txt", "a");
    // The first folder has 900 filters plus folders, vfolder and src, 903 levels, and is within
    // the limit. The second goes far beyond it and stops the reading, so "after" is not listed
    // although it would be valid by itself.
    std::string document = "<folders>" + NestedLimits("usable", 900)
        + NestedLimits("too deep", 100000) + NestedLimits("after", 1) + "</folders>";
    VFolderXmlParseError error;
    // The document is well formed, so the answer is true even though reading stopped early;
    // complete is what gives it away.
    EXPECT_TRUE(Read(document, &error));
    EXPECT_EQ(listener.Names(), (std::vector<std::u16string> { u"usable" }));
    EXPECT_FALSE(error.complete);
    // The longest pipeline that can be read runs without exhausting the stack.
    EXPECT_EQ(Run(*listener.entries[0].head, *listener.entries[0].store),
        (std::vector<std::u16string> { u"a" }));
}

// The limit counts elements from the document's top: "folders", "vfolder", the filters
// and "src". 1,000 levels are read, 1,001 are refused.
TEST_F(VFolderXmlReaderTest, NestingLimit_ThousandLevelsReadAndOneMoreRefused)
{
    // One note is enough, since it has to pass every stage of the chain; each limit of 5 lets it
    // through.
    WriteNote("a.txt", "a");
    for (auto [levels, read] :
        { std::pair { size_t(1000), true }, std::pair { size_t(1001), false } }) {
        listener.entries.clear();
        VFolderXmlParseError error;
        // Three levels are folders, vfolder and src, so 1,000 levels need 997 limit filters and
        // 1,001 need 998.
        EXPECT_TRUE(Read("<folders>" + NestedLimits("n", levels - 3) + "</folders>", &error))
            << levels;
        EXPECT_EQ(listener.entries.size(), read ? 1u : 0u) << levels;
        EXPECT_EQ(error.complete, read) << levels;
        // A refused document leaves no entry, so entries[0] may be touched only after a successful
        // reading.
        if (read) {
            EXPECT_EQ(Run(*listener.entries[0].head, *listener.entries[0].store),
                (std::vector<std::u16string> { u"a" }));
        }
    }
}

TEST_F(VFolderXmlReaderTest, CompleteDocument_SaysSo)
{
    // One error object serves three reads, so each must set complete anew: the second has to turn
    // the true left by the first into false.
    VFolderXmlParseError error;
    ASSERT_TRUE(Read("<folders><vfolder name='a'><src folder=''/></vfolder></folders>", &error));
    EXPECT_TRUE(error.complete);
    // An unknown element is refused content in well-formed XML: Read answers true, but the reading
    // is not complete. The cut-off document below fails on both counts.
    EXPECT_TRUE(Read("<folders><vfolder name='a'><unknown/></vfolder></folders>", &error));
    EXPECT_FALSE(error.complete);
    EXPECT_FALSE(Read("<folders><vfolder", &error));
    EXPECT_FALSE(error.complete);
}

TEST_F(VFolderXmlReaderTest, Utf16DocumentWithoutBom_IsDetectedFromItsDeclaration)
{
    std::u16string text
        = u"<?xml version='1.0' encoding='UTF-16'?>\n<folders><vfolder name=\"Ä &amp; ö\">"
          u"<src folder=\"Büro\"/></vfolder></folders>\n";
    std::string bytes;
    // Splits every unit into low byte and high byte, little-endian, with no mark in front. The
    // plain letters get a zero high byte, so the reader depends on the size it is given and cannot
    // look for a terminator.
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    ASSERT_TRUE(Read(bytes));
    ASSERT_EQ(listener.entries.size(), 1u);
    // The entity is resolved on reading, so the name holds a bare ampersand.
    EXPECT_EQ(listener.entries[0].name, u"Ä & ö");
    EXPECT_EQ(listener.entries[0].head->GetFolder(), u"Büro");
}

TEST_F(VFolderXmlReaderTest, ListenerAnsweringFalse_DoesNotStopTheReading)
{
    // The listener stores an entry before it answers, so both folders are present if the reader
    // carries on after the first false.
    listener.answer = false;
    ASSERT_TRUE(Read("<folders><vfolder name='a'><src folder=''/></vfolder>"
                     "<vfolder name='b'><src folder=''/></vfolder></folders>"));
    EXPECT_EQ(listener.entries.size(), 2u);
}

TEST_F(VFolderXmlReaderTest, MissingFile_ListsNothing)
{
    // A file that is not there is reported by the false answer alone; no definition reaches the
    // listener.
    EXPECT_FALSE(ReadVFolderXmlFile(env.DeviceRoot() + u"\\none.xml", listener, nullptr));
    EXPECT_THAT(listener.entries, IsEmpty());
}

} // namespace
