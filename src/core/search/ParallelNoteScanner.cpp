// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ParallelNoteScanner.h"

#include <new>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Process.h"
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

// A reader's buffer keeps its size from note to note; after a note this large it is
// given back.
constexpr size_t kKeptTextBytes = size_t(1) << 20;

// What a reader read is wiped as soon as it is tested.
void WipeText(SecureAString& text)
{
    SecureZero(text.Data(), text.Length());
    if (text.Length() > kKeptTextBytes)
        text.Clear();
    else if (!text.IsNull())
        text.Resize(0);
}

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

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
    // On one processor a reader only takes turns with the consumer: test in line.
    if (threads == 0)
        threads = UsableProcessorCount() > 1 ? UsableProcessorCount() : 0;
    if (threads > kMaxReaders)
        threads = kMaxReaders;
    // Without readers, notes are tested as they are taken: a long queue only costs memory.
    if (threads == 0 && window > kInLineWindow)
        window = kInLineWindow;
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
        if (Take(*m_engine, m_consumerText, 1))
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
            < m_published.load(std::memory_order_acquire))
            return true;
        CpuRelax();
    }
    std::unique_lock<std::mutex> lock(m_workMutex);
    m_sleepers.fetch_add(1);
    while (!m_stop.load() && m_nextToTake.load() >= m_published.load())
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
    if (slot.onConsumer)
        Test(*m_engine, slot, answer, m_consumerText);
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
        Test(engine, slot, slot.answer, text);
        // Sequentially consistent: a consumer going to sleep on this slot either sees it
        // answered or is seen waiting here.
        slot.done.store(kAnswered);
        if (m_consumerWaiting.load()) {
            std::lock_guard<std::mutex> lock(m_answeredMutex);
            m_answered.notify_one();
        }
    }
    return true;
}

bool ParallelNoteScanner::TestInFolder(
    SearchEngine& engine, const Slot& slot, Answer& answer, SecureAString& text) const
{
    std::u16string_view path = slot.note->GetMemoPath();
    size_t slash = path.rfind(u'\\');
    FolderReader::Details details;
    bool read
        = slot.folder->ReadWhole(slash == std::u16string_view::npos ? path : path.substr(slash + 1),
            text, m_withDetails ? &details : nullptr);
    if (read) {
        if (m_withDetails) {
            answer.lastWriteTime = details.lastWriteTime;
            answer.creationTime = details.creationTime;
            answer.size = details.size;
        }
        answer.result = engine.SearchText(text.CStr());
        if (answer.result == MatchResult::Failed) {
            answer.error = GetLastError();
            answer.patternFailed = true;
        }
    }
    WipeText(text);
    return read;
}

void ParallelNoteScanner::Test(
    SearchEngine& engine, const Slot& slot, Answer& answer, SecureAString& text) const
{
    const MemoNote& note = *slot.note;
    // Encrypted notes and file names are never read here.
    if (slot.folder && !note.IsEncrypted() && !engine.IsFileNameMode()
        && TestInFolder(engine, slot, answer, text))
        return;
    if (m_withDetails) {
        FindData details;
        if (!GetEntryDetails(note.GetFullPath(), &details)) {
            answer.gone = true;
            return;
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
}

void ParallelNoteScanner::Reader(std::unique_ptr<SearchEngine> engine)
{
    // Readers open and close a file per note: sharing the process's descriptor table,
    // they would mostly wait for its lock.
    (void)FolderReader::UsePrivateDescriptors();
    SecureAString text;
    while (!m_stop.load(std::memory_order_acquire)) {
        if (!Take(*engine, text, kReaderTake) && !WaitForWork())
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
}
