// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ParallelNoteScanner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypt/CryptManager.h"
#include "crypt/PasswordManager.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Ports.h"
#include "search/SearchEngine.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "support/OneProcessor.h"
#include "support/TestEnvironment.h"

namespace {

// Gives each test an engine prepared for the pattern "hit" and a list of notes whose index equals
// the number in their name. ScanAll passes them through a scanner, and the tests compare its
// answers with what the engine says for one note at a time.
class ParallelNoteScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Repository and Property are shared by the whole process, so they are reset before and
        // after each test. The root folder is set after the reset, and notes are then found
        // relative to it.
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
        Property::Instance().rootFolder = env.DeviceRoot();
        ASSERT_TRUE(engine.Init(false, false, nullptr));
        std::string error;
        ASSERT_TRUE(engine.Prepare(u"hit", true, error)) << error;
    }
    void TearDown() override
    {
        // A test's prompt handler may refer to locals of the test body, which are gone by now, so
        // it must not stay installed.
        SetPasswordPromptHandler({});
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
    }

    // Notes "n<i>.txt"; every seventh holds the pattern, every 50th is empty.
    void WriteNotes(size_t count)
    {
        // Matches are notes 3, 10, 17 and so on. Note 150 meets both conditions: its text starts
        // out empty and then gets the pattern, so it matches.
        for (size_t i = 0; i < count; ++i) {
            std::string text = i % 50 == 0 ? "" : "note " + std::to_string(i);
            if (i % 7 == 3)
                text += " with a hit";
            env.WriteHostFile("n" + std::to_string(i) + ".txt", text);
            std::unique_ptr<MemoNote> note;
            ASSERT_TRUE(MemoNoteFromPath(u"n" + std::u16string(ToWide(i)) + u".txt", note));
            notes.push_back(std::move(note));
        }
    }

    static std::u16string ToWide(size_t i)
    {
        // Digits are ASCII, so widening each char gives the right UTF-16 text.
        std::string digits = std::to_string(i);
        return std::u16string(digits.begin(), digits.end());
    }

    // Every answer in submission order, through a small window so that the caller must
    // take answers before it may submit more.
    // `folder`: every note is submitted as being in it; `threads` 0 tests in line.
    std::vector<ParallelNoteScanner::Answer> ScanAll(ParallelNoteScanner& scanner, size_t window,
        bool withDetails = false, const FolderReader* folder = nullptr, unsigned threads = 4)
    {
        std::vector<ParallelNoteScanner::Answer> answers;
        EXPECT_TRUE(scanner.Start(engine, withDetails, threads, window));
        for (const auto& note : notes) {
            // A full window takes no further note until Next has removed an answer, so this loop
            // has to come before Submit.
            while (scanner.Full())
                answers.push_back(scanner.Next());
            // The scanner is given plain pointers: the notes stay owned by the fixture, and they
            // and the folder must live until the answers are taken.
            scanner.Submit(note.get(), folder);
            // Takes whatever can be had at this point, so both ways of emptying the window are
            // used: on demand and when it is full.
            while (scanner.Ready())
                answers.push_back(scanner.Next());
        }
        // The last notes are still in the window after the loop, and Next is called until each has
        // given its answer.
        while (scanner.Pending())
            answers.push_back(scanner.Next());
        // After Stop the same scanner may be started again.
        scanner.Stop();
        return answers;
    }

    TestEnvironment env;
    SearchEngine engine;
    std::vector<std::unique_ptr<MemoNote>> notes;
};

TEST_F(ParallelNoteScannerTest, Answers_AreThoseOfTestingOneAfterTheOther_InSubmissionOrder)
{
    // With 400 notes and a window of 16, the window is reused many times over.
    WriteNotes(400);
    // A note whose file is gone fails in its turn with the file system's error.
    ASSERT_EQ(::unlink((env.HostRoot() + "/n123.txt").c_str()), 0);
    ParallelNoteScanner scanner;
    std::vector<ParallelNoteScanner::Answer> answers = ScanAll(scanner, 16);
    ASSERT_EQ(answers.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        // The engine called directly, one note after the other, is the reference for the scanner's
        // answers.
        MatchResult expected = engine.Search(*notes[i]);
        EXPECT_EQ(answers[i].result, expected) << "note " << i;
        if (expected == MatchResult::Failed) {
            EXPECT_EQ(answers[i].error, ERROR_FILE_NOT_FOUND);
        }
    }
    // Fixed expectations besides the comparison, so that the test cannot pass with both sides
    // wrong in the same way. Note 123 does not hold the pattern (123 % 7 is 4), so Failed comes
    // from the missing file.
    EXPECT_EQ(answers[123].result, MatchResult::Failed);
    EXPECT_EQ(answers[3].result, MatchResult::Matched);
    EXPECT_EQ(answers[4].result, MatchResult::NotMatched);
}

TEST_F(ParallelNoteScannerTest, Details_CarrySizeAndSayWhenTheFileIsGone)
{
    WriteNotes(30);
    ASSERT_EQ(::unlink((env.HostRoot() + "/n12.txt").c_str()), 0);
    ParallelNoteScanner scanner;
    std::vector<ParallelNoteScanner::Answer> answers = ScanAll(scanner, 8, true);
    ASSERT_EQ(answers.size(), 30u);
    // With details asked for, a missing file is flagged in its own answer, and its neighbours are
    // not affected.
    EXPECT_TRUE(answers[12].gone);
    EXPECT_FALSE(answers[11].gone);
    // Sizes are in bytes: 7 for "note 11" and 18 for "note 10 with a hit".
    EXPECT_EQ(answers[11].size, std::string("note 11").size());
    EXPECT_EQ(answers[10].size, std::string("note 10 with a hit").size());
    EXPECT_EQ(answers[10].result, MatchResult::Matched);
    EXPECT_NE(FileTimeToU64(answers[11].lastWriteTime), 0u);
}

// Read by name in the folder given with them, by readers and in line alike; a note
// that cannot be read there is read by its path, which reports what it always did.
TEST_F(ParallelNoteScannerTest, NotesInAnOpenFolder_AreReadThere_AndByTheirPathWhenThatFails)
{
    WriteNotes(300);
    ASSERT_EQ(::unlink((env.HostRoot() + "/n123.txt").c_str()), 0);
    ASSERT_EQ(::unlink((env.HostRoot() + "/n12.txt").c_str()), 0);
    // Taken after the files are removed, so the reference sees the same folder as the scanner.
    std::vector<MatchResult> expected;
    for (const auto& note : notes)
        expected.push_back(engine.Search(*note));
    std::shared_ptr<const FolderReader> root = FolderReader::Open(env.DeviceRoot());
    ASSERT_TRUE(root);
    for (unsigned threads : { 4u, 0u }) {
        // No readers on one processor: the consumer reads each note in its turn.
        std::unique_ptr<OneProcessor> pinned;
        // Held until the end of this pass. It is declared before the scanner, so the scanner is
        // destroyed first, while the process is still pinned.
        if (threads == 0)
            pinned = std::make_unique<OneProcessor>();
        ParallelNoteScanner scanner;
        std::vector<ParallelNoteScanner::Answer> answers
            = ScanAll(scanner, 32, true, root.get(), threads);
        ASSERT_EQ(answers.size(), notes.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            // A file gone is not tested: the walk leaves it out.
            EXPECT_EQ(answers[i].gone, i == 12 || i == 123) << "note " << i;
            if (answers[i].gone)
                continue;
            EXPECT_EQ(answers[i].result, expected[i]) << "note " << i << ", " << threads;
            // Sizes and times read through the open folder must equal those found by the full
            // path, so a caller may use either.
            FindData listed;
            ASSERT_TRUE(GetEntryDetails(notes[i]->GetFullPath(), &listed));
            EXPECT_EQ(answers[i].size, listed.size) << "note " << i;
            EXPECT_EQ(FileTimeToU64(answers[i].lastWriteTime), FileTimeToU64(listed.lastWriteTime));
            EXPECT_EQ(FileTimeToU64(answers[i].creationTime), FileTimeToU64(listed.creationTime));
        }
    }

    // The folder given is the one read: here another folder, with the note's name
    // holding other text for one note and missing for the rest.
    env.WriteHostFile("other/n3.txt", "no match here");
    std::shared_ptr<const FolderReader> other = FolderReader::Open(env.DeviceRoot() + u"\\other");
    ASSERT_TRUE(other);
    ParallelNoteScanner scanner;
    std::vector<ParallelNoteScanner::Answer> answers = ScanAll(scanner, 32, false, other.get());
    ASSERT_EQ(answers.size(), notes.size());
    EXPECT_EQ(answers[3].result, MatchResult::NotMatched);
    // Note 10 does not exist in the other folder, so it is read by its path, where it matches.
    EXPECT_EQ(answers[10].result, MatchResult::Matched);
    // Note 123 is missing in both places. No details are asked for here, so it is reported as a
    // failure with the error from its path.
    EXPECT_EQ(answers[123].result, MatchResult::Failed);
    EXPECT_EQ(answers[123].error, ERROR_FILE_NOT_FOUND);
}

TEST_F(ParallelNoteScannerTest, KnownAnswers_ComeBackInTheirTurn)
{
    WriteNotes(5);
    ParallelNoteScanner scanner;
    ASSERT_TRUE(scanner.Start(engine, false, 2, 8));
    scanner.Submit(notes[3].get());
    // An answer the caller already has can be queued between notes. It holds its place in the
    // order, and its result and error come back unchanged although nothing is read for it.
    ParallelNoteScanner::Answer known;
    known.result = MatchResult::Failed;
    known.error = ERROR_FILENAME_EXCED_RANGE;
    scanner.SubmitAnswer(known);
    scanner.Submit(notes[1].get());
    // Note 3 holds the pattern and note 1 does not, so answers in the wrong order would show.
    EXPECT_EQ(scanner.Next().result, MatchResult::Matched);
    ParallelNoteScanner::Answer second = scanner.Next();
    EXPECT_EQ(second.result, MatchResult::Failed);
    EXPECT_EQ(second.error, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(scanner.Next().result, MatchResult::NotMatched);
    EXPECT_EQ(scanner.Pending(), 0u);
}

TEST_F(ParallelNoteScannerTest, EncryptedNotes_AreTestedOnTheConsumerThread)
{
    WriteNotes(20);
    CryptManager cipher;
    ASSERT_TRUE(cipher.Init("pw"));
    std::u16string full = env.DeviceRoot() + u"\\secret.chi";
    ASSERT_TRUE(cipher.EncryptAndStore("a hit inside", full));
    std::unique_ptr<MemoNote> secret;
    ASSERT_TRUE(MemoNoteFromPath(u"secret.chi", secret));
    // From here on the index is one ahead of the number in the name for later notes: secret.chi is
    // 10, n10 is 11 and n11 is 12.
    notes.insert(notes.begin() + 10, std::move(secret));

    PasswordManager passwords;
    ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
    // The fixture's engine was set up without a password manager, so it is initialised again with
    // one, and the pattern has to be prepared anew after that.
    ASSERT_TRUE(engine.Init(true, false, &passwords));
    std::string error;
    ASSERT_TRUE(engine.Prepare(u"hit", true, error));
    std::vector<std::thread::id> promptThreads;
    SetPasswordPromptHandler([&](const PasswordRequest&, SecureWString& out) {
        // Records the asking thread without a lock, which is sound as long as the handler runs on
        // the consumer thread, and that is what the test checks.
        promptThreads.push_back(std::this_thread::get_id());
        out.Assign(u"pw");
        return true;
    });
    ParallelNoteScanner scanner;
    std::vector<ParallelNoteScanner::Answer> answers = ScanAll(scanner, 4);
    passwords.ForgetPassword();
    ASSERT_EQ(answers.size(), 21u);
    EXPECT_EQ(answers[10].result, MatchResult::Matched);
    EXPECT_EQ(answers[11].result, MatchResult::Matched); // n10
    EXPECT_EQ(answers[12].result, MatchResult::NotMatched); // n11
    // One encrypted note leads to one prompt, on the thread that submits notes and takes answers.
    ASSERT_EQ(promptThreads.size(), 1u);
    EXPECT_EQ(promptThreads[0], std::this_thread::get_id());
}

TEST_F(ParallelNoteScannerTest, Cancel_DropsWhatIsPendingAndTheScannerStartsAgain)
{
    WriteNotes(200);
    ParallelNoteScanner scanner;
    // The window of 256 is larger than the 200 notes, so they can all be submitted without taking
    // an answer in between.
    ASSERT_TRUE(scanner.Start(engine, false, 3, 256));
    for (const auto& note : notes)
        scanner.Submit(note.get());
    (void)scanner.Next();
    // One answer has been taken, so 199 are dropped, whether or not a reader has already started
    // on them.
    scanner.Cancel();
    EXPECT_EQ(scanner.Pending(), 0u);
    std::vector<ParallelNoteScanner::Answer> answers = ScanAll(scanner, 32);
    ASSERT_EQ(answers.size(), 200u);
    // 192 % 7 is 3 and 193 % 7 is 4. An answer left over from before Cancel would shift the later
    // ones and show up here.
    EXPECT_EQ(answers[192].result, MatchResult::Matched);
    EXPECT_EQ(answers[193].result, MatchResult::NotMatched);
}

// A note larger than a reader takes whole is cut at line feeds into pieces; whatever
// lies at a cut, the answer is the one the whole text gives. The text is lines of 64
// bytes, so a line feed falls just before every nominal cut unless a row moves it.
TEST_F(ParallelNoteScannerTest, LargeNotes_CutIntoPieces_AnswerAsTheirWholeText)
{
    const size_t piece = size_t(ParallelNoteScanner::kPieceBytes);
    // A little more than three pieces, so there are nominal cuts at one, two and three times the
    // piece size.
    const size_t size = 3 * piece + 1000;
    ASSERT_GT(size, ParallelNoteScanner::kSplitAbove);
    auto lines = [&] {
        std::string text(size, 'f');
        for (size_t i = 63; i < size; i += 64)
            text[i] = '\n';
        // Holds for whatever size the piece constant leads to.
        text.back() = 'f'; // no line feed at the very end
        return text;
    };
    auto put = [](std::string& text, size_t at, std::string_view what) {
        // Overwrites as many bytes as it writes, so the size of the text and the places of the
        // cuts stay the same.
        text.replace(at, what.size(), what);
    };
    struct Row
    {
        const char* name;
        std::u16string pattern;
        std::function<void(std::string&)> edit;
        bool matches;
    };
    // Each row edits a fresh copy of the filler text; matches is the answer for the text as a
    // whole. In the first row "needle" begins 3 bytes before the cut and overwrites the line feed
    // there, so the cut cannot fall at its nominal place.
    const std::vector<Row> rows = {
        { "a word over the first cut, its line running on", u"needle",
            [&](std::string& t) { put(t, piece - 3, "needle"); }, true },
        { "a word just after a cut", u"needle",
            [&](std::string& t) { put(t, piece + 10, "needle"); }, true },
        { "a line from before a cut to after it", u"^xx[f]*yy$",
            [&](std::string& t) {
                // Joins two lines into one of 127 bytes, from piece - 64 to piece + 62, with "xx"
                // at its start and "yy" at its end. Cutting it at the nominal place would leave
                // neither part with both.
                put(t, piece - 64, "xx");
                t[piece - 1] = 'f';
                put(t, piece + 61, "yy");
            },
            true },
        { "an empty line right at a cut", u"^$", [&](std::string& t) { t[piece] = '\n'; }, true },
        { "no empty line anywhere", u"^$", [](std::string&) {}, false },
        // Only after a line feed at the end of a text, never before one: a piece given
        // with its last line feed would match.
        { "a line end between two non-word characters", u"\\B$", [](std::string&) {}, false },
        { "a word at a line start after the cut", u"\\bneedle",
            [&](std::string& t) { put(t, piece, "needle"); }, true },
        { "the same word inside a line over the cut", u"\\bneedle",
            [&](std::string& t) {
                // With the line feed gone, an 'f' stands before the word and there is no word
                // boundary. A piece starting exactly here would see one and match wrongly.
                t[piece - 1] = 'f';
                put(t, piece, "needle");
            },
            false },
        { "a word after the NUL the text ends at", u"needle",
            [&](std::string& t) {
                // The text ends at the NUL, so the hit lies beyond its end, and a piece that finds
                // it must not decide the answer.
                t[piece + 5] = '\0';
                put(t, 2 * piece + 5, "needle");
            },
            false },
        { "a word before a NUL in a later piece", u"needle",
            [&](std::string& t) {
                // The reverse case: the NUL ends the text in the second piece, but the hit in the
                // first lies before it and still counts.
                put(t, 100, "needle");
                t[piece + 100] = '\0';
            },
            true },
        { "a NUL right at a cut, after a line feed", u"^$",
            [&](std::string& t) { t[piece] = '\0'; }, false },
        { "the end of the last line, without a line feed", u"needle$",
            [&](std::string& t) { put(t, size - 6, "needle"); }, true },
        { "one line over every cut", u"fneedle",
            [&](std::string& t) {
                // No line feed is left at all, so there is no line end to cut at, and the word
                // deep in the text must still be found.
                t.assign(size, 'f');
                put(t, 2 * piece + 5, "needle");
            },
            true },
        { "one line over every cut, anchored at its start", u"^needle",
            [&](std::string& t) {
                // The only line starts at byte 0, so "^" must not hold anywhere further on,
                // wherever reading is divided.
                t.assign(size, 'f');
                put(t, 2 * piece + 5, "needle");
            },
            false },
        { "a match over a line feed at a cut (never split)", u"f\nneedle",
            [&](std::string& t) { put(t, piece, "needle"); }, true },
        { "the start of the text at a line start after a cut (never split)", u"\\Aneedle",
            [&](std::string& t) { put(t, piece, "needle"); }, false },
        { "not at the start of the text (never split)", u"(?<!\\A)^needle",
            [&](std::string& t) { put(t, piece, "needle"); }, true },
        // Ill-formed text: a first byte whose character takes the line feed at the cut,
        // which the engine steps over as one character.
        { "a character that takes the line feed at a cut", u"a.c",
            [&](std::string& t) {
                // 'a' lies at piece - 3, the first byte 0xC3 at piece - 2, the line feed at piece
                // - 1 and 'c' at the cut. The match needs all four bytes together.
                put(t, piece - 3, "a\xC3");
                t[piece] = 'c';
            },
            true },
    };
    // 12 bytes, the size expected of the first answer below.
    env.WriteHostFile("small.txt", "fff\nneedle\nf");
    std::unique_ptr<MemoNote> small;
    ASSERT_TRUE(MemoNoteFromPath(u"small.txt", small));
    std::shared_ptr<const FolderReader> root = FolderReader::Open(env.DeviceRoot());
    ASSERT_TRUE(root);
    for (const Row& row : rows) {
        std::string text = lines();
        row.edit(text);
        env.WriteHostFile("large.txt", text);
        std::unique_ptr<MemoNote> note;
        ASSERT_TRUE(MemoNoteFromPath(u"large.txt", note));
        // Each row has its own pattern, so it gets its own engine instead of the fixture's.
        SearchEngine rowEngine;
        ASSERT_TRUE(rowEngine.Init(false, false, nullptr));
        std::string error;
        ASSERT_TRUE(rowEngine.Prepare(row.pattern, true, error)) << row.name << ": " << error;
        // The whole text, read the usual way.
        EXPECT_EQ(
            rowEngine.Search(*note), row.matches ? MatchResult::Matched : MatchResult::NotMatched)
            << row.name;
        // The same answers are expected from four readers and from the consumer reading in line.
        for (unsigned threads : { 4u, 0u }) {
            std::unique_ptr<OneProcessor> pinned;
            if (threads == 0)
                pinned = std::make_unique<OneProcessor>();
            ParallelNoteScanner scanner;
            // The window of 8 has room for the three notes, so Full need not be asked before
            // submitting.
            ASSERT_TRUE(scanner.Start(rowEngine, true, threads, 8));
            // Twice, after a small note: each answer in its turn.
            scanner.Submit(small.get(), root.get());
            scanner.Submit(note.get(), root.get());
            // The same note is queued a second time while the first is still pending, so the
            // pieces of the two must not be mixed up.
            scanner.Submit(note.get(), root.get());
            std::vector<ParallelNoteScanner::Answer> answers;
            while (scanner.Pending())
                answers.push_back(scanner.Next());
            scanner.Stop();
            ASSERT_EQ(answers.size(), 3u);
            EXPECT_EQ(answers[0].size, 12u);
            // Whether the small note matches depends on the row's pattern, so the engine is asked
            // instead of using a fixed value.
            EXPECT_EQ(answers[0].result, rowEngine.Search(*small)) << row.name;
            for (size_t i = 1; i < 3; ++i) {
                EXPECT_EQ(
                    answers[i].result, row.matches ? MatchResult::Matched : MatchResult::NotMatched)
                    << row.name << ", threads " << threads;
                // The size is that of the whole file, not of the piece in which the answer was
                // found.
                EXPECT_EQ(answers[i].size, text.size()) << row.name;
            }
        }
    }
}

} // namespace
