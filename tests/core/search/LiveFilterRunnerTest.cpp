// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LiveFilterRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "crypt/PasswordManager.h"
#include "search/LiveFilterQuery.h"
#include "settings/Property.h"
#include "support/NoteStoreEnvironment.h"

namespace {

// Collects what a run delivers; every call is checked against the sink's contract.
class CollectingSink : public LiveFilterSink
{
public:
    // Takes m_mutex because a run delivers from its own threads while the test thread may be
    // waiting on the same fields. searchedSoFar may repeat from one batch to the next but may not
    // fall.
    void OnBatch(std::vector<LiveFilterHit> hits, size_t searchedSoFar) override
    {
        std::lock_guard lock(m_mutex);
        EXPECT_FALSE(finished) << "a batch after the end";
        // The test thread sets this flag without holding m_mutex, so it is atomic.
        EXPECT_FALSE(cancelReturned.load()) << "a batch after Cancel";
        EXPECT_GE(searchedSoFar, lastSearched);
        lastSearched = searchedSoFar;
        ++batches;
        // Each hit becomes "path|headline", with every code unit narrowed to one char. That keeps
        // the text intact because the names and headlines in these tests are ASCII.
        for (LiveFilterHit& hit : hits)
            paths.push_back(std::string(hit.path.begin(), hit.path.end()) + "|"
                + std::string(hit.headline.begin(), hit.headline.end()));
        // The hook runs with m_mutex held, so it must not call back into this sink: locking the
        // mutex a second time on the same thread would not work.
        if (onBatch)
            onBatch();
    }
    void OnFinished(
        LiveFilterOutcome result, size_t searchedCount, size_t unreadableCount, ErrorCode) override
    {
        std::lock_guard lock(m_mutex);
        EXPECT_FALSE(finished) << "finished twice";
        outcome = result;
        searched = searchedCount;
        unreadable = unreadableCount;
        finished = true;
        // The outcome and counts are stored before the lock is released, so a waiter that sees
        // finished also sees them.
        m_done.notify_all();
    }
    void WaitFinished()
    {
        // The predicate covers a run that finished before the wait began. On a timeout ASSERT_TRUE
        // leaves only this method, and the calling test goes on with its own checks.
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_done.wait_for(lock, std::chrono::seconds(20), [this] { return finished; }));
    }

    std::vector<std::string> paths;
    size_t batches = 0;
    size_t lastSearched = 0;
    bool finished = false;
    // Starts as Failed so that a run which reports nothing cannot pass for a complete or cancelled
    // one.
    LiveFilterOutcome outcome = LiveFilterOutcome::Failed;
    size_t searched = 0;
    size_t unreadable = 0;
    std::function<void()> onBatch;
    std::atomic<bool> cancelReturned { false };

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
};

class LiveFilterRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Walk order: folders first, then notes, each group by name ignoring case.
        Write("n1.txt", "n1\r\nmilk");
        Write("N2.txt", "N2\r\nbread");
        Write("A/a1.txt", "a1\r\nmilk and bread");
        // Upper case on purpose: the query "milk" has to find it too.
        Write("A/sub/s1.txt", "s1\r\nMILK");
        Write("b/b2.txt", "b2\r\nmilk");
        store.env.WriteHostFile("b/b0.tdt", "caret");
        // Holds the searched word under an extension that is not taken for a note. If it were, it
        // would show up as an extra hit and raise the searched count above five.
        store.env.WriteHostFile("b/readme.doc", "milk");
    }
    void Write(const std::string& path, std::string_view text)
    {
        store.env.WriteHostFile(path, text);
    }

    // Leaves threads, password and candidates at their defaults; tests that need others set them
    // on the returned request. A field that does not parse is reported here with the parser's
    // message.
    LiveFilterRequest Request(std::u16string_view field)
    {
        auto query = std::make_shared<LiveFilterQuery>();
        std::string error;
        EXPECT_TRUE(query->Parse(field, error)) << error;
        LiveFilterRequest request;
        request.query = query;
        request.root = store.env.DeviceRoot();
        return request;
    }

    // RunLiveFilter returns the outcome itself, so the run is over by the time the paths are read
    // and they need no lock.
    std::vector<std::string> Run(LiveFilterRequest request, CollectingSink& sink)
    {
        EXPECT_EQ(RunLiveFilter(std::move(request), sink), LiveFilterOutcome::Complete);
        return sink.paths;
    }

    NoteStoreEnvironment store;
};

TEST_F(LiveFilterRunnerTest, DeliversMatchesInTreeWalkOrder)
{
    // The order must not depend on which thread finishes first. Eight threads are more than the
    // five notes, so some may find nothing to do.
    for (size_t threads : { 1, 3, 8 }) {
        CollectingSink sink;
        LiveFilterRequest request = Request(u"milk");
        request.threads = threads;
        // A\sub comes before A\a1.txt because folders precede notes at each level. N2.txt holds
        // only "bread", so it is searched but not delivered.
        EXPECT_EQ(Run(std::move(request), sink),
            (std::vector<std::string> {
                "A\\sub\\s1.txt|s1", "A\\a1.txt|a1", "b\\b2.txt|b2", "n1.txt|n1" }))
            << threads << " threads";
        EXPECT_EQ(sink.searched, 5u);
        EXPECT_EQ(sink.unreadable, 0u);
    }
}

TEST_F(LiveFilterRunnerTest, CandidatesAreTheOnlyNotesTested)
{
    CollectingSink sink;
    LiveFilterRequest request = Request(u"milk bread");
    request.useCandidates = true;
    // Both words must occur, so n1.txt with "milk" alone is tested and rejected. A\a1.txt would be
    // the one match in the whole tree as well, so it is the searched count of 2 that shows the
    // other notes were left alone.
    request.candidates = { u"A\\a1.txt", u"n1.txt" };
    EXPECT_EQ(Run(std::move(request), sink), (std::vector<std::string> { "A\\a1.txt|a1" }));
    EXPECT_EQ(sink.searched, 2u);
}

TEST_F(LiveFilterRunnerTest, ManyNotesOverManyBatchesKeepTheirOrder)
{
    std::vector<std::string> expected;
    for (int folder = 0; folder < 4; ++folder)
        for (int note = 0; note < 300; ++note) {
            char name[64];
            // The zero padding makes the order by name equal to the order of the loops, so
            // expected can be filled while the files are written.
            std::snprintf(name, sizeof(name), "many/f%d/note%04d.txt", folder, note);
            // Every third note matches, the others are longer to read.
            store.env.WriteHostFile(
                name, note % 3 == 0 ? std::string("hit\r\nneedle") : std::string(4000, 'x'));
            // Notes 0, 3, 6 up to 297 match, which is 100 in each folder and 400 in all.
            if (note % 3 == 0) {
                std::string path = name;
                for (char& c : path)
                    c = c == '/' ? '\\' : c;
                char headline[16];
                // The headline of a plain note is its file name without the extension: "note0003"
                // for note0003.txt, although its first line is "hit".
                std::snprintf(headline, sizeof(headline), "note%04d", note);
                expected.push_back(path + "|" + headline);
            }
        }
    CollectingSink sink;
    LiveFilterRequest request = Request(u"needle");
    request.threads = 4;
    EXPECT_EQ(Run(std::move(request), sink), expected);
    // 4 folders of 300 notes make 1200, and SetUp adds 5.
    EXPECT_EQ(sink.searched, 1205u);
}

TEST_F(LiveFilterRunnerTest, UnreadableNoteIsCountedAndTheRunGoesOn)
{
    // A damaged cipher file cannot be read even with the password.
    store.env.WriteHostFile("A/damaged.chi", "not a cipher file");
    CollectingSink sink;
    LiveFilterRequest request = Request(u"milk");
    // With a password held, the run tries to read the encrypted file, and the failure is counted.
    // The four plain notes with "milk" are still delivered.
    request.password.Assign("pw");
    std::vector<std::string> paths = Run(std::move(request), sink);
    EXPECT_EQ(paths.size(), 4u);
    EXPECT_EQ(sink.unreadable, 1u);
}

TEST_F(LiveFilterRunnerTest, EncryptedNotesByNameAndByTextOnlyWithThePassword)
{
    store.WriteEncryptedFile("secret.chi", "secret\r\nmilk", "pw");
    // The file name says nothing about the note, so its headline comes from the first line of the
    // decrypted text.
    store.WriteEncryptedFile("1234567890123456.chs", "Hidden diary\r\nmilk", "pw");

    CollectingSink locked;
    // Without a password the name of secret.chi is enough for a match, and its headline is taken
    // from that name.
    std::vector<std::string> byName = Run(Request(u"secret"), locked);
    EXPECT_EQ(byName, (std::vector<std::string> { "secret.chi|secret" }));
    CollectingSink lockedText;
    std::vector<std::string> noText = Run(Request(u"milk"), lockedText);
    EXPECT_EQ(noText.size(), 4u);
    EXPECT_TRUE(store.prompt.Requests().empty()) << "a run never asks for the password";

    CollectingSink open;
    LiveFilterRequest request = Request(u"milk");
    request.password.Assign("pw");
    std::vector<std::string> withText = Run(std::move(request), open);
    // The decrypted notes take their places in the walk order rather than being added at the end:
    // the name starting with a digit sorts before n1.txt, and secret.chi after it.
    EXPECT_EQ(withText,
        (std::vector<std::string> { "A\\sub\\s1.txt|s1", "A\\a1.txt|a1", "b\\b2.txt|b2",
            "1234567890123456.chs|Hidden diary", "n1.txt|n1", "secret.chi|secret" }));

    CollectingSink diary;
    LiveFilterRequest byHeadline = Request(u"diary");
    byHeadline.password.Assign("pw");
    EXPECT_EQ(Run(std::move(byHeadline), diary),
        (std::vector<std::string> { "1234567890123456.chs|Hidden diary" }));
}

TEST_F(LiveFilterRunnerTest, HeldPasswordForSearchNeverAsks)
{
    EXPECT_TRUE(HeldPasswordForSearch(&store.passwords).IsNull());
    EXPECT_TRUE(store.prompt.Requests().empty());
    store.prompt.Answer(u"pw");
    // This call does ask, and uses up the answer queued above. From then on the password is held
    // and can be handed to a search without a prompt.
    ASSERT_NE(store.passwords.GetPassword(nullptr, false), nullptr);
    EXPECT_EQ(HeldPasswordForSearch(&store.passwords).View(), "pw");
    // The held "pw" does not fit a fingerprint registered for "other", so it is no longer handed
    // out.
    store.RegisterFingerprint("other");
    EXPECT_TRUE(HeldPasswordForSearch(&store.passwords).IsNull());
}

TEST_F(LiveFilterRunnerTest, CancelStopsDeliveriesAndEndsTheRun)
{
    // Enough notes that a single thread is still at work when Cancel is called right after Start.
    for (int i = 0; i < 2000; ++i) {
        char name[48];
        std::snprintf(name, sizeof(name), "bulk/n%04d.txt", i);
        store.env.WriteHostFile(name, "bulk\r\nneedle");
    }
    // Cancelled at once: the run ends early, as cancelled, with nothing delivered after.
    {
        auto sink = std::make_shared<CollectingSink>();
        LiveFilterRequest request = Request(u"needle");
        request.threads = 1;
        std::unique_ptr<LiveFilterRun> run = LiveFilterRun::Start(std::move(request), sink);
        ASSERT_TRUE(run);
        run->Cancel();
        // Set only once Cancel has returned; from here on a further OnBatch fails the test.
        sink->cancelReturned = true;
        sink->WaitFinished();
        run->Wait();
        EXPECT_TRUE(run->IsFinished());
        EXPECT_EQ(sink->outcome, LiveFilterOutcome::Cancelled);
        EXPECT_LT(sink->searched, 2000u);
    }
    // Cancelled after the first batch: a batch on its way finishes before Cancel
    // returns, none starts after it (the run may have ended by then).
    auto sink = std::make_shared<CollectingSink>();
    // The hook refers to these three locals. They are declared before run, so run is destroyed
    // first and waits for its threads while they still exist, even when an ASSERT leaves the test
    // early.
    std::mutex gate;
    std::condition_variable firstBatch;
    bool seen = false;
    sink->onBatch = [&] {
        std::lock_guard lock(gate);
        seen = true;
        firstBatch.notify_all();
    };
    LiveFilterRequest request = Request(u"needle");
    request.threads = 2;
    std::unique_ptr<LiveFilterRun> run = LiveFilterRun::Start(std::move(request), sink);
    ASSERT_TRUE(run);
    {
        // The scope releases gate before Cancel is called. Cancel waits for a batch on its way,
        // and that batch may be in the hook waiting for gate, so holding it here could block both
        // sides for good.
        std::unique_lock lock(gate);
        ASSERT_TRUE(firstBatch.wait_for(lock, std::chrono::seconds(20), [&] { return seen; }));
    }
    run->Cancel();
    sink->cancelReturned = true;
    sink->WaitFinished();
    run->Wait();
    EXPECT_TRUE(run->IsFinished());
}

TEST_F(LiveFilterRunnerTest, DestroyingARunningRunWaitsForItsThreads)
{
    auto sink = std::make_shared<CollectingSink>();
    {
        std::unique_ptr<LiveFilterRun> run = LiveFilterRun::Start(Request(u"milk"), sink);
        ASSERT_TRUE(run);
    }
    // Read without a lock: the destructor has waited for the threads, so OnFinished must already
    // have been called.
    EXPECT_TRUE(sink->finished);
}

} // namespace
