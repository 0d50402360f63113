// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting, copying, moving and renaming notes and folders, and the attributes,
// headlines and paths the repository reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/LastError.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"

namespace {

// Names each case of a table after its row.
struct RowName
{
    // A template, since each table has its own parameter type; a row type only needs a name
    // member.
    template <typename Info> std::string operator()(const Info& row) const
    {
        return row.param.name;
    }
};

using Names = std::vector<std::string>;

class RepositoryItemsTest : public ::testing::Test
{
protected:
    // Builds URIs without touching the disk, so tests can name items that don't exist.
    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }
    Repository& Store() { return store.Store(); }

    NoteStoreEnvironment store;
};

// ---- GetOption, GetHeadline, GetPhysicalPath, GetAttachURI ----

struct OptionRow
{
    const char* name;
    const char16_t* path;
    bool valid;
    bool folder;
    bool encrypted;
    bool safe;
};
VELLU_PRINTABLE_ROW(OptionRow)

const OptionRow kOptionRows[] = {
    { "Folder", u"a/", true, true, false, false },
    { "Root", u"", true, true, false, false },
    { "PlainNote", u"a/b.txt", true, false, false, false },
    { "UpperCasePlainNote", u"B.TXT", true, false, false, false },
    { "TitledCipherNote", u"x.chi", true, false, true, false },
    { "UpperCaseCipherNoteIsValidButNotEncrypted", u"A.CHI", true, false, false, false },
    { "RandomCipherNote", u"1234567812345678.chs", true, false, true, true },
};

class RepositoryOptionTest : public RepositoryItemsTest,
                             public ::testing::WithParamInterface<OptionRow>
{
};

// No row puts a file on the disk: the kind is read from the URI alone, and a valid result doesn't
// mean that the item exists.
TEST_P(RepositoryOptionTest, GetOption_ReportsKindFromURI)
{
    const OptionRow& row = GetParam();
    // Each group of fields is reported only on request, so the three flags are set together to
    // check them in one call.
    URIOption option(URIOption::kEncryption | URIOption::kSafeFileName | URIOption::kValidity);
    ASSERT_TRUE(Store().GetOption(U(row.path), option));
    EXPECT_EQ(option.isValid, row.valid);
    EXPECT_EQ(option.isFolder, row.folder);
    EXPECT_EQ(option.isEncrypted, row.encrypted);
    EXPECT_EQ(option.isSafeFileName, row.safe);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RepositoryOptionTest, ::testing::ValuesIn(kOptionRows), RowName());

TEST_F(RepositoryItemsTest, GetOption_OtherFileIsInvalidAndLeavesOtherFieldsUntouched)
{
    URIOption option(URIOption::kEncryption | URIOption::kValidity);
    // Both fields start as true, so that the one that gets written can be told from the one that
    // doesn't. A caller must look at isValid first, because the other fields may still hold what
    // it put there.
    option.isEncrypted = true;
    option.isValid = true;
    ASSERT_TRUE(Store().GetOption(U(u"readme.doc"), option));
    EXPECT_FALSE(option.isValid);
    EXPECT_TRUE(option.isEncrypted);
}

TEST_F(RepositoryItemsTest, GetHeadline_ForEachKindOfItem)
{
    std::u16string headline;
    ASSERT_TRUE(Store().GetHeadline(U(u""), headline));
    // The root has no name of its own and gets a fixed text.
    EXPECT_EQ(headline, u"[root]");
    ASSERT_TRUE(Store().GetHeadline(U(u"work/sub/"), headline));
    EXPECT_EQ(headline, u"sub");
    // The number belongs to the headline here, since it is taken from the file name without its
    // extension.
    ASSERT_TRUE(Store().GetHeadline(U(u"work/idea(2).txt"), headline));
    EXPECT_EQ(headline, u"idea(2)");
    // A titled cipher note answers from its name, so no password is needed for it.
    ASSERT_TRUE(Store().GetHeadline(U(u"x.chi"), headline));
    EXPECT_EQ(headline, u"x");
}

TEST_F(RepositoryItemsTest, GetHeadline_RandomNamedNoteShowsDecryptedFirstLine)
{
    store.WriteEncryptedFile("1234567812345678.chs", "Hidden: title?\r\nbody", "pw");
    store.prompt.Answer(u"pw");
    std::u16string headline;
    ASSERT_TRUE(Store().GetHeadline(U(u"1234567812345678.chs"), headline));
    // The first line is cut down as a file name would be: ":" and "?" are dropped, so "Hidden:
    // title?" becomes "Hidden title".
    EXPECT_EQ(headline, u"Hidden title");
    // Otherwise the remembered password would open the note again, and the cancelled prompt would
    // never come up.
    store.passwords.ForgetPassword();
    store.prompt.Cancel();
    EXPECT_FALSE(Store().GetHeadline(U(u"1234567812345678.chs"), headline));
}

TEST_F(RepositoryItemsTest, GetPhysicalPath_AppendsURIPathToRoot)
{
    std::u16string path;
    ASSERT_TRUE(Store().GetPhysicalPath(U(u"a/b.txt"), path));
    EXPECT_EQ(path, store.env.DeviceRoot() + u"\\a\\b.txt");
    ASSERT_TRUE(Store().GetPhysicalPath(U(u"a/"), path));
    // The slash that marks a folder stays as a trailing backslash, so callers can append a name
    // directly.
    EXPECT_EQ(path, store.env.DeviceRoot() + u"\\a\\");
}

TEST_F(RepositoryItemsTest, GetPhysicalPath_RefusesPathsLeavingTheRoot)
{
    std::u16string path;
    // One step up is already outside. In the next line the path goes into a, back out and then
    // above the root, so the refusal has to follow the steps and not just look at the beginning.
    EXPECT_FALSE(Store().GetPhysicalPath(U(u"../x.txt"), path));
    EXPECT_FALSE(Store().GetPhysicalPath(U(u"a/../../"), path));
    // The virtual folder is another repository and has no directory below this root.
    EXPECT_FALSE(Store().GetPhysicalPath(NoteStoreEnvironment::Uri(u"vellu://@vfolder/a/"), path));
}

TEST_F(RepositoryItemsTest, GetAttachURI_FolderItselfOrParentOfNote)
{
    NoteURI folder;
    ASSERT_TRUE(Store().GetAttachURI(U(u"a/b.txt"), folder));
    EXPECT_EQ(folder.GetFullURI(), u"vellu://default/a/");
    ASSERT_TRUE(Store().GetAttachURI(U(u"a/b/"), folder));
    EXPECT_EQ(folder.GetFullURI(), u"vellu://default/a/b/");
    // The root serves as its own folder, so there is a place to attach to for each URI.
    ASSERT_TRUE(Store().GetAttachURI(U(u""), folder));
    EXPECT_EQ(folder.GetFullURI(), u"vellu://default/");
}

TEST_F(RepositoryItemsTest, Operations_FailBeforeTheStoreIsOpened)
{
    // Takes the store back to the state before it was opened, which the fixture has already done.
    Store().ResetForTests();
    std::u16string headline;
    EXPECT_FALSE(Store().GetHeadline(U(u"a.txt"), headline));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

// ---- Delete ----

TEST_F(RepositoryItemsTest, Delete_NoteIsWipedWithItsCaretFile)
{
    store.env.WriteHostFile("a/n.txt", "n");
    // Five bytes with zeros among them, hence the explicit length.
    store.env.WriteHostFile("a/n.txt.tdt", std::string("\x01\0\0\0\0", 5));
    store.env.WriteHostFile("a/other.txt", "o");
    URIOption option;
    ASSERT_TRUE(Store().Delete(U(u"a/n.txt"), option));
    EXPECT_EQ(store.env.ListHost("a"), Names { "other.txt" });
}

TEST_F(RepositoryItemsTest, Delete_FolderWithNotesSubfoldersAndCaretFiles)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.WriteHostFile("a/n.txt.tdt", std::string("\x01\0\0\0\0", 5));
    // Not real cipher text: deleting neither decrypts a note nor asks for its password.
    store.env.WriteHostFile("a/b/c.chi", "cipher");
    store.env.MakeHostDir("a/empty");
    URIOption option;
    ASSERT_TRUE(Store().Delete(U(u"a/"), option));
    // The folder can go only when it is empty, so the notes, the .tdt file and the empty subfolder
    // must all have been removed before it.
    EXPECT_FALSE(store.env.HostExists("a"));
}

TEST_F(RepositoryItemsTest, Delete_FolderHoldingOtherFileStopsWithCode)
{
    store.env.WriteHostFile("a/x.txt", "x");
    store.env.WriteHostFile("a/b.doc", "doc");
    URIOption option;
    EXPECT_FALSE(Store().Delete(U(u"a/"), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_FOLDER_HAS_OTHER_FILES);
    // Only the foreign file and the folder are promised to survive. The test leaves open what
    // became of the note x.txt beside them.
    EXPECT_TRUE(store.env.HostExists("a/b.doc"));
    EXPECT_TRUE(store.env.HostExists("a"));
}

// The refusal names what is in the way, below the folder, so the user can look at it.
TEST_F(RepositoryItemsTest, Delete_FolderHoldingOtherFilesNamesTheFirstFew)
{
    store.env.WriteHostFile("a/x.txt", "x");
    store.env.WriteHostFile("a/b.doc", "doc");
    store.env.WriteHostFile("a/.git/HEAD", "ref");
    store.env.WriteHostFile("a/sub/photo.jpg", "jpg");
    URIOption option;
    EXPECT_FALSE(Store().Delete(U(u"a/"), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_FOLDER_HAS_OTHER_FILES);
    std::vector<std::u16string> names = option.otherFiles;
    // Sorted because the order in which a directory is read isn't part of the promise.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string> { u".git\\", u"b.doc", u"sub\\photo.jpg" }));

    // Many: one more than are named, so that the caller can say there are more.
    for (int i = 0; i < 9; ++i)
        store.env.WriteHostFile("m/f" + std::to_string(i) + ".bin", "bin");
    URIOption many;
    EXPECT_FALSE(Store().Delete(U(u"m/"), many));
    EXPECT_EQ(GetLastError(), VELLU_ERR_FOLDER_HAS_OTHER_FILES);
    // Nine files are in the way, yet the list stops one past the limit. A size above
    // kNamedOtherFiles means "and more", not an exact total.
    EXPECT_EQ(many.otherFiles.size(), URIOption::kNamedOtherFiles + 1);
    // The refusal leaves the foreign files alone, those beyond the named ones included.
    EXPECT_EQ(store.env.ListHost("m").size(), 9u);
}

// ---- Copy ----

TEST_F(RepositoryItemsTest, Copy_NoteIntoFolderHoldingSameNameIsNumbered)
{
    store.env.WriteHostFile("x.txt", "source");
    store.env.WriteHostFile("x.txt.tdt", std::string("\x01\0\0\0\0", 5));
    store.env.WriteHostFile("d/x.txt", "existing");
    URIOption option;
    ASSERT_TRUE(Store().Copy(U(u"x.txt"), U(u"d/"), option));
    // The .tdt file of the source isn't copied along; only the note arrives.
    EXPECT_EQ(store.env.ListHost("d"), (Names { "x(1).txt", "x.txt" }));
    EXPECT_EQ(store.env.ReadHostFile("d/x(1).txt"), "source");
    EXPECT_EQ(store.env.ReadHostFile("d/x.txt"), "existing");
    ASSERT_TRUE(option.newHeadline.has_value());
    EXPECT_EQ(*option.newHeadline, u"x(1)");
    ASSERT_NE(option.newURI, nullptr);
    EXPECT_EQ(option.newURI->GetFullURI(), u"vellu://default/d/x(1).txt");
}

// The number is taken off before a free name is looked for: idea(3) gives the stem idea, which is
// free in d, so the copy is idea.chi. Were it kept, repeated copying would pile up numbers.
TEST_F(RepositoryItemsTest, Copy_NumberedNoteTakesHeadlineOfItsStem)
{
    store.env.WriteHostFile("idea(3).chi", "cipher");
    store.env.MakeHostDir("d");
    URIOption option;
    ASSERT_TRUE(Store().Copy(U(u"idea(3).chi"), U(u"d/"), option));
    EXPECT_EQ(store.env.ListHost("d"), Names { "idea.chi" });
    // The bytes are copied as they are, without a password, which is why this content needn't be
    // real cipher text.
    EXPECT_EQ(store.env.ReadHostFile("d/idea.chi"), "cipher");
}

TEST_F(RepositoryItemsTest, Copy_RandomNamedNoteKeepsNameOrDrawsNewOne)
{
    store.WriteEncryptedFile("1111222233334444.chs", "Title\r\nbody", "pw");
    store.env.MakeHostDir("d");
    // Needed only for the headline, which lies inside the encrypted text. The second copy relies
    // on the remembered password.
    store.prompt.Answer(u"pw");
    URIOption first;
    ASSERT_TRUE(Store().Copy(U(u"1111222233334444.chs"), U(u"d/"), first));
    // The name is free in the new folder, so there is no reason to draw another.
    EXPECT_EQ(store.env.ListHost("d"), Names { "1111222233334444.chs" });
    EXPECT_EQ(*first.newHeadline, u"Title");
    EXPECT_EQ(first.newURI->GetFullURI(), u"vellu://default/d/1111222233334444.chs");

    URIOption second;
    ASSERT_TRUE(Store().Copy(U(u"1111222233334444.chs"), U(u"d/"), second));
    Names names = store.env.ListHost("d");
    ASSERT_EQ(names.size(), 2u);
    // The listing order depends on the drawn digits, so the new name is whichever isn't the old
    // one.
    std::string drawn = names[0] == "1111222233334444.chs" ? names[1] : names[0];
    EXPECT_EQ(drawn.size(), 20u);
    // Equal bytes show that the note was copied and not encrypted anew.
    EXPECT_EQ(store.env.ReadHostFile("d/" + drawn), store.env.ReadHostFile("1111222233334444.chs"));
    EXPECT_EQ(second.newURI->GetFullURI(), u"vellu://default/d/" + U16(drawn));
}

TEST_F(RepositoryItemsTest, Copy_FolderWithEverythingInIt)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.WriteHostFile("a/sub/m.chi", "m");
    store.env.WriteHostFile("a/sub/other.doc", "doc");
    store.env.MakeHostDir("d");
    URIOption option;
    ASSERT_TRUE(Store().Copy(U(u"a/"), U(u"d/"), option));
    EXPECT_EQ(store.env.ReadHostFile("d/a/n.txt"), "n");
    EXPECT_EQ(store.env.ReadHostFile("d/a/sub/m.chi"), "m");
    // Inside a folder, files that aren't notes are copied too, although Copy refuses such a file
    // when it is named directly.
    EXPECT_EQ(store.env.ReadHostFile("d/a/sub/other.doc"), "doc");
    // For a folder no new URI is reported; a caller that wants to select the copy can't rely on
    // newURI.
    EXPECT_EQ(option.newURI, nullptr);
    EXPECT_TRUE(store.env.HostExists("a/sub/m.chi"));
}

struct InsideRow
{
    const char* name;
    const char16_t* source;
    const char16_t* destination;
};
VELLU_PRINTABLE_ROW(InsideRow)

const InsideRow kInsideRows[] = {
    { "IntoOwnSubfolder", u"a/", u"a/b/" },
    { "IntoItself", u"a/", u"a/" },
    { "RootIntoFolder", u"", u"a/" },
};

class RepositoryInsideTest : public RepositoryItemsTest,
                             public ::testing::WithParamInterface<InsideRow>
{
};

TEST_P(RepositoryInsideTest, CopyAndMove_IntoOwnTreeAreRefused)
{
    // Makes a and a/b, so each destination exists and the refusal is about its place in the tree.
    store.env.WriteHostFile("a/b/n.txt", "n");
    URIOption option;
    EXPECT_FALSE(Store().Copy(U(GetParam().source), U(GetParam().destination), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_DESTINATION_INSIDE_SOURCE);
    EXPECT_FALSE(Store().Move(U(GetParam().source), U(GetParam().destination), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_DESTINATION_INSIDE_SOURCE);
    // Copying a into a/b would first show up as a new folder in there. Both listings are
    // unchanged, so the check comes before the first write.
    EXPECT_EQ(store.env.ListHost("a/b"), Names { "n.txt" });
    EXPECT_EQ(store.env.ListHost("a"), Names { "b" });
}

INSTANTIATE_TEST_SUITE_P(Trees, RepositoryInsideTest, ::testing::ValuesIn(kInsideRows), RowName());

TEST_F(RepositoryItemsTest, CopyAndMove_RefuseNonNotesAndNoteDestinations)
{
    store.env.WriteHostFile("x.txt", "x");
    store.env.WriteHostFile("y.doc", "y");
    URIOption option;
    EXPECT_FALSE(Store().Copy(U(u"y.doc"), U(u""), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_NOT_NOTE_OR_FOLDER);
    // The destination must be a folder, which the URI shows by its trailing slash. The note
    // exists, but that doesn't help it.
    EXPECT_FALSE(Store().Copy(U(u"x.txt"), U(u"x.txt"), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_NOT_NOTE_OR_FOLDER);
    EXPECT_FALSE(Store().Move(U(u"x.txt"), U(u"x.txt"), option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_NOT_NOTE_OR_FOLDER);
}

// ---- Move ----

TEST_F(RepositoryItemsTest, Move_FolderIntoAnotherFolder)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.MakeHostDir("d");
    URIOption option;
    ASSERT_TRUE(Store().Move(U(u"a/"), U(u"d/"), option));
    // The old place is empty afterwards, which tells a move from a copy.
    EXPECT_EQ(store.env.ListHost(), Names { "d" });
    EXPECT_EQ(store.env.ReadHostFile("d/a/n.txt"), "n");
}

TEST_F(RepositoryItemsTest, Move_NoteSucceedsAndChangesNothing)
{
    store.env.WriteHostFile("n.txt", "n");
    store.env.MakeHostDir("d");
    URIOption option;
    // Success doesn't mean that the note has moved: Move acts on folders, and a caller that wants
    // a note elsewhere has to copy and delete it.
    ASSERT_TRUE(Store().Move(U(u"n.txt"), U(u"d/"), option));
    EXPECT_EQ(store.env.ListHost(), (Names { "d", "n.txt" }));
}

TEST_F(RepositoryItemsTest, Move_OntoExistingFolderNameFails)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.WriteHostFile("d/a/m.txt", "m");
    URIOption option;
    // Two folders of one name aren't merged, and unlike a copied note the folder gets no number.
    EXPECT_FALSE(Store().Move(U(u"a/"), U(u"d/"), option));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(store.env.ListHost("d/a"), Names { "m.txt" });
}

// ---- Rename ----

struct NoteRenameRow
{
    const char* name;
    // What the user typed, without an extension; the note keeps its own, so encryption can't be
    // changed by a rename.
    const char16_t* typed;
    const char* expected;
};
VELLU_PRINTABLE_ROW(NoteRenameRow)

const NoteRenameRow kNoteRenameRows[] = {
    { "PlainName", u"better", "better.txt" },
    { "SlashIsDropped", u"a/b", "ab.txt" },
    { "ForbiddenCharactersDropped", u"x:y*z?\t", "xyz.txt" },
    { "NoNumberingAdded", u"plan(2)", "plan(2).txt" },
};

class RepositoryNoteRenameTest : public RepositoryItemsTest,
                                 public ::testing::WithParamInterface<NoteRenameRow>
{
};

TEST_P(RepositoryNoteRenameTest, Rename_NoteTakesTypedNameWithItsExtension)
{
    store.env.WriteHostFile("f/old.txt", "content");
    store.env.WriteHostFile("f/old.txt.tdt", std::string("\x01\x05\0\0\0", 5));
    URIOption option;
    ASSERT_TRUE(Store().Rename(U(u"f/old.txt"), GetParam().typed, option));
    std::string expected = GetParam().expected;
    // The .tdt file has to follow under the new name, or it would be left behind for a note that
    // is gone. The shorter name sorts first.
    EXPECT_EQ(store.env.ListHost("f"), (Names { expected, expected + ".tdt" }));
    EXPECT_EQ(store.env.ReadHostFile("f/" + expected), "content");
    ASSERT_NE(option.newURI, nullptr);
    EXPECT_EQ(option.newURI->GetFullURI(), u"vellu://default/f/" + U16(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RepositoryNoteRenameTest, ::testing::ValuesIn(kNoteRenameRows), RowName());

TEST_F(RepositoryItemsTest, Rename_NoteFailures)
{
    store.env.WriteHostFile("old.chi", "c");
    store.env.WriteHostFile("taken.chi", "t");
    store.env.WriteHostFile("1234123412341234.chs", "r");
    URIOption option;
    // Renaming adds no number to a taken name, unlike creating or copying; the user typed this
    // very name.
    EXPECT_FALSE(Store().Rename(U(u"old.chi"), u"taken", option));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(Store().Rename(U(u"old.chi"), u"", option));
    EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
    // Slashes are dropped from a note's name, so nothing is left of "//" and it counts as empty.
    EXPECT_FALSE(Store().Rename(U(u"old.chi"), u"//", option));
    EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
    EXPECT_FALSE(Store().Rename(U(u"1234123412341234.chs"), u"name", option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_RANDOM_NAME_RENAME);
    // No x.doc exists here. The kind is judged from the URI before the disk is looked at, so this
    // code and not "not found" is the answer.
    EXPECT_FALSE(Store().Rename(U(u"x.doc"), u"name", option));
    EXPECT_EQ(GetLastError(), VELLU_ERR_NOT_NOTE_OR_FOLDER);
    // One listing after the five refusals: none of them may have touched a file.
    EXPECT_EQ(store.env.ListHost(), (Names { "1234123412341234.chs", "old.chi", "taken.chi" }));
}

struct FolderRenameRow
{
    const char* name;
    const char16_t* typed;
    ErrorCode error; // ERROR_SUCCESS: renamed
};
VELLU_PRINTABLE_ROW(FolderRenameRow)

const FolderRenameRow kFolderRenameRows[] = {
    { "PlainName", u"renamed", ERROR_SUCCESS },
    { "NameWithSpaceAndDot", u"my notes.v2", ERROR_SUCCESS },
    { "Empty", u"", ERROR_NO_DATA },
    { "Slash", u"a/b", ERROR_INVALID_NAME },
    { "Backslash", u"..\\x", ERROR_INVALID_NAME },
    { "Dot", u".", ERROR_INVALID_NAME },
    { "DotDot", u"..", ERROR_INVALID_NAME },
    { "ExistingName", u"other", ERROR_ALREADY_EXISTS },
};

class RepositoryFolderRenameTest : public RepositoryItemsTest,
                                   public ::testing::WithParamInterface<FolderRenameRow>
{
};

TEST_P(RepositoryFolderRenameTest, Rename_FolderStaysInItsParent)
{
    const FolderRenameRow& row = GetParam();
    store.env.WriteHostFile("p/f/n.txt", "n");
    store.env.MakeHostDir("p/other");
    URIOption option;
    // A folder's name is taken literally or refused. Where a note typed as a/b becomes ab, a
    // folder typed that way fails, so the separator can't move it elsewhere.
    bool renamed = Store().Rename(U(u"p/f/"), row.typed, option);
    if (row.error == ERROR_SUCCESS) {
        ASSERT_TRUE(renamed);
        std::string name = Utf8(row.typed);
        EXPECT_EQ(store.env.ReadHostFile("p/" + name + "/n.txt"), "n");
        EXPECT_FALSE(store.env.HostExists("p/f"));
    } else {
        EXPECT_FALSE(renamed);
        // Read right after the call, before the listings below can change it.
        EXPECT_EQ(GetLastError(), row.error);
        EXPECT_EQ(store.env.ListHost("p"), (Names { "f", "other" }));
        // The name ..\x would have put the folder beside p, so the root is listed as well.
        EXPECT_EQ(store.env.ListHost(), Names { "p" });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RepositoryFolderRenameTest, ::testing::ValuesIn(kFolderRenameRows), RowName());

TEST_F(RepositoryItemsTest, Rename_RootFolderIsRefused)
{
    URIOption option;
    EXPECT_FALSE(Store().Rename(U(u""), u"elsewhere", option));
    // The empty path stands for the store root itself, which must still be there.
    EXPECT_TRUE(store.env.HostExists(""));
}

} // namespace
