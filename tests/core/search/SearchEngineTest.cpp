// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crypt/CryptManager.h"
#include "crypt/PasswordManager.h"
#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// Exercises SearchEngine, which converts a pattern to the current code page, compiles it, and
// searches byte strings or whole notes with it. An engine goes through Init and then Prepare
// before it searches; a match is read back as byte offsets, from MatchStart up to but not
// including MatchEnd. Search on a note answers Matched, NotMatched or Failed, and the tests for a
// missing file and a wrong password read the reason from GetLastError. Repository and Property are
// process-wide singletons, so the fixture resets them around each test.
class SearchEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset here as well as in TearDown, so that a test does not depend on what ran before it
        // in the same process. The root folder is set last, where the reset cannot undo it.
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
        Property::Instance().rootFolder = env.DeviceRoot();
    }
    void TearDown() override
    {
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
    }

    // The checks are non-fatal because the fatal macros return without a value, which a function
    // with a result cannot do; after a failure the engine is still returned and the test goes on.
    // No password manager is passed, so includeEncrypted suits only tests that do not open an
    // encrypted note.
    std::unique_ptr<SearchEngine> Prepared(std::u16string_view pattern, bool caseSensitive = true,
        bool includeEncrypted = false, bool fileNameMode = false)
    {
        auto engine = std::make_unique<SearchEngine>();
        EXPECT_TRUE(engine->Init(includeEncrypted, fileNameMode, nullptr));
        std::string error;
        EXPECT_TRUE(engine->Prepare(pattern, caseSensitive, error)) << error;
        return engine;
    }

    // Takes a path below the root with forward slashes. Each byte is widened by itself and UTF-8
    // is not decoded, so names should be ASCII. The file need not exist: the test for a missing
    // file gets its note here as well.
    std::unique_ptr<MemoNote> Note(const std::string& relative)
    {
        std::u16string path;
        for (char c : relative)
            path.push_back(c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c)));
        std::unique_ptr<MemoNote> note;
        EXPECT_TRUE(MemoNoteFromPath(path, note));
        EXPECT_NE(note, nullptr);
        return note;
    }

    TestEnvironment env;
};

TEST_F(SearchEngineTest, EmptyPattern_MatchesAtByteZeroOfAnyTextAndEveryNote)
{
    auto engine = Prepared(u"");
    // Even a text of no bytes has a match, the empty range from 0 to 0.
    ASSERT_TRUE(engine->SearchForward("", 0, false));
    EXPECT_EQ(engine->MatchStart(), 0);
    EXPECT_EQ(engine->MatchEnd(), 0);
    ASSERT_TRUE(engine->SearchForward("abc", 0, false));
    EXPECT_EQ(engine->MatchStart(), 0);

    env.WriteHostFile("empty.txt", "");
    // The note is a temporary that lives until the end of the full expression, so the reference
    // stays valid throughout Search.
    EXPECT_EQ(engine->Search(*Note("empty.txt")), MatchResult::Matched);
}

struct FoldRow
{
    const char* name;
    const char* codePage;
    std::u16string pattern;
    std::u16string text;
    bool caseSensitive;
    bool found;
};
VELLU_PRINTABLE_ROW(FoldRow)

class SearchEngineFoldTest : public SearchEngineTest, public ::testing::WithParamInterface<FoldRow>
{
};

TEST_P(SearchEngineFoldTest, IgnoreCase_FoldsOnlyTheAsciiLetters)
{
    const FoldRow& row = GetParam();
    // Must come before Prepare, which converts the pattern to the code page in force. The text
    // below is converted under the same one.
    env.SetCodePage(row.codePage);
    auto engine = Prepared(row.pattern, row.caseSensitive);
    std::string text;
    // Goes one UTF-16 unit at a time, which works because no row holds a surrogate pair. One unit
    // can give several bytes: U+FF21 takes three in UTF-8 and two in CP932. The output has no
    // closing NUL, so the returned count sets how much is appended.
    for (char16_t c : row.text) {
        char bytes[8];
        int n = WideCharToMultiByte(&c, 1, bytes, sizeof bytes);
        ASSERT_GT(n, 0);
        text.append(bytes, size_t(n));
    }
    EXPECT_EQ(engine->SearchForward(text.c_str(), 0, false), row.found);
}

// The accented, Greek and full-width rows pair a small letter with its own capital and still
// expect no match. FullWidthShiftJisSame finds the same full-width letter, which shows that the
// misses come from the case rule and not from the conversion.
INSTANTIATE_TEST_SUITE_P(Rows, SearchEngineFoldTest,
    ::testing::Values(FoldRow { "AsciiUpper", "UTF-8", u"abc", u"xABC", false, true },
        FoldRow { "AsciiMixed", "UTF-8", u"abc", u"aBc", false, true },
        FoldRow { "AsciiCaseSensitive", "UTF-8", u"abc", u"aBc", true, false },
        FoldRow { "AccentedLetterUtf8", "UTF-8", u"\u00e9", u"\u00c9", false, false },
        FoldRow { "GreekUtf8", "UTF-8", u"\u03b1", u"\u0391", false, false },
        FoldRow { "FullWidthUtf8", "UTF-8", u"\uff41", u"\uff21", false, false },
        FoldRow { "FullWidthShiftJis", "CP932", u"\uff41", u"\uff21", false, false },
        FoldRow { "FullWidthShiftJisSame", "CP932", u"\uff41", u"x\uff41", false, true },
        FoldRow { "AccentedLetterCp1252", "CP1252", u"\u00e9", u"\u00c9", false, false },
        FoldRow { "AsciiCp1252", "CP1252", u"ABC", u"abc", false, true }),
    [](const ::testing::TestParamInfo<FoldRow>& rowInfo) {
        return std::string(rowInfo.param.name);
    });

TEST_F(SearchEngineTest, ShiftJis_DoubleByteCharacterNeverMatchedAcrossCharacterBoundary)
{
    env.SetCodePage("CP932");
    auto engine = Prepared(u"\u4e9c"); // 0x88 0x9F
    ASSERT_EQ(engine->CodePagePattern(), std::string("\x88\x9f"));

    // 0x81 0x88 | 0x9F 0x40: the pattern's bytes appear only across the boundary.
    EXPECT_FALSE(engine->SearchForward("\x81\x88\x9f\x40", 0, false));
    // Backward from the end, 4: the pattern's bytes sit at offsets 1 and 2, but offset 1 is the
    // trail byte of the first character, so no match may begin there.
    EXPECT_FALSE(engine->SearchBackward("\x81\x88\x9f\x40", 4, false));

    // With a single-byte letter in front, 0x88 at offset 1 is a lead byte, and the same two bytes
    // now match from 1 to 3.
    ASSERT_TRUE(engine->SearchForward("a\x88\x9f", 0, false));
    EXPECT_EQ(engine->MatchStart(), 1);
    EXPECT_EQ(engine->MatchEnd(), 3);
}

TEST_F(SearchEngineTest, ShiftJis_SkipOverDoubleByteCharacterLandsOnNextCharacter)
{
    env.SetCodePage("CP932");
    auto engine = Prepared(u"a", false);
    // 0x82 0x61 is one character whose trail byte is the letter "a".
    EXPECT_FALSE(engine->SearchForward("\x82\x61", 0, true));
    // One character back from 2 is offset 0, not 1, so the trail byte is not taken for a letter.
    EXPECT_FALSE(engine->SearchBackward("\x82\x61", 2, true));
    // The literal is split because a hex escape takes in all the hex digits that follow: written
    // as one piece, the letter "a" would become part of the escape.
    ASSERT_TRUE(engine->SearchForward("\x82\x61"
                                      "a",
        0, true));
    EXPECT_EQ(engine->MatchStart(), 2);
    EXPECT_EQ(engine->MatchEnd(), 3);
}

TEST_F(SearchEngineTest, Utf8_MatchNeverStartsOrEndsInsideMultibyteCharacter)
{
    auto any = Prepared(u".");
    // "é" is 0xC3 0xA9; skipping one byte from 0 moves on to the next character.
    ASSERT_TRUE(any->SearchForward("\xc3\xa9x", 0, true));
    EXPECT_EQ(any->MatchStart(), 2);
    EXPECT_EQ(any->MatchEnd(), 3);
    // Skipping back from 2 lands on 0, the lead byte, and the match covers both bytes of the
    // character, 0 to 2.
    ASSERT_TRUE(any->SearchBackward("\xc3\xa9x", 2, true));
    EXPECT_EQ(any->MatchStart(), 0);
    EXPECT_EQ(any->MatchEnd(), 2);

    auto accented = Prepared(u"\u00e9");
    ASSERT_TRUE(accented->SearchForward("a\xc3\xa9", 0, false));
    EXPECT_EQ(accented->MatchStart(), 1);
    EXPECT_EQ(accented->MatchEnd(), 3);
}

struct SkipRow
{
    const char* name;
    bool forward;
    // A byte offset, which may lie beyond the end: ForwardPastEnd uses 12 with a text of 9 bytes.
    int32_t start;
    bool skip;
    bool found;
    // Compared only when a match is expected; the other rows hold zeros.
    int32_t matchStart;
    int32_t matchEnd;
};
VELLU_PRINTABLE_ROW(SkipRow)

class SearchEngineSkipTest : public SearchEngineTest, public ::testing::WithParamInterface<SkipRow>
{
};

TEST_P(SearchEngineSkipTest, AbcAbcAbc)
{
    const SkipRow& row = GetParam();
    auto engine = Prepared(u"abc");
    const char* text = "abcabcabc";
    bool found = row.forward ? engine->SearchForward(text, row.start, row.skip)
                             : engine->SearchBackward(text, row.start, row.skip);
    ASSERT_EQ(found, row.found);
    if (found) {
        EXPECT_EQ(engine->MatchStart(), row.matchStart);
        EXPECT_EQ(engine->MatchEnd(), row.matchEnd);
    }
}

// The start limits where a match may begin, not where it ends, so BackwardAt6 finds 6 to 9. With
// skip the start first moves by one character: forward from 5 it becomes 6 and finds 6 to 9,
// backward from 6 it becomes 5 and finds 3 to 6. BackwardSkipAt0 has no character to move to and
// finds nothing.
INSTANTIATE_TEST_SUITE_P(Rows, SearchEngineSkipTest,
    ::testing::Values(SkipRow { "ForwardSkipAt5", true, 5, true, true, 6, 9 },
        SkipRow { "ForwardAt0", true, 0, false, true, 0, 3 },
        SkipRow { "ForwardSkipAt0", true, 0, true, true, 3, 6 },
        SkipRow { "ForwardSkipAt6", true, 6, true, false, 0, 0 },
        SkipRow { "ForwardAtEnd", true, 9, true, false, 0, 0 },
        SkipRow { "ForwardPastEnd", true, 12, false, false, 0, 0 },
        SkipRow { "BackwardSkipAt6", false, 6, true, true, 3, 6 },
        SkipRow { "BackwardAt6", false, 6, false, true, 6, 9 },
        SkipRow { "BackwardSkipAt0", false, 0, true, false, 0, 0 },
        SkipRow { "BackwardAt0", false, 0, false, true, 0, 3 },
        SkipRow { "BackwardFromEnd", false, 9, false, true, 6, 9 }),
    [](const ::testing::TestParamInfo<SkipRow>& rowInfo) {
        return std::string(rowInfo.param.name);
    });

TEST_F(SearchEngineTest, FailedSearch_LeavesTheLastMatchUnchanged)
{
    auto engine = Prepared(u"abc");
    ASSERT_TRUE(engine->SearchForward("xxabc", 0, false));
    // A plain miss is not a failed search, and the offsets 2 and 5 of the match before it stay in
    // place. A caller must therefore look at the return value before it reads them.
    EXPECT_FALSE(engine->SearchForward("xyz", 0, false));
    EXPECT_FALSE(engine->LastSearchFailed());
    EXPECT_EQ(engine->MatchStart(), 2);
    EXPECT_EQ(engine->MatchEnd(), 5);
}

TEST_F(SearchEngineTest, Prepare_BadPatternGivesEngineTextAndLeavesEngineMatchingEverything)
{
    // Built by hand, because Prepared would report the refused pattern as a test failure.
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(false, false, nullptr));
    std::string error;
    EXPECT_FALSE(engine.Prepare(u"(abc", true, error));
    EXPECT_FALSE(error.empty());
    // Rules out the text for lack of memory, so the message has to come from another cause.
    EXPECT_NE(error, "Not enough memory");
    EXPECT_FALSE(engine.IsPrepared());

    // An engine without a compiled pattern: every search found, every note matched.
    EXPECT_TRUE(engine.SearchForward("zzz", 0, false));
    env.WriteHostFile("n.txt", "zzz");
    EXPECT_EQ(engine.Search(*Note("n.txt")), MatchResult::Matched);

    // A second Prepare on the same engine works.
    EXPECT_TRUE(engine.Prepare(u"z+", true, error));
    // The earlier refusal leaves no trace: the new pattern decides the result, and the greedy "z+"
    // takes both letters, 1 to 3.
    ASSERT_TRUE(engine.SearchForward("azz", 0, false));
    EXPECT_EQ(engine.MatchStart(), 1);
    EXPECT_EQ(engine.MatchEnd(), 3);
}

TEST_F(SearchEngineTest, Prepare_RefusesCharacterTheCodePageCannotHold)
{
    // It would become "?", a quantifier that changes what the pattern means.
    env.SetCodePage("CP1252");
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(false, false, nullptr));
    std::string error;
    EXPECT_FALSE(engine.Prepare(u"a\u65e5", true, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(engine.IsPrepared());
    // A question mark typed in the pattern is accepted; the refusal above is for a character that
    // cannot be converted.
    EXPECT_TRUE(engine.Prepare(u"a?b", true, error)) << error;
}

TEST_F(SearchEngineTest, Search_BodyIsSearchedOnlyUpToItsFirstNul)
{
    // The length is given so that the string keeps the NUL and the "y" after it; from the literal
    // alone it would end at "x".
    env.WriteHostFile("nul.txt", std::string("x\0y", 3));
    EXPECT_EQ(Prepared(u"y")->Search(*Note("nul.txt")), MatchResult::NotMatched);
    EXPECT_EQ(Prepared(u"x")->Search(*Note("nul.txt")), MatchResult::Matched);
}

TEST_F(SearchEngineTest, Search_RunawayPatternOverALongNote_IsNotMatchedAndTheNextNoteStillIs)
{
    // Valid, but it backtracks past the engine's retry limit on 9 KB without the needle.
    env.WriteHostFile("long.txt", std::string(9000, 'l'));
    env.WriteHostFile("hit.txt", "llll needle");
    // The four greedy parts can share out 9000 letters in a vast number of ways, and with no
    // "needle" to end on they are tried until the limit stops the search. In hit.txt each part
    // takes one of the four letters, the last one also the space.
    auto engine = Prepared(u"(?:l.*){4}needle");
    EXPECT_EQ(engine->Search(*Note("long.txt")), MatchResult::NotMatched);
    EXPECT_EQ(engine->Search(*Note("hit.txt")), MatchResult::Matched);
    // Running into the limit looks like a plain miss to the caller: false, with LastSearchFailed
    // false as well.
    EXPECT_FALSE(engine->SearchForward(std::string(9000, 'l').c_str(), 0, false));
    EXPECT_FALSE(engine->LastSearchFailed());
}

TEST_F(SearchEngineTest, Search_MissingFileFails)
{
    auto engine = Prepared(u"x");
    // Making the note succeeds without a file; that it is missing shows only when Search reads it.
    EXPECT_EQ(engine->Search(*Note("gone.txt")), MatchResult::Failed);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SearchEngineTest, FileNameMode_MatchesTheBaseNameNotTheText)
{
    env.WriteHostFile("Work/plan.2024.txt", "zzz");
    // Only the last extension is dropped: "plan.2024.txt" is matched as "plan.2024", which is why
    // both anchors fit. The folder, the extension and the text of the note are each tried below
    // and must miss.
    auto exact = Prepared(u"^plan\\.2024$", true, false, true);
    EXPECT_EQ(exact->Search(*Note("Work/plan.2024.txt")), MatchResult::Matched);
    auto folder = Prepared(u"Work", true, false, true);
    EXPECT_EQ(folder->Search(*Note("Work/plan.2024.txt")), MatchResult::NotMatched);
    auto extension = Prepared(u"txt", true, false, true);
    EXPECT_EQ(extension->Search(*Note("Work/plan.2024.txt")), MatchResult::NotMatched);
    auto text = Prepared(u"zzz", true, false, true);
    EXPECT_EQ(text->Search(*Note("Work/plan.2024.txt")), MatchResult::NotMatched);
}

TEST_F(SearchEngineTest, FileNameMode_MatchesEncryptedNotesByNameWithoutPrompt)
{
    ScriptedPasswordPrompt prompt; // nothing queued: any prompt fails the test
    env.WriteHostFile("1234567890123456.chs", "not a cipher file");
    // Encrypted notes are not included here, yet the note is matched: in file name mode that
    // option does not keep it out.
    auto engine = Prepared(u"^\\d{16}$", true, false, true);
    EXPECT_EQ(engine->Search(*Note("1234567890123456.chs")), MatchResult::Matched);
    EXPECT_EQ(prompt.CallCount(), 0);
}

TEST_F(SearchEngineTest, EncryptedNotesNotIncluded_AreNotMatchedAndNoPasswordIsAsked)
{
    ScriptedPasswordPrompt prompt;
    env.WriteHostFile("secret.chi", "not a cipher file");
    // The empty pattern matches any text, so NotMatched can only come from the note being left out
    // for its encryption.
    auto engine = Prepared(u"", true, false, false);
    EXPECT_EQ(engine->Search(*Note("secret.chi")), MatchResult::NotMatched);
    EXPECT_EQ(prompt.CallCount(), 0);
}

TEST_F(SearchEngineTest, EncryptedNoteIncluded_CancelledPromptFails)
{
    ScriptedPasswordPrompt prompt;
    prompt.Cancel();
    // Declared before the engine, and so destroyed after it, because the engine is handed a
    // pointer to it.
    PasswordManager passwords;
    ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
    env.WriteHostFile("secret.chi", "not a cipher file");
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(true, false, &passwords));
    std::string error;
    ASSERT_TRUE(engine.Prepare(u"", true, error));
    // Although the empty pattern would match whatever the note holds, the password is still asked
    // for, and cancelling gives Failed rather than NotMatched.
    EXPECT_EQ(engine.Search(*Note("secret.chi")), MatchResult::Failed);
    EXPECT_EQ(prompt.CallCount(), 1);
}

TEST_F(SearchEngineTest, EncryptedNoteIncluded_SearchesTheDecryptedText)
{
    std::u16string full = env.DeviceRoot() + u"\\secret.chi";
    CryptManager cipher;
    ASSERT_TRUE(cipher.Init("pw"));
    ASSERT_TRUE(cipher.EncryptAndStore("meet at noon", full));

    ScriptedPasswordPrompt prompt;
    prompt.Answer(u"pw");
    PasswordManager passwords;
    ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(true, false, &passwords));
    std::string error;
    ASSERT_TRUE(engine.Prepare(u"noon", true, error));
    EXPECT_EQ(engine.Search(*Note("secret.chi")), MatchResult::Matched);
    // Preparing again replaces the pattern but leaves the password manager in use, so the second
    // search needs no prompt.
    ASSERT_TRUE(engine.Prepare(u"midnight", true, error));
    EXPECT_EQ(engine.Search(*Note("secret.chi")), MatchResult::NotMatched);
    EXPECT_EQ(prompt.CallCount(), 1); // the password is held for the second search
    passwords.ForgetPassword();
}

TEST_F(SearchEngineTest, EncryptedNoteIncluded_WrongPasswordFails)
{
    CryptManager cipher;
    ASSERT_TRUE(cipher.Init("pw"));
    ASSERT_TRUE(cipher.EncryptAndStore("meet at noon", env.DeviceRoot() + u"\\secret.chi"));

    ScriptedPasswordPrompt prompt;
    prompt.Answer(u"not the password");
    PasswordManager passwords;
    ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(true, false, &passwords));
    std::string error;
    ASSERT_TRUE(engine.Prepare(u"noon", true, error));
    EXPECT_EQ(engine.Search(*Note("secret.chi")), MatchResult::Failed);
    // The code tells a wrong password from a missing file, as both give Failed.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
}

TEST_F(SearchEngineTest, Clone_HasTheSamePatternAndOptions)
{
    // The three options are the opposite of the defaults of Prepared, so a copy that lost one of
    // them would be noticed.
    auto engine = Prepared(u"a.c", false, true, true);
    auto copy = engine->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CodePagePattern(), "a.c");
    EXPECT_FALSE(copy->IsCaseSensitive());
    EXPECT_TRUE(copy->IsIncludeEncrypted());
    EXPECT_TRUE(copy->IsFileNameMode());
    // Text handed in directly is searched even in file name mode. The match on "AbC" also shows
    // that the copy's compiled pattern ignores case, not just its flag.
    ASSERT_TRUE(copy->SearchForward("xxAbC", 0, false));
    EXPECT_EQ(copy->MatchStart(), 2);
    EXPECT_EQ(copy->MatchEnd(), 5);
}

TEST_F(SearchEngineTest, Clone_OfUnpreparedEngineFails)
{
    SearchEngine engine;
    ASSERT_TRUE(engine.Init(false, false, nullptr));
    std::string error;
    // The unterminated class leaves the engine without a compiled pattern. Such an engine still
    // answers searches, but Clone gives null.
    ASSERT_FALSE(engine.Prepare(u"[", true, error));
    EXPECT_EQ(engine.Clone(), nullptr);
}

} // namespace
