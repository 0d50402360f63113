// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tests notes against one prepared SearchEngine on a pool of reader threads that run
// ahead of a single consumer, which takes the answers strictly in the order the notes
// were submitted. Walks stay sequential and ordered (the tree's order, the file
// system's order), only the reading and matching of the notes ahead of them is spread
// over the cores, so every caller sees exactly the answers, in exactly the order, that
// testing the notes one after the other would give.
//
//   ParallelNoteScanner scanner;
//   if (!scanner.Start(engine)) ...                   // clones the engine per reader
//   for each note in walk order:
//       while (scanner.Full()) handle(scanner.Next());
//       scanner.Submit(note);                         // the note stays the caller's
//       while (scanner.Ready()) handle(scanner.Next());   // optional: stream answers
//   while (scanner.Pending()) handle(scanner.Next());
//   scanner.Stop();   // or Cancel(): readers stop taking notes; pending answers dropped
//
// Encrypted notes (which may ask for a password, and whose password manager is not
// shared across threads) are tested on the consumer thread inside Next(), with the
// caller's engine, in their turn. The consumer, Submit and Next are one thread; a
// submitted note must stay alive and unchanged until its answer has been taken (or the
// scanner stopped). The find filter (VFRegexFilter) and the tree search use it.
//
// A plain note submitted with the folder the walk holds open for it (FolderReader)
// is read by its name in that folder, into a buffer each reader keeps; when that read
// fails it is read the usual way, which reports the failure as before. A large one,
// for a pattern none of whose matches can reach past its line, is cut at line feeds
// into pieces that any free reader (or the waiting consumer) takes: one large note
// neither holds a reader for long nor needs a buffer of its size, and its answer is
// the one the whole text gives.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/SecureString.h"
#include "platform/Time.h"
#include "search/SearchEngine.h"

class FolderReader;
class MemoNote;

class ParallelNoteScanner
{
public:
    struct Answer
    {
        MatchResult result = MatchResult::NotMatched;
        ErrorCode error = ERROR_SUCCESS; // the last error of a Failed answer
        // Failed because the pattern failed (not because the note could not be read).
        bool patternFailed = false;
        // With details: what a full folder listing reports of the note's file, fetched
        // just before it is read; `gone` when the file is no longer there (or is a
        // dangling link): the note is then not tested and a walk leaves it out.
        bool gone = false;
        FILETIME lastWriteTime {};
        FILETIME creationTime {};
        uint64_t size = 0;
    };

    // A plain note read in its folder is split when it is larger than kSplitAbove, into
    // pieces of about kPieceBytes.
    static constexpr uint64_t kSplitAbove = uint64_t(512) << 10;
    static constexpr uint64_t kPieceBytes = uint64_t(256) << 10;

    ParallelNoteScanner() = default;
    ~ParallelNoteScanner();
    ParallelNoteScanner(const ParallelNoteScanner&) = delete;
    ParallelNoteScanner& operator=(const ParallelNoteScanner&) = delete;

    // Starts `threads` readers (0: one per usable processor; none on a single one, and
    // then Next tests each note itself) with their own clones of `engine`, which is
    // borrowed and must outlive the scanner. `withDetails`: each answer also carries the
    // note file's listing details (see Answer). At most `window` notes are in flight
    // (rounded up to a power of two; 64 at most without readers). False (last error set)
    // when the engine cannot be cloned or memory runs out. Fewer threads than asked is
    // not a failure.
    [[nodiscard]] bool Start(
        SearchEngine& engine, bool withDetails = false, unsigned threads = 0, size_t window = 8192);

    // Queues a note for testing; Full() must be false. `folder`, when given, is the
    // open folder holding the note's file; like the note it must stay alive until the
    // answer has been taken.
    void Submit(const MemoNote* note, const FolderReader* folder = nullptr);
    // Queues a known answer, given back in its turn (for a note that could not even be
    // made); Full() must be false.
    void SubmitAnswer(Answer answer);
    [[nodiscard]] bool Full() const { return m_submitted - m_consumed >= m_slots.size(); }
    [[nodiscard]] size_t Pending() const { return size_t(m_submitted - m_consumed); }
    // Whether the next answer in order is there without waiting. Notes reach the
    // readers a few at a time, so it may stay false until more are submitted or Next
    // is called (never wait on it).
    [[nodiscard]] bool Ready() const;
    // Waits for the next answer in order (Pending() must be non-zero).
    [[nodiscard]] Answer Next();

    // Readers stop taking notes; answers not yet taken are dropped. Joins the readers.
    void Cancel();
    // The same, for the end of a run whose answers have all been taken. Harmless
    // without readers; Start may follow.
    void Stop();

private:
    // One cache line each: neighbouring slots are written by different threads.
    struct alignas(64) Slot
    {
        const MemoNote* note = nullptr;
        const FolderReader* folder = nullptr;
        Answer answer;
        std::atomic<uint32_t> done { 0 };
        bool onConsumer = false;
    };
    static_assert(sizeof(Slot) == 64, "one cache line per slot");

    struct LargeNote;
    enum class Tested { Answered, Split, ReadFailed };

    void Publish(const MemoNote* note, const FolderReader* folder, Answer answer);
    // Details (when asked for) and the test, on whichever thread runs it; `text` is
    // that thread's buffer for the notes it reads itself. False when the note was
    // split: the reader that finishes its last piece answers it.
    [[nodiscard]] bool Test(SearchEngine& engine, Slot& slot, Answer& answer, SecureAString& text);
    // Reads the note by name in its folder and tests it, or splits it.
    [[nodiscard]] Tested TestInFolder(
        SearchEngine& engine, Slot& slot, Answer& answer, SecureAString& text);
    // Marks a slot answered and wakes a consumer waiting for it.
    void Answered(Slot& slot);
    // Takes one waiting piece of a split note and tests it; false when none waits.
    [[nodiscard]] bool TakePiece(SearchEngine& engine, SecureAString& text);
    void TestPiece(SearchEngine& engine, LargeNote& note, uint32_t piece, SecureAString& text);
    // The whole note's answer from its pieces, by the reader that tested the last one.
    void AnswerLargeNote(SearchEngine& engine, LargeNote& note);
    void Reader(std::unique_ptr<SearchEngine> engine);
    [[nodiscard]] bool WaitForWork();
    // Makes the notes submitted so far visible to the readers.
    void HandOver();
    // Takes the next untaken notes handed over, at most `most`, and tests them; false
    // when none was waiting.
    [[nodiscard]] bool Take(SearchEngine& engine, SecureAString& text, uint64_t most);
    void WakeReaders(bool all);
    void WaitUntilDone(Slot& slot);
    void ClearLargeNotes(); // split notes whose answers will not be taken
    void Shutdown();

    SearchEngine* m_engine = nullptr;
    SecureAString m_consumerText; // the consumer's buffer when it tests notes itself
    bool m_withDetails = false;
    // No match of the pattern reaches past its line, nor looks before where the text
    // starts: large notes may be cut at line feeds.
    bool m_splitAtLines = false;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    // Written by the consumer only; readers read m_published.
    uint64_t m_submitted = 0;
    uint64_t m_handedOver = 0; // what m_published was last set to
    uint64_t m_consumed = 0;
    // Apart, as the consumer writes the first and the readers the second.
    alignas(64) std::atomic<uint64_t> m_published { 0 };
    alignas(64) std::atomic<uint64_t> m_nextToTake { 0 };
    alignas(64) std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_readers;
    // Sleeping readers wait on m_work; a consumer waiting for an answer on m_answered.
    // The counters are checked before taking the locks, so that no wake-up costs a
    // system call when nobody sleeps.
    std::mutex m_workMutex;
    std::condition_variable m_work;
    std::atomic<unsigned> m_sleepers { 0 };
    std::mutex m_answeredMutex;
    std::condition_variable m_answered;
    std::atomic<bool> m_consumerWaiting { false };
    // Split notes with pieces no reader has taken yet, oldest first.
    std::mutex m_largeMutex;
    std::vector<std::shared_ptr<LargeNote>> m_largeNotes;
    alignas(64) std::atomic<size_t> m_largeWaiting { 0 }; // m_largeNotes.size(), read unlocked
};
