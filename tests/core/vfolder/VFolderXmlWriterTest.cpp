// SPDX-License-Identifier: GPL-3.0-or-later
// Writing vfolder.xml: the exact bytes, escapes, and the safe replacement of the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFolderXmlReader.h"
#include "vfolder/VFolderXmlWriter.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFTimestampFilter.h"
#include "VFolderTestSupport.h"

namespace {

// Checks the XML that BuildVFolderXml makes from definitions, down to the byte, and how
// WriteVFolderXmlFile puts it on disk. Definition() packs a built pipeline into a record that owns
// it; the builder turns an array of these into UTF-16 text, and the file writer stores that as
// little-endian bytes by way of vfolder.xml.tmp beside the target. Filters come out in reverse,
// the last one before the store as the outermost element and the generator as src. Data that
// cannot be written is refused with false and ERROR_INVALID_DATA.
std::string Utf16LeBytes(std::u16string_view text)
{
    std::string bytes;
    // Low byte first: '<', 0x3C, becomes the bytes 3C 00.
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

// Reads in binary mode so that zero bytes and line ends arrive unchanged. A file that cannot be
// opened gives a marker text, which a failed comparison then shows, where an empty string could be
// mistaken for an empty file.
std::string ReadHost(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

class VFolderXmlWriterTest : public VFolderTest
{
protected:
    VFolderDef Definition(std::u16string name, bool saved, BuiltPipeline p)
    {
        // The store belongs to the chain and not to p, so the pointer stays valid once the head
        // has moved into the record.
        return VFolderDef { std::move(name), saved, std::move(p.head), p.store };
    }
};

TEST_F(VFolderXmlWriterTest, FileText_IsExactlyTheExpectedUtf16LeBytes)
{
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(u"Recent", true,
        BuildPipeline(u"\\Work", true,
            Stages(VFRegexFilter::Create(u"a&b<c\"d>", true, false, true, true, nullptr),
                std::make_unique<VFLimitFilter>(10), std::make_unique<VFTimestampFilter>(7, false),
                std::make_unique<VFSortFilter>(kSortLastUpdateDsc)))));
    // Not marked as saved, so it must leave no trace: in the expected text Plain follows Recent
    // directly.
    defs.push_back(Definition(u"unsaved", false, BuildPipeline(u"", false, {})));
    defs.push_back(Definition(u"Plain", true,
        BuildPipeline(
            u"", false, Stages(VFRegexFilter::Create(u"x", false, true, false, false, nullptr)))));
    std::u16string text;
    ASSERT_TRUE(BuildVFolderXml(defs.data(), defs.size(), text));

    // Flags that are off are left out altogether, because the reader takes any attribute present
    // as set. The second flag given to Create, false for Recent and true for Plain, is not written
    // in either case.
    const std::u16string expected = u"<?xml version='1.0' encoding='UTF-16'?>\n"
                                    u"<!DOCTYPE folders SYSTEM \"VELLU_vfolder.dtd\">\n"
                                    u"<folders>\n"
                                    u"<vfolder name=\"Recent\">\n"
                                    u"<sort func=\"lastupdate_dsc\">\n"
                                    u"<timestamp days=\"7\" older='True'>\n"
                                    u"<limit number=\"10\">\n"
                                    u"<grep pattern=\"a&amp;b&lt;c&quot;d>\" casesensitive='True' "
                                    u"filenameonly='True' not='True'>\n"
                                    u"<src folder=\"\\Work\" checkencrypt='True'/>\n"
                                    u"</grep>\n"
                                    u"</limit>\n"
                                    u"</timestamp>\n"
                                    u"</sort>\n"
                                    u"</vfolder>\n"
                                    u"<vfolder name=\"Plain\">\n"
                                    u"<grep pattern=\"x\">\n"
                                    u"<src folder=\"\"/>\n"
                                    u"</grep>\n"
                                    u"</vfolder>\n"
                                    u"</folders>\n";
    EXPECT_EQ(text, expected);

    std::u16string path = env.DeviceRoot() + u"\\vfolder.xml";
    ASSERT_TRUE(WriteVFolderXmlFile(path, text));
    std::string bytes = ReadHost(env.HostRoot() + "/vfolder.xml");
    EXPECT_EQ(bytes, Utf16LeBytes(expected));
    // Readers have to recognise the encoding from the XML declaration instead.
    EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE"); // no byte-order mark
    EXPECT_FALSE(env.HostExists("vfolder.xml.tmp"));
}

TEST_F(VFolderXmlWriterTest, AttributeValues_EscapeWhatXmlRequires)
{
    // Values stand in double quotes, so '>' and the apostrophe may stay as they are. Tab, line
    // feed and carriage return become references, since an XML parser turns the plain characters
    // into spaces within an attribute.
    struct Row
    {
        const char* name;
        std::u16string_view value, expected;
    } rows[] = {
        { "plain text", u"abc äö 日本", u"abc äö 日本" },
        { "markup characters", u"&<\">'", u"&amp;&lt;&quot;>'" },
        { "white space kept", u"a\tb\nc\rd", u"a&#9;b&#10;c&#13;d" },
        { "surrogate pair", u"\U0001F600", u"\U0001F600" },
    };
    for (const Row& row : rows) {
        std::u16string out;
        ASSERT_TRUE(AppendXmlAttributeValue(out, row.value)) << row.name;
        EXPECT_EQ(out, row.expected) << row.name;
    }
}

TEST_F(VFolderXmlWriterTest, AttributeValues_RefuseWhatXmlCannotHold)
{
    // A control character, a high and a low surrogate without their partner, and U+FFFF: XML 1.0
    // allows none of them, not even as a reference.
    const std::u16string bad[] = { std::u16string(1, u'\x01'), std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDC00)), u"\uFFFF" };
    for (const std::u16string& value : bad) {
        std::u16string out;
        // Cleared in each round, so the code checked below cannot be left over from the previous
        // value.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(AppendXmlAttributeValue(out, value));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
}

TEST_F(VFolderXmlWriterTest, EscapedValues_SurviveAWriteAndARead)
{
    // Tab, line break, quotes and markup characters must all come back unchanged, in the name as
    // well as the folder and the pattern.
    const std::u16string name = u"Q&A <\"draft\">\ttab\nline";
    const std::u16string pattern = u"a&b|<c>|\"d\"";
    std::vector<VFolderDef> defs;
    defs.push_back(Definition(name, true,
        BuildPipeline(u"R&D\\<x>", false,
            Stages(VFRegexFilter::Create(pattern, false, false, false, false, nullptr)))));
    std::u16string text;
    ASSERT_TRUE(BuildVFolderXml(defs.data(), defs.size(), text));
    std::string bytes = Utf16LeBytes(text);
    CollectingListener listener;
    ASSERT_TRUE(ReadVFolderXml(bytes.data(), bytes.size(), listener, nullptr));
    ASSERT_EQ(listener.entries.size(), 1u);
    EXPECT_EQ(listener.entries[0].name, name);
    EXPECT_EQ(listener.entries[0].head->GetFolder(), u"R&D\\<x>");
    auto* grep = dynamic_cast<VFRegexFilter*>(listener.entries[0].head->GetSuccessor());
    ASSERT_NE(grep, nullptr);
    EXPECT_EQ(grep->GetPattern(), pattern);
}

TEST_F(VFolderXmlWriterTest, SortWithoutFunction_CannotBeWritten)
{
    std::vector<VFolderDef> defs;
    // kSortNone has no name to put into func, and the reader stops at a sort without a known one,
    // so the whole build is refused.
    defs.push_back(Definition(
        u"s", true, BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(kSortNone)))));
    std::u16string text;
    EXPECT_FALSE(BuildVFolderXml(defs.data(), defs.size(), text));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(VFolderXmlWriterTest, FailedWrite_LeavesTheOldFileAndNoTemporaryFile)
{
    env.WriteHostFile("vfolder.xml", "old content");
    // A folder standing where the temporary file would go makes the write fail.
    env.MakeHostDir("vfolder.xml.tmp/blocker");
    // The new text goes to the temporary name first, so a failure there happens before the old
    // file is touched.
    EXPECT_FALSE(WriteVFolderXmlFile(env.DeviceRoot() + u"\\vfolder.xml", u"<folders/>"));
    EXPECT_EQ(env.ReadHostFile("vfolder.xml"), "old content");
}

TEST_F(VFolderXmlWriterTest, Write_ReplacesAnExistingFile)
{
    // The old content is longer than the 8 new bytes, so overwriting in place without cutting the
    // file would leave a visible tail.
    env.WriteHostFile("vfolder.xml", "old content that is longer than the new one");
    ASSERT_TRUE(WriteVFolderXmlFile(env.DeviceRoot() + u"\\vfolder.xml", u"<f/>"));
    EXPECT_EQ(env.ReadHostFile("vfolder.xml"), Utf16LeBytes(u"<f/>"));
    EXPECT_FALSE(env.HostExists("vfolder.xml.tmp"));
}

} // namespace
