// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ParallelNoteScanner.h"

#include <climits>
#include <cstring>
#include <new>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Process.h"
#include "search/PatternLiterals.h"
#include "store/MemoNote.h"

namespace {

// Beyond about eight readers the walk feeding them is the limit, and more only add
// cache traffic (measured on 15 cores, with the folders listed ahead of the walk: 8
// beat 6 and 10).
constexpr unsigned kMaxReaders = 8;
// Notes are handed to the readers this many at a time (fewer only when the consumer is
// about to wait, or at the end): handing them over one by one costs the walk more, in
// cache traffic, than the readers save it.
constexpr uint64_t kBatch = 16;
// A reader takes a few of them, so that the next answers in order come from several.
constexpr uint64_t kReaderTake = 4;
constexpr size_t kInLineWindow = 64;
// A slot's state (Slot::done): waiting for a reader, taken by one, answered.
constexpr uint32_t kNeedsReader = 0;
constexpr uint32_t kClaimed = 2;
constexpr uint32_t kAnswered = 1;
// Rounds of busy waiting before sleeping: a note takes a few microseconds.
constexpr int kSpins = 500;

// A piece (kPieceBytes, each ending at a line feed) is a few tenths of a millisecond of
// work. A piece reads on in steps of this much until its last line ends.
constexpr size_t kLineStep = size_t(16) << 10;

// A reader's buffer is made once, large enough for any note that is not split and for
// a piece with the end of its last line, and keeps its size from note to note: buffers
// that grow and shrink with the notes leave every reader's heap at its largest. After
// a note larger than kKeptTextBytes (one read whole) it is made again.
constexpr size_t kTextBytes = size_t(ParallelNoteScanner::kSplitAbove) + 2 * kLineStep;
constexpr size_t kKeptTextBytes = size_t(1) << 20;

// What the pieces of a split note found (ParallelNoteScanner::LargeNote::found).
constexpr uint8_t kPieceMatched = 1;
constexpr uint8_t kPieceFailed = 2;
constexpr uint8_t kPieceEndsText = 4; // holds the NUL the note's text ends at

// Whether a match can be looked for piece by piece, each piece a run of whole lines
// given to the engine as a text of its own: no match may hold a line feed or look at
// the whole text's end (MayMatchLineFeed), nor look at its start (\A) or behind the
// position it starts at, which a piece does not show. Anything unsure says no.
bool CanSplitAtLines(std::string_view pattern)
{
    if (MayMatchLineFeed(pattern))
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            if (i + 1 < pattern.size() && pattern[i + 1] == 'A')
                return false;
            ++i;
        } else if (pattern.substr(i, 4) == "(?<=" || pattern.substr(i, 4) == "(?<!") {
            return false;
        }
    }
    return true;
}

// What a reader read is wiped as soon as it is tested.
// The buffer in its usual size (see kTextBytes); false when memory ran out.
bool ReserveText(SecureAString& text)
{
    try {
        text.Reserve(kTextBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void WipeText(SecureAString& text)
{
    SecureZero(text.Data(), text.Length());
    if (text.Length() > kKeptTextBytes) {
        text.Clear();
        (void)ReserveText(text);
    } else if (!text.IsNull()) {
        text.Resize(0);
    }
}

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

// A note cut into pieces; the pieces are taken in order by whichever reader is free,
// and the one that tests the last piece answers the note.
struct ParallelNoteScanner::LargeNote
{
    Slot* slot = nullptr;
    const FolderReader* folder = nullptr;
    std::u16string_view name; // in the note's path, which outlives the answer
    uint64_t size = 0; // when it was first opened; pieces read no further
    FolderReader::FileId file; // the file first opened: every piece reads that one
    uint32_t pieces = 0;
    uint32_t next = 0; // the next piece to take (under m_largeMutex)
    std::atomic<uint32_t> left { 0 }; // pieces not yet tested
    std::atomic<bool> readFailed { false };
    std::atomic<ErrorCode> error { ERROR_SUCCESS }; // of a piece the engine gave up on
    std::vector<uint8_t> found; // per piece, written by its reader before `left` drops
};

ParallelNoteScanner::~ParallelNoteScanner()
{
    Shutdown();
}

bool ParallelNoteScanner::Start(
    SearchEngine& engine, bool withDetails, unsigned threads, size_t window)
{
    Shutdown();
    m_engine = &engine;
    m_withDetails = withDetails;
    (void)ReserveText(m_consumerText);
    // On one processor a reader only takes turns with the consumer: test in line.
    if (threads == 0)
        threads = UsableProcessorCount() > 1 ? UsableProcessorCount() : 0;
    if (threads > kMaxReaders)
        threads = kMaxReaders;
    // Without readers, notes are tested as they are taken: a long queue only costs memory,
    // and cutting a note only adds work.
    if (threads == 0 && window > kInLineWindow)
        window = kInLineWindow;
    m_splitAtLines = threads > 0 && engine.IsPrepared() && !engine.IsFileNameMode()
        && CanSplitAtLines(engine.CodePagePattern());
    size_t size = 1;
    while (size < window)
        size <<= 1;
    try {
        m_slots = std::vector<Slot>(size);
        m_mask = size - 1;
        m_submitted = m_handedOver = m_consumed = 0;
        m_published.store(0);
        m_nextToTake.store(0);
        m_stop.store(false);
        for (unsigned i = 0; i < threads; ++i) {
            std::unique_ptr<SearchEngine> copy = engine.Clone();
            if (!copy) {
                Shutdown();
                return false;
            }
            try {
                m_readers.emplace_back(&ParallelNoteScanner::Reader, this, std::move(copy));
            } catch (const std::system_error&) {
                break; // fewer readers; the consumer also tests notes itself
            }
        }
    } catch (const std::bad_alloc&) {
        Shutdown();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void ParallelNoteScanner::Submit(const MemoNote* note, const FolderReader* folder)
{
    Publish(note, folder, Answer {});
}

void ParallelNoteScanner::SubmitAnswer(Answer answer)
{
    Publish(nullptr, nullptr, answer);
}

void ParallelNoteScanner::Publish(const MemoNote* note, const FolderReader* folder, Answer answer)
{
    Slot& slot = m_slots[m_submitted & m_mask];
    slot.note = note;
    slot.folder = folder;
    slot.answer = answer;
    // Encrypted notes may ask for a password: only the consumer's engine does that.
    slot.onConsumer = note && note->IsEncrypted();
    // Released after the fields: a reader that claims the slot sees them.
    slot.done.store(note && !slot.onConsumer ? kNeedsReader : kAnswered, std::memory_order_release);
    ++m_submitted;
    if (m_submitted - m_handedOver >= kBatch)
        HandOver();
}

void ParallelNoteScanner::HandOver()
{
    if (m_handedOver == m_submitted)
        return;
    m_handedOver = m_submitted;
    // Sequentially consistent, as is the readers' count of sleepers: a reader going to
    // sleep either sees these notes or is counted here.
    m_published.store(m_submitted);
    if (m_sleepers.load() > 0)
        WakeReaders(false);
}

void ParallelNoteScanner::WakeReaders(bool all)
{
    std::lock_guard<std::mutex> lock(m_workMutex);
    if (all)
        m_work.notify_all();
    else
        m_work.notify_one();
}

void ParallelNoteScanner::WaitUntilDone(Slot& slot)
{
    HandOver();
    if (m_sleepers.load() > 0)
        WakeReaders(true);
    // Rather than wait, the consumer tests notes further on itself; it only waits for
    // the one a reader is still on.
    while (slot.done.load(std::memory_order_acquire) != kAnswered) {
        if (TakePiece(*m_engine, m_consumerText) || Take(*m_engine, m_consumerText, 1))
            continue;
        for (int i = 0; i < kSpins; ++i) {
            if (slot.done.load(std::memory_order_acquire) == kAnswered)
                return;
            CpuRelax();
        }
        std::unique_lock<std::mutex> lock(m_answeredMutex);
        m_consumerWaiting.store(true);
        while (slot.done.load() != kAnswered)
            m_answered.wait(lock);
        m_consumerWaiting.store(false);
    }
}

bool ParallelNoteScanner::WaitForWork()
{
    for (int i = 0; i < kSpins; ++i) {
        if (m_stop.load(std::memory_order_acquire))
            return false;
        if (m_nextToTake.load(std::memory_order_relaxed)
                < m_published.load(std::memory_order_acquire)
            || m_largeWaiting.load(std::memory_order_relaxed) > 0)
            return true;
        CpuRelax();
    }
    std::unique_lock<std::mutex> lock(m_workMutex);
    m_sleepers.fetch_add(1);
    while (
        !m_stop.load() && m_nextToTake.load() >= m_published.load() && m_largeWaiting.load() == 0)
        m_work.wait(lock);
    m_sleepers.fetch_sub(1);
    return !m_stop.load();
}

bool ParallelNoteScanner::Ready() const
{
    if (m_consumed == m_submitted)
        return false;
    return m_slots[m_consumed & m_mask].done.load(std::memory_order_acquire) == kAnswered;
}

ParallelNoteScanner::Answer ParallelNoteScanner::Next()
{
    Slot& slot = m_slots[m_consumed & m_mask];
    if (slot.done.load(std::memory_order_acquire) != kAnswered)
        WaitUntilDone(slot);
    Answer answer = slot.answer;
    // Encrypted notes are never split: their test answers at once.
    if (slot.onConsumer)
        (void)Test(*m_engine, slot, answer, m_consumerText);
    slot.note = nullptr;
    slot.folder = nullptr;
    ++m_consumed;
    return answer;
}

bool ParallelNoteScanner::Take(SearchEngine& engine, SecureAString& text, uint64_t most)
{
    uint64_t index = m_nextToTake.load(std::memory_order_relaxed);
    uint64_t published = m_published.load(std::memory_order_acquire);
    if (published <= index) // none waiting (or an older count seen): never past it
        return false;
    uint64_t waiting = published - index;
    uint64_t count = waiting < most ? waiting : most;
    if (!m_nextToTake.compare_exchange_weak(index, index + count, std::memory_order_acq_rel))
        return true; // another took them; there may be more
    for (uint64_t i = index; i < index + count; ++i) {
        Slot& slot = m_slots[i & m_mask];
        // Claimed first: a slot answered at submission (which the consumer may be taking
        // right now) is left alone, and so is one the consumer has already passed and
        // submitted again while this reader was held up (its new reader tests it).
        uint32_t expected = kNeedsReader;
        if (!slot.done.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel))
            continue;
        if (Test(engine, slot, slot.answer, text))
            Answered(slot);
    }
    return true;
}

void ParallelNoteScanner::Answered(Slot& slot)
{
    // Sequentially consistent: a consumer going to sleep on this slot either sees it
    // answered or is seen waiting here.
    slot.done.store(kAnswered);
    if (m_consumerWaiting.load()) {
        std::lock_guard<std::mutex> lock(m_answeredMutex);
        m_answered.notify_one();
    }
}

bool ParallelNoteScanner::TakePiece(SearchEngine& engine, SecureAString& text)
{
    if (m_largeWaiting.load(std::memory_order_relaxed) == 0)
        return false;
    std::shared_ptr<LargeNote> note;
    uint32_t piece = 0;
    {
        std::lock_guard<std::mutex> lock(m_largeMutex);
        if (m_largeNotes.empty())
            return false;
        note = m_largeNotes.front();
        piece = note->next++;
        if (note->next == note->pieces) {
            m_largeNotes.erase(m_largeNotes.begin());
            m_largeWaiting.store(m_largeNotes.size(), std::memory_order_relaxed);
        }
    }
    TestPiece(engine, *note, piece, text);
    if (note->left.fetch_sub(1, std::memory_order_acq_rel) == 1)
        AnswerLargeNote(engine, *note);
    return true;
}

// Piece k covers the whole lines that start in [k * kPieceBytes, (k + 1) * kPieceBytes)
// (piece 0 from the start): it starts after the first line feed at or past its nominal
// start - 1 and ends after the first one at or past its nominal end - 1, so the pieces
// cover the text once, and one whose nominal span lies inside a single line is empty.
// Each is searched as a text of its own, without its last line feed unless the whole
// text ends there: its start and end then read as the line start and end they are.
void ParallelNoteScanner::TestPiece(
    SearchEngine& engine, LargeNote& note, uint32_t piece, SecureAString& text)
{
    uint8_t found = 0;
    uint64_t size = 0;
    FolderReader::FileId file;
    int fd = note.folder->OpenRegular(note.name, size, nullptr, &file);
    // Another file under the name since (a save puts a new file in place): pieces of two
    // files would not make one text, so the note is read again whole.
    if (fd >= 0 && !(file == note.file)) {
        FolderReader::CloseFile(fd);
        fd = -1;
    }
    if (fd < 0) {
        note.readFailed.store(true, std::memory_order_relaxed);
        note.found[piece] = 0;
        return;
    }
    const uint64_t nominal = uint64_t(piece) * kPieceBytes;
    const uint64_t nominalEnd = piece + 1 == note.pieces ? note.size : nominal + kPieceBytes;
    const uint64_t first = piece == 0 ? 0 : nominal - 1; // the first byte read
    bool readFailed = false;
    auto readMore = [&](size_t count) {
        size_t have = text.Length();
        uint64_t offset = first + have;
        if (offset >= note.size)
            return size_t(0);
        if (count > note.size - offset)
            count = size_t(note.size - offset);
        // Doubling: a piece whose last line is long reads on many times.
        size_t wanted = have + count;
        if (wanted > kTextBytes && wanted < 2 * have)
            wanted = 2 * have;
        text.Reserve(wanted);
        int64_t got = FolderReader::ReadAt(fd, offset, text.Data() + have, count);
        if (got < 0) {
            readFailed = true;
            got = 0;
        }
        text.SetLength(have + size_t(got));
        return size_t(got);
    };
    try {
        text.SetLength(0);
        (void)readMore(size_t(nominalEnd - first));
        size_t start = 0; // of the piece, in the buffer
        bool empty = false;
        if (piece > 0) {
            // A line feed before the nominal end - 1: positions at and after it are the
            // next piece's to look for.
            size_t before = size_t(nominalEnd - 1 - first);
            if (before > text.Length())
                before = text.Length();
            const void* lf = std::memchr(text.Data(), '\n', before);
            if (lf)
                start = size_t(static_cast<const char*>(lf) - text.Data()) + 1;
            else
                empty = true;
        }
        if (!empty && !readFailed) {
            // The end: after the first line feed at or past the nominal end - 1, or the
            // end of the file; one byte past it is read to see whether the text ends there.
            size_t from = nominalEnd - first > 0 ? size_t(nominalEnd - 1 - first) : 0;
            if (from < start)
                from = start;
            size_t end = 0;
            bool atEnd = false;
            for (;;) {
                const void* lf = from < text.Length()
                    ? std::memchr(text.Data() + from, '\n', text.Length() - from)
                    : nullptr;
                if (lf) {
                    end = size_t(static_cast<const char*>(lf) - text.Data()) + 1;
                    if (end < text.Length() || readMore(1) > 0)
                        break;
                    atEnd = true;
                    break;
                }
                from = text.Length();
                if (readMore(kLineStep) == 0) {
                    end = text.Length();
                    atEnd = true;
                    break;
                }
            }
            if (!readFailed) {
                const char* begin = text.Data() + start;
                size_t length = end - start;
                const void* nul = std::memchr(begin, '\0', length);
                bool search = true;
                if (nul) {
                    // The note's text ends at its first NUL; a piece that starts with it
                    // holds nothing of the text (the piece before ends where it does).
                    found |= kPieceEndsText;
                    length = size_t(static_cast<const char*>(nul) - begin);
                    search = piece == 0 || length > 0;
                } else if (!atEnd && text.Data()[end] != '\0') {
                    --length; // the line feed; the next piece starts the next line
                    // A character that takes this line feed in joins the lines for the
                    // engine: only the whole text answers then.
                    if (engine.LineFeedInCharacter(text.Data(), end - 1))
                        readFailed = true;
                }
                if (search && !readFailed) {
                    MatchResult result = engine.SearchText(std::string_view(begin, length));
                    if (result == MatchResult::Matched) {
                        found |= kPieceMatched;
                    } else if (result == MatchResult::Failed) {
                        found |= kPieceFailed;
                        note.error.store(GetLastError(), std::memory_order_relaxed);
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        readFailed = true;
    }
    FolderReader::CloseFile(fd);
    if (readFailed)
        note.readFailed.store(true, std::memory_order_relaxed);
    note.found[piece] = found;
    WipeText(text);
}

void ParallelNoteScanner::AnswerLargeNote(SearchEngine& engine, LargeNote& note)
{
    Slot& slot = *note.slot;
    Answer& answer = slot.answer;
    if (note.readFailed.load(std::memory_order_relaxed)) {
        // Read the usual way, which reports the failure as a whole read would.
        answer.result = engine.Search(*slot.note);
        if (answer.result == MatchResult::Failed) {
            answer.error = GetLastError();
            answer.patternFailed = engine.LastSearchFailed();
        }
        Answered(slot);
        return;
    }
    // In the order of the text, up to the piece its first NUL is in: the first piece
    // that matched or on which the engine gave up decides, as in a search of the whole.
    answer.result = MatchResult::NotMatched;
    for (uint32_t i = 0; i < note.pieces; ++i) {
        uint8_t found = note.found[i];
        if (found & kPieceFailed) {
            answer.result = MatchResult::Failed;
            answer.error = note.error.load(std::memory_order_relaxed);
            answer.patternFailed = true;
            break;
        }
        if (found & kPieceMatched) {
            answer.result = MatchResult::Matched;
            break;
        }
        if (found & kPieceEndsText)
            break;
    }
    Answered(slot);
}

ParallelNoteScanner::Tested ParallelNoteScanner::TestInFolder(
    SearchEngine& engine, Slot& slot, Answer& answer, SecureAString& text)
{
    std::u16string_view path = slot.note->GetMemoPath();
    size_t slash = path.rfind(u'\\');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    FolderReader::Details details;
    uint64_t size = 0;
    FolderReader::FileId file;
    int fd = slot.folder->OpenRegular(name, size, m_withDetails ? &details : nullptr, &file);
    if (fd < 0)
        return Tested::ReadFailed;
    if (m_withDetails) {
        answer.lastWriteTime = details.lastWriteTime;
        answer.creationTime = details.creationTime;
        answer.size = details.size;
    }
    // As large as a whole read would take, so that what cannot be read stays so.
    if (m_splitAtLines && size > kSplitAbove && size < uint64_t(INT_MAX)) {
        FolderReader::CloseFile(fd);
        std::shared_ptr<LargeNote> note;
        try {
            note = std::make_shared<LargeNote>();
            note->slot = &slot;
            note->folder = slot.folder;
            note->name = name;
            note->size = size;
            note->file = file;
            note->pieces = uint32_t((size + kPieceBytes - 1) / kPieceBytes);
            note->left.store(note->pieces, std::memory_order_relaxed);
            note->found.assign(note->pieces, 0);
            std::lock_guard<std::mutex> lock(m_largeMutex);
            m_largeNotes.push_back(note);
            // Sequentially consistent, as in HandOver: a reader going to sleep sees the
            // pieces or is counted below.
            m_largeWaiting.store(m_largeNotes.size());
        } catch (const std::bad_alloc&) {
            return Tested::ReadFailed;
        }
        if (m_sleepers.load() > 0)
            WakeReaders(true);
        return Tested::Split;
    }
    bool read = size < uint64_t(INT_MAX);
    size_t done = 0;
    if (read) {
        try {
            text.SetLength(0);
            text.Reserve(size_t(size));
            int64_t got = FolderReader::ReadAt(fd, 0, text.Data(), size_t(size));
            read = got >= 0;
            done = read ? size_t(got) : 0;
            // A read that failed may have left part of the note there.
            if (!read)
                SecureZero(text.Data(), size_t(size));
        } catch (const std::bad_alloc&) {
            read = false;
        }
    }
    FolderReader::CloseFile(fd);
    if (!read)
        return Tested::ReadFailed;
    text.SetLength(done);
    answer.result = engine.SearchText(text.CStr());
    if (answer.result == MatchResult::Failed) {
        answer.error = GetLastError();
        answer.patternFailed = true;
    }
    WipeText(text);
    return Tested::Answered;
}

bool ParallelNoteScanner::Test(
    SearchEngine& engine, Slot& slot, Answer& answer, SecureAString& text)
{
    const MemoNote& note = *slot.note;
    // Encrypted notes and file names are never read here.
    if (slot.folder && !note.IsEncrypted() && !engine.IsFileNameMode()) {
        Tested tested = TestInFolder(engine, slot, answer, text);
        if (tested != Tested::ReadFailed)
            return tested == Tested::Answered;
    }
    if (m_withDetails) {
        FindData details;
        if (!GetEntryDetails(note.GetFullPath(), &details)) {
            answer.gone = true;
            return true;
        }
        answer.lastWriteTime = details.lastWriteTime;
        answer.creationTime = details.creationTime;
        answer.size = details.size;
    }
    answer.result = engine.Search(note);
    if (answer.result == MatchResult::Failed) {
        answer.error = GetLastError();
        answer.patternFailed = engine.LastSearchFailed();
    }
    return true;
}

void ParallelNoteScanner::Reader(std::unique_ptr<SearchEngine> engine)
{
    // Readers open and close a file per note: sharing the process's descriptor table,
    // they would mostly wait for its lock.
    (void)FolderReader::UsePrivateDescriptors();
    SecureAString text;
    // Without it, the buffer is made for each note as it comes.
    (void)ReserveText(text);
    while (!m_stop.load(std::memory_order_acquire)) {
        // Pieces first: the note they belong to holds up the answers after it.
        if (!TakePiece(*engine, text) && !Take(*engine, text, kReaderTake) && !WaitForWork())
            return;
    }
}

void ParallelNoteScanner::Cancel()
{
    Shutdown();
}

void ParallelNoteScanner::Stop()
{
    Shutdown();
}

void ParallelNoteScanner::Shutdown()
{
    if (m_readers.empty()) {
        m_submitted = m_handedOver = m_consumed = 0;
        ClearLargeNotes();
        return;
    }
    m_stop.store(true);
    WakeReaders(true);
    for (auto& reader : m_readers)
        reader.join();
    m_readers.clear();
    m_submitted = m_handedOver = m_consumed = 0;
    m_published.store(0);
    m_nextToTake.store(0);
    ClearLargeNotes();
}

void ParallelNoteScanner::ClearLargeNotes()
{
    std::lock_guard<std::mutex> lock(m_largeMutex);
    m_largeNotes.clear();
    m_largeWaiting.store(0);
}
