// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/TreeSearchWalk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "crypt/CryptManager.h"
#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "search/SearchEngine.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"

namespace {

// Exercises the walk that goes through a folder tree for the next note an engine matches. A
// TreeSearchContext carries the engine, direction and start path in, and the stop path, counters
// and error code out. RunTreeSearch does the walk within the call, while StartTreeSearch hands it
// to a worker that WaitForTreeSearch joins. The fixture builds a small tree for each test, which
// some tests extend, and kForward holds the order in which its matching notes are expected.
std::u16string Device(const std::string& relative)
{
    std::u16string path;
    for (char c : relative)
        path.push_back(c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c)));
    return path;
}

class TreeSearchWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
        Property::Instance().rootFolder = env.DeviceRoot();
        // Every note holds "note"; sorted order forward: folders first, each group by
        // name without case.
        for (const char* name :
            { "n1.txt", "N2.txt", "A/a1.txt", "A/sub/s1.txt", "B/b1.chi", "B/b2.txt" })
            env.WriteHostFile(name, "note");
        // Neither file may turn up as a result: z.tdt lacks the word, and A/other.doc holds it but
        // is no note to the walk.
        env.WriteHostFile("z.tdt", "caret");
        env.WriteHostFile("A/other.doc", "note");
        // Gives the walk a folder that it has to pass through without finding an entry.
        env.MakeHostDir("Empty");
        Prepare(u"note");
    }
    void TearDown() override
    {
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
    }

    // May be called again in a test to change the pattern; Init and Prepare then run once more on
    // the same engine.
    void Prepare(std::u16string_view pattern)
    {
        ASSERT_TRUE(engine.Init(false, false, nullptr));
        std::string error;
        ASSERT_TRUE(engine.Prepare(pattern, true, error)) << error;
    }

    // An engine that reads encrypted notes through `passwords`, for a pattern no note
    // holds.
    static void PrepareWithEncrypted(PasswordManager& passwords, SearchEngine& withEncrypted)
    {
        ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
        ASSERT_TRUE(withEncrypted.Init(true, false, &passwords));
        std::string error;
        ASSERT_TRUE(withEncrypted.Prepare(u"nothing-matches-this", true, error)) << error;
    }

    // Full path of an item below the root ("" is the root; "A/" a folder).
    std::u16string Full(const std::string& relative) const
    {
        std::u16string path = env.DeviceRoot();
        path.push_back(u'\\');
        path += Device(relative);
        return path;
    }

    // Puts in the fixture's engine, so a test that needs another one must set it after this call.
    // The start is relative to the root with forward slashes; an empty one gives the root with a
    // closing backslash.
    void Fill(TreeSearchContext& context, const std::string& start, bool forward, bool skipFirst)
    {
        context.engine = &engine;
        context.forward = forward;
        context.skipFirst = skipFirst;
        context.startPath = Full(start);
        // Counted without the backslash that Full puts after the root.
        context.rootLength = env.DeviceRoot().size();
    }

    // Find, then Find Next from each found note, as the tree does.
    std::vector<std::string> Sequence(const std::string& start, bool forward)
    {
        std::vector<std::string> found;
        TreeSearchContext first;
        Fill(first, start, forward, false);
        TreeSearchResult result = RunTreeSearch(first);
        std::u16string at(first.StopRelativePath());
        // The limit ends a walk that keeps finding notes. The result is then still Found and the
        // check after the loop fails. It must stay above the longest expected list, which is 17
        // notes: the five of kForward and twelve more in the test with many folders.
        while (result == TreeSearchResult::Found && found.size() < 20) {
            found.push_back(Utf8(at));
            TreeSearchContext next;
            // The note found last is the new start and has to be skipped, or it would be found
            // again without end.
            Fill(next, "", forward, true);
            // Replaces the start set by Fill, because this path already has backslashes and is
            // UTF-16.
            next.startPath = Full("") + at;
            result = RunTreeSearch(next);
            // Makes a copy that outlasts the context, which ends with this pass of the loop.
            at = std::u16string(next.StopRelativePath());
        }
        EXPECT_EQ(result, TreeSearchResult::NotFound);
        return found;
    }

    TestEnvironment env;
    SearchEngine engine;
};

// B\b1.chi is absent because the fixture's engine does not include encrypted notes. In n1 before
// N2 the order without case shows: by character code the capital would come first.
const std::vector<std::string> kForward
    = { "A\\sub\\s1.txt", "A\\a1.txt", "B\\b2.txt", "n1.txt", "N2.txt" };

TEST_F(TreeSearchWalkTest, Forward_VisitsFoldersFirstThenNotesByNameWithoutCase)
{
    EXPECT_EQ(Sequence("", true), kForward);
}

TEST_F(TreeSearchWalkTest, Backward_IsTheExactReverse)
{
    std::vector<std::string> reverse(kForward.rbegin(), kForward.rend());
    EXPECT_EQ(Sequence("", false), reverse);
}

// Enough folders for their listings to be made ahead of the walk, in either direction.
TEST_F(TreeSearchWalkTest, ManyFolders_KeepTheTreeOrderBothWays)
{
    // After A and B, before the notes of the root.
    std::vector<std::string> expected(kForward.begin(), kForward.begin() + 3);
    // The capitals in F1 and G1 would sort to the front by character code, so these names test the
    // order without case at two levels. The folder "wide" comes after A, B and Empty.
    for (const char* top : { "f0", "F1", "f2", "f3" })
        for (const char* sub : { "g0", "G1", "g2" }) {
            std::string note = std::string("wide/") + top + "/" + sub + "/x.txt";
            env.WriteHostFile(note, "note");
            // A folder comes before the notes beside it, so going forward the walk has to enter
            // this empty one and come back before it reaches x.txt.
            env.MakeHostDir(std::string("wide/") + top + "/" + sub + "/empty");
            expected.push_back(Utf8(Device(note)));
        }
    expected.insert(expected.end(), kForward.begin() + 3, kForward.end());
    EXPECT_EQ(Sequence("", true), expected);
    EXPECT_EQ(Sequence("", false), std::vector<std::string>(expected.rbegin(), expected.rend()));
}

TEST_F(TreeSearchWalkTest, LinkedFoldersAreNotWalkedSoALoopEnds)
{
    // A link back to the root inside A, and one to an outside folder holding a match.
    env.WriteHostFile("../outside/o.txt", "note");
    ASSERT_EQ(symlink(env.HostRoot().c_str(), (env.HostRoot() + "/A/loop").c_str()), 0);
    ASSERT_EQ(
        symlink((env.HostDir() + "/outside").c_str(), (env.HostRoot() + "/B/out").c_str()), 0);
    // An unchanged list rules out both links: A\loop would bring the same notes again, and B\out
    // would add o.txt ahead of b2.txt.
    EXPECT_EQ(Sequence("", true), kForward);
}

TEST_F(TreeSearchWalkTest, SelectedNoteIsTestedFirstUnlessSkipped)
{
    TreeSearchContext context;
    Fill(context, "B/b2.txt", true, false);
    ASSERT_EQ(RunTreeSearch(context), TreeSearchResult::Found);
    EXPECT_EQ(Utf8(context.StopRelativePath()), "B\\b2.txt");

    TreeSearchContext skipped;
    Fill(skipped, "B/b2.txt", true, true);
    ASSERT_EQ(RunTreeSearch(skipped), TreeSearchResult::Found);
    // b2.txt is the last entry of B, so the walk climbs back to the root and, as Empty gives
    // nothing, goes on with its notes.
    EXPECT_EQ(Utf8(skipped.StopRelativePath()), "n1.txt");
}

TEST_F(TreeSearchWalkTest, StartAtFolder_BeginsInsideIt)
{
    struct Row
    {
        const char* start;
        bool forward;
        bool skipFirst;
        const char* expected;
    };
    // Going backward the walk enters a folder at its end, so "A/" gives a1.txt first. With
    // skipFirst the first result is passed over in either direction. "A" without the slash means
    // the same folder, and from Empty the walk moves on to the notes of the root.
    const Row rows[] = {
        { "A/", true, false, "A\\sub\\s1.txt" },
        { "A/", true, true, "A\\a1.txt" },
        { "A/", false, false, "A\\a1.txt" },
        { "A/", false, true, "A\\sub\\s1.txt" },
        { "A", true, false, "A\\sub\\s1.txt" },
        { "Empty/", true, false, "n1.txt" },
    };
    for (const Row& row : rows) {
        TreeSearchContext context;
        Fill(context, row.start, row.forward, row.skipFirst);
        EXPECT_EQ(RunTreeSearch(context), TreeSearchResult::Found) << row.start;
        EXPECT_EQ(Utf8(context.StopRelativePath()), row.expected) << row.start;
    }
}

TEST_F(TreeSearchWalkTest, EndOfTree_IsNotFoundWithoutWrapping)
{
    TreeSearchContext forward;
    // N2.txt is the last note in order; a walk that wrapped round would find A\sub\s1.txt instead.
    Fill(forward, "N2.txt", true, true);
    EXPECT_EQ(RunTreeSearch(forward), TreeSearchResult::NotFound);

    TreeSearchContext backward;
    // The first note in order, so going backward nothing is left before it.
    Fill(backward, "A/sub/s1.txt", false, true);
    EXPECT_EQ(RunTreeSearch(backward), TreeSearchResult::NotFound);
}

TEST_F(TreeSearchWalkTest, EncryptedNotesNotIncluded_ArePassedOverWithoutPrompt)
{
    ScriptedPasswordPrompt prompt;
    TreeSearchContext context;
    // Starts on the encrypted note itself and does not skip it, so it is the engine's setting that
    // passes it over.
    Fill(context, "B/b1.chi", true, false);
    ASSERT_EQ(RunTreeSearch(context), TreeSearchResult::Found);
    EXPECT_EQ(Utf8(context.StopRelativePath()), "B\\b2.txt");
    EXPECT_EQ(prompt.CallCount(), 0);
}

TEST_F(TreeSearchWalkTest, MissingStartSegment_Fails)
{
    struct Row
    {
        const char* start;
        ErrorCode error;
    };
    // A missing folder and a missing last part give different codes. In "n1.txt/x.txt" a note
    // stands where a folder is needed, which counts as a path not found. Case matters for these
    // names although the walk sorts without it.
    const Row rows[] = {
        { "Gone/b1.txt", ERROR_PATH_NOT_FOUND },
        { "B/gone.txt", ERROR_FILE_NOT_FOUND },
        { "b/b2.txt", ERROR_PATH_NOT_FOUND }, // names are compared with case
        { "n1.txt/x.txt", ERROR_PATH_NOT_FOUND },
    };
    for (const Row& row : rows) {
        TreeSearchContext context;
        Fill(context, row.start, true, false);
        EXPECT_EQ(RunTreeSearch(context), TreeSearchResult::Failed) << row.start;
        EXPECT_EQ(context.errorCode, row.error) << row.start;
    }
}

TEST_F(TreeSearchWalkTest, StartOutsideTheRoot_Fails)
{
    TreeSearchContext context;
    Fill(context, "", true, false);
    // The path begins with all the characters of the root but names a folder beside it, so
    // comparing the first rootLength characters is not enough to tell that a start lies inside.
    context.startPath = env.DeviceRoot() + u"x\\n1.txt";
    EXPECT_EQ(RunTreeSearch(context), TreeSearchResult::Failed);
    EXPECT_EQ(context.errorCode, ERROR_PATH_NOT_FOUND);
}

TEST_F(TreeSearchWalkTest, CancelledPasswordPrompt_FailsAtThatNote)
{
    ScriptedPasswordPrompt prompt;
    prompt.Cancel();
    PasswordManager passwords;
    SearchEngine withEncrypted;
    // A failed ASSERT leaves only the helper it stands in; the wrapper makes the test stop too.
    ASSERT_NO_FATAL_FAILURE(PrepareWithEncrypted(passwords, withEncrypted));

    TreeSearchContext context;
    Fill(context, "B/", true, false);
    context.engine = &withEncrypted;
    EXPECT_EQ(RunTreeSearch(context), TreeSearchResult::Failed);
    // The walk ends at the note whose prompt was cancelled, although b2.txt comes after it.
    EXPECT_EQ(Utf8(context.StopRelativePath()), "B\\b1.chi");
    EXPECT_EQ(prompt.CallCount(), 1);
}

// A note that cannot be read even with the password (a damaged cipher file) fails for
// itself only: it is counted and the search goes on to the notes after it.
TEST_F(TreeSearchWalkTest, DamagedEncryptedNote_IsPassedOverAndTheSearchGoesOn)
{
    ScriptedPasswordPrompt prompt;
    // One answer serves both walks below: once given, the password is held by the manager that
    // they share through the engine.
    prompt.Answer(u"pw");
    PasswordManager passwords;
    ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
    SearchEngine withEncrypted;
    ASSERT_TRUE(withEncrypted.Init(true, false, &passwords));
    std::string error;
    ASSERT_TRUE(withEncrypted.Prepare(u"note", true, error)) << error;

    TreeSearchContext context;
    Fill(context, "B/", true, false); // B/b1.chi holds no cipher text
    context.engine = &withEncrypted;
    EXPECT_EQ(RunTreeSearch(context), TreeSearchResult::Found);
    EXPECT_EQ(Utf8(context.StopRelativePath()), "B\\b2.txt");
    EXPECT_EQ(context.notesUnreadable.load(), 1u);
    EXPECT_EQ(prompt.CallCount(), 1);

    // Through to the end: nothing found is not a failure, and the password is kept.
    ASSERT_TRUE(withEncrypted.Prepare(u"nothing-matches-this", true, error)) << error;
    // A new context starts its counters at zero, so the damaged note is counted as 1 again and not
    // as 2.
    TreeSearchContext whole;
    Fill(whole, "", true, false);
    whole.engine = &withEncrypted;
    EXPECT_EQ(RunTreeSearch(whole), TreeSearchResult::NotFound);
    EXPECT_EQ(whole.notesUnreadable.load(), 1u);
    EXPECT_EQ(prompt.CallCount(), 1);
}

TEST_F(TreeSearchWalkTest, Worker_FindsAndCountsNotesAndReportsTheEnd)
{
    // With no match to stop it the walk goes through the whole tree, which makes the count of
    // notes below exact.
    Prepare(u"nothing-matches-this");
    TreeSearchContext context;
    Fill(context, "", true, false);
    // Atomic because the callback may run on the worker. It is held by reference, so the worker
    // must be joined before this variable goes away.
    std::atomic<bool> finished { false };
    context.onFinished = [&finished] { finished = true; };
    ASSERT_TRUE(StartTreeSearch(context));
    WaitForTreeSearch(context);
    EXPECT_FALSE(context.worker.joinable());
    EXPECT_TRUE(finished);
    EXPECT_EQ(context.result, TreeSearchResult::NotFound);
    // These are n1, N2, a1, s1, b1 and b2; z.tdt and other.doc are not counted.
    EXPECT_EQ(context.notesSearched.load(), 6u); // the encrypted note counts, unread
}

TEST_F(TreeSearchWalkTest, CancelBeforeFirstEntry_IsCancelled)
{
    TreeSearchContext context;
    Fill(context, "", true, false);
    // Set before the walk starts and still honoured, so RunTreeSearch does not clear the flag on
    // entry.
    context.cancel = true;
    EXPECT_EQ(RunTreeSearch(context), TreeSearchResult::Cancelled);
    EXPECT_EQ(context.notesSearched.load(), 0u);
}

TEST_F(TreeSearchWalkTest, CancelMidWalk_StopsAfterTheNoteBeingSearched)
{
    // The person presses Cancel while the worker waits for the password of B\b1.chi:
    // that note is still searched, the walk then stops before the next entry.
    env.WriteHostFile("B/b1.chi", "");
    CryptManager cipher;
    ASSERT_TRUE(cipher.Init("pw"));
    // Replaces the note with a real cipher file under the password that the handler gives, so that
    // it can be decrypted and searched to the end.
    ASSERT_TRUE(cipher.EncryptAndStore("secret", Full("B/b1.chi")));

    PasswordManager passwords;
    SearchEngine withEncrypted;
    ASSERT_NO_FATAL_FAILURE(PrepareWithEncrypted(passwords, withEncrypted));

    TreeSearchContext context;
    Fill(context, "", true, false);
    context.engine = &withEncrypted;
    std::thread::id promptThread;
    // Called from within the walk, so it runs on the worker and reaches this test's variables by
    // reference. They are read again only after WaitForTreeSearch has joined that thread.
    SetPasswordPromptHandler([&](const PasswordRequest&, SecureWString& out) {
        promptThread = std::this_thread::get_id();
        // Only asks the walk to stop. The handler then still supplies the password, so the note is
        // decrypted and counted before the request takes effect.
        CancelTreeSearch(context);
        out.Assign(u"pw");
        return true;
    });
    ASSERT_TRUE(StartTreeSearch(context));
    WaitForTreeSearch(context);
    passwords.ForgetPassword();

    EXPECT_EQ(context.result, TreeSearchResult::Cancelled);
    EXPECT_EQ(Utf8(context.StopRelativePath()), "B\\b1.chi");
    // s1, a1 and the encrypted note; b2 and the root's notes were never reached.
    EXPECT_EQ(context.notesSearched.load(), 3u);
    // The password was asked for on the worker and not on the thread that started the search, so a
    // prompt handler has to cope with being called there.
    EXPECT_NE(promptThread, std::this_thread::get_id());
}

} // namespace
