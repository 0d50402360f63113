// SPDX-License-Identifier: GPL-3.0-or-later
// Creating notes and folders and taking in files from outside: the one way each of
// them reaches the store, for the window and vellu-cli alike.
#include <gtest/gtest.h>

#include <string>

#include "platform/LastError.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"

namespace {

class RepositoryCreateTest : public ::testing::Test
{
protected:
    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }
    Repository& Store() { return store.Store(); }
    // A new note as the window and vellu-cli make one: named by the store, then claimed.
    bool CreateNote(const NoteURI& folder, std::u16string_view text, const NoteURI* templateNote,
        NoteURI& created, std::u16string& headline)
    {
        // The name that NameNewNote proposes stays in here; callers get the URI and headline that
        // Create reports. If naming fails, Create isn't called, so nothing is written and its
        // error isn't replaced by a later one.
        NoteURI named;
        std::u16string namedHeadline;
        return Store().NameNewNote(folder, text, templateNote, named, namedHeadline)
            && Store().Create(named, text, created, headline);
    }

    NoteStoreEnvironment store;
};

struct CreateRow
{
    const char* name;
    const char* existing; // a file there before, "" for none
    const char16_t* folder;
    const char16_t* text;
    // In the form GetFilePath gives: relative to the store root, with backslashes.
    const char16_t* expectedPath;
    const char16_t* expectedHeadline;
};
VELLU_PRINTABLE_ROW(CreateRow)

const CreateRow kCreateRows[] = {
    { "InTheRoot", "", u"", u"Plan\r\nbody", u"Plan.txt", u"Plan" },
    { "InASubfolder", "work/keep.txt", u"work/", u"Plan", u"work\\Plan.txt", u"Plan" },
    { "NextFreeNumber", "Plan.txt", u"", u"Plan\r\nnew", u"Plan(1).txt", u"Plan(1)" },
    { "EmptyTextIsTheDefaultHeadline", "", u"", u"", u"memo.txt", u"memo" },
    { "ForbiddenCharactersDropped", "", u"", u"a:b?\r\n", u"ab.txt", u"ab" },
};

class RepositoryCreateNoteTest : public RepositoryCreateTest,
                                 public ::testing::WithParamInterface<CreateRow>
{
};

TEST_P(RepositoryCreateNoteTest, WritesTheTextUnderItsHeadline)
{
    const CreateRow& row = GetParam();
    // Tests the first character, so the empty string in a row means that no file is placed.
    if (*row.existing)
        store.env.WriteHostFile(row.existing, "old");
    NoteURI created;
    std::u16string headline;
    ASSERT_TRUE(CreateNote(U(row.folder), row.text, nullptr, created, headline)) << GetLastError();
    std::u16string path;
    ASSERT_TRUE(created.GetFilePath(path));
    EXPECT_EQ(path, row.expectedPath);
    // The headline follows the file name and not the first line. With Plan.txt taken, the text
    // "Plan" is stored as Plan(1).txt and its headline is Plan(1).
    EXPECT_EQ(headline, row.expectedHeadline);
    std::string host = Utf8(path);
    // The host helpers take forward slashes, so work\Plan.txt is looked up as work/Plan.txt.
    for (char& c : host)
        c = c == '\\' ? '/' : c;
    std::string expected;
    // Narrows each character by a plain cast, which holds only for ASCII. A row with other letters
    // would need a real conversion here.
    for (const char16_t* p = row.text; *p; ++p)
        expected.push_back(char(*p));
    EXPECT_EQ(store.env.ReadHostFile(host), expected);
    // The file that was there first must keep its content: a taken name leads to a new number, not
    // to an overwrite.
    if (*row.existing) {
        EXPECT_EQ(store.env.ReadHostFile(row.existing), "old");
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, RepositoryCreateNoteTest, ::testing::ValuesIn(kCreateRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RepositoryCreateTest, CreateNote_TakesTheTemplatesTypeAndAsksItsPassword)
{
    // An empty file is enough as a template, since the new note takes only its type from it.
    store.env.WriteHostFile("model.chi", "");
    store.prompt.Answer(u"pw");
    NoteURI model = U(u"model.chi");
    NoteURI created;
    std::u16string headline;
    ASSERT_TRUE(CreateNote(U(u""), u"Secret\r\ntext", &model, created, headline));
    EXPECT_EQ(created.GetFullURI(), U(u"Secret.chi").GetFullURI());
    EXPECT_EQ(store.ReadEncryptedFile("Secret.chi", "pw").View(), "Secret\r\ntext");
    // A password for new content is asked with confirmation, because a typing mistake would lock
    // the note. at() throws when there was no prompt, so a missing request can't go unnoticed.
    EXPECT_EQ(store.prompt.Requests().at(0).confirm, true);
}

TEST_F(RepositoryCreateTest, CreateNote_ACancelledPasswordLeavesNoFile)
{
    store.env.WriteHostFile("model.chi", "");
    store.prompt.Cancel();
    NoteURI model = U(u"model.chi");
    NoteURI created;
    std::u16string headline;
    EXPECT_FALSE(CreateNote(U(u""), u"Secret", &model, created, headline));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    // The password is needed before the first byte is written, so a cancel must not leave even an
    // empty file.
    EXPECT_FALSE(store.env.HostExists("Secret.chi"));
}

TEST_F(RepositoryCreateTest, CreateNote_InAMissingFolderFailsAndWritesNothing)
{
    NoteURI created;
    std::u16string headline;
    EXPECT_FALSE(CreateNote(U(u"gone/"), u"Plan", nullptr, created, headline));
    // The missing folder isn't made along the way; the caller has to create it first.
    EXPECT_FALSE(store.env.HostExists("gone"));
}

struct FolderNameRow
{
    const char* name;
    const char16_t* folderName;
};
VELLU_PRINTABLE_ROW(FolderNameRow)

const FolderNameRow kBadFolderNames[] = {
    { "Empty", u"" },
    { "Dot", u"." },
    { "DotDot", u".." },
    { "Backslash", u"a\\b" },
    { "Slash", u"a/b" },
};

class RepositoryBadFolderNameTest : public RepositoryCreateTest,
                                    public ::testing::WithParamInterface<FolderNameRow>
{
};

TEST_P(RepositoryBadFolderNameTest, IsRefusedAndNothingIsMade)
{
    // The parent exists, so the refusal can only come from the name.
    store.env.MakeHostDir("in");
    NoteURI created;
    EXPECT_FALSE(Store().CreateFolder(U(u"in/"), GetParam().folderName, created));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    // Had a\b or a/b been taken as a path, a folder named a would appear here or in the root.
    EXPECT_FALSE(store.env.HostExists("in/a"));
    EXPECT_FALSE(store.env.HostExists("a"));
}
INSTANTIATE_TEST_SUITE_P(Rows, RepositoryBadFolderNameTest, ::testing::ValuesIn(kBadFolderNames),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RepositoryCreateTest, CreateFolder_MakesItInTheParentAndNamesItsUri)
{
    store.env.MakeHostDir("in");
    NoteURI created;
    ASSERT_TRUE(Store().CreateFolder(U(u"in/"), u"new", created));
    EXPECT_TRUE(store.env.HostExists("in/new"));
    // The URI ends in a slash, which is what marks it as a folder for later calls.
    EXPECT_EQ(created.GetFullURI(), U(u"in/new/").GetFullURI());
    // Making the same folder again is an error and not a silent success, so a caller can't mistake
    // an existing folder for its own new one.
    EXPECT_FALSE(Store().CreateFolder(U(u"in/"), u"new", created));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(RepositoryCreateTest, CopyFileInto_CopiesAndKeepsANoteOfTheSameName)
{
    store.env.MakeHostDir("in");
    store.env.WriteHostFile("in/same.txt", "kept");
    store.env.WriteHostFile("outside.txt", "copied");
    std::u16string source;
    // CopyFileInto takes its source as a physical path and not as a URI, since the file may lie
    // anywhere.
    ASSERT_TRUE(Store().GetPhysicalPath(U(u"outside.txt"), source));
    ASSERT_TRUE(Store().CopyFileInto(source, U(u"in/"), u"fresh.txt"));
    EXPECT_EQ(store.env.ReadHostFile("in/fresh.txt"), "copied");
    EXPECT_FALSE(Store().CopyFileInto(source, U(u"in/"), u"same.txt"));
    // A taken name gives ERROR_FILE_EXISTS here but ERROR_ALREADY_EXISTS for a folder; callers
    // that test the code have to know both. No number is added either, unlike for a new note.
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(store.env.ReadHostFile("in/same.txt"), "kept");
}

} // namespace
