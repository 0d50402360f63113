// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/TreeSearchWalk.h"

#include <deque>
#include <memory>
#include <new>
#include <system_error>

#include "platform/FolderReader.h"
#include "search/ParallelNoteScanner.h"
#include "search/SearchEngine.h"
#include "store/DirList.h"
#include "store/DirListTask.h"
#include "store/MemoNote.h"

namespace {

// Walks one folder level per call, keeping the path of the current entry in the
// context's path buffer; `position` is where this level's names go. The notes reached
// are read and tested ahead on the scanner's readers and answered in walk order, so
// the first match in order stops the walk; the notes after it are never looked at.
class TreeSearchWalker
{
public:
    explicit TreeSearchWalker(TreeSearchContext& context)
        : m_context(context)
    { }
    ~TreeSearchWalker() { m_scanner.Cancel(); }

    // Starts the readers; a search of file names only needs none.
    [[nodiscard]] bool Start()
    {
        if (m_context.engine->IsFileNameMode())
            return true;
        m_parallel = m_scanner.Start(*m_context.engine);
        return m_parallel;
    }

    // The answers still outstanding after the walk, in order.
    TreeSearchResult Finish()
    {
        while (!m_pending.empty()) {
            TreeSearchResult result = TakeAnswer();
            if (result != TreeSearchResult::NotFound)
                return result;
        }
        return TreeSearchResult::NotFound;
    }

    // `listed`: this folder's listing, made ahead (null: listed here).
    TreeSearchResult Walk(
        std::u16string_view rest, size_t position, std::unique_ptr<DirListTask> listed = nullptr)
    {
        std::u16string& buffer = m_context.pathBuffer;
        buffer.resize(position);
        buffer.append(u"*.*");
        if (!listed) {
            listed = std::make_unique<DirListTask>(0, std::u16string_view(), buffer);
            m_ahead.Take(*listed);
            listed->Complete();
        }
        if (!listed->Listed()) {
            SetLastError(listed->Error());
            return WalkFailed();
        }
        const DirList& list = listed->List();
        // Until an entry is written, the buffer names this folder, never a pattern.
        buffer.resize(position);

        // Held open from this folder's first note on, for the readers (null: they read
        // by full path).
        std::shared_ptr<const FolderReader> folder;
        bool folderTried = false;

        const ptrdiff_t count = ptrdiff_t(list.GetCount());
        const ptrdiff_t step = m_context.forward ? 1 : -1;
        ptrdiff_t index = m_context.forward ? 0 : count - 1;

        if (!rest.empty()) {
            size_t backslash = rest.find(u'\\');
            bool inFolder = backslash != std::u16string_view::npos;
            std::u16string_view name = inFolder ? rest.substr(0, backslash) : rest;
            buffer.append(name);
            ptrdiff_t found = Find(list, name);
            if (found < 0 || (inFolder && !list.IsFolder(size_t(found)))) {
                SetLastError(inFolder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
                return WalkFailed();
            }
            if (inFolder) {
                buffer.push_back(u'\\');
                TreeSearchResult result = Walk(rest.substr(backslash + 1), buffer.size());
                if (result != TreeSearchResult::NotFound)
                    return result;
                index = found + step;
            } else {
                index = found;
            }
        }

        // The subfolders ahead are listed while the notes before them are read.
        SubfolderListings subfolders(m_ahead);
        if (index >= 0 && index < count)
            subfolders.Queue(
                list,
                [&](size_t i) {
                    buffer.resize(position);
                    buffer.append(list.GetFileName(i)).append(u"\\*.*");
                    return std::make_unique<DirListTask>(0, std::u16string_view(), buffer);
                },
                size_t(index), !m_context.forward);
        buffer.resize(position);

        for (; index >= 0 && index < count; index += step) {
            if (m_context.cancel.load(std::memory_order_relaxed))
                return Cancelled();
            // A linked folder is shown in the tree but never walked into: a link loop
            // would make the search endless.
            if (list.IsFolder(size_t(index)) && list.IsLink(size_t(index)))
                continue;
            buffer.resize(position);
            buffer.append(list.GetFileName(size_t(index)));
            TreeSearchResult result;
            if (list.IsFolder(size_t(index))) {
                buffer.push_back(u'\\');
                result = Walk({}, buffer.size(), subfolders.Take(size_t(index)));
            } else {
                if (!folderTried && m_parallel) {
                    folderTried = true;
                    folder = FolderReader::Open(std::u16string_view(buffer).substr(0, position));
                }
                result = TestNote(folder);
            }
            if (result != TreeSearchResult::NotFound)
                return result;
        }
        return TreeSearchResult::NotFound;
    }

private:
    // Exact, case-sensitive: the start path names one entry, not one of several that
    // differ only in case.
    static ptrdiff_t Find(const DirList& list, std::u16string_view name)
    {
        for (size_t i = 0; i < list.GetCount(); ++i)
            if (list.GetFileName(i) == name)
                return ptrdiff_t(i);
        return -1;
    }

    TreeSearchResult TestNote(const std::shared_ptr<const FolderReader>& folder)
    {
        if (m_context.skipFirst) {
            m_context.skipFirst = false;
            return TreeSearchResult::NotFound;
        }
        std::unique_ptr<MemoNote> note;
        if (!MemoNoteFromPath(m_context.StopRelativePath(), note)) {
            if (!m_parallel)
                return PassOverUnreadable(GetLastError(), false);
            ParallelNoteScanner::Answer failed;
            failed.result = MatchResult::Failed;
            failed.error = GetLastError();
            return Queue(nullptr, nullptr, failed);
        }
        if (!note)
            return TreeSearchResult::NotFound;
        if (!m_parallel) {
            MatchResult match = m_context.engine->Search(*note);
            m_context.notesSearched.fetch_add(1, std::memory_order_relaxed);
            if (match == MatchResult::Failed)
                return PassOverUnreadable(GetLastError(), m_context.engine->LastSearchFailed());
            return ToResult(match);
        }
        return Queue(std::move(note), folder, {});
    }

    static TreeSearchResult ToResult(MatchResult match)
    {
        switch (match) {
        case MatchResult::Matched:
            return TreeSearchResult::Found;
        case MatchResult::NotMatched:
            return TreeSearchResult::NotFound;
        case MatchResult::Failed:
            break;
        }
        return TreeSearchResult::Failed;
    }

    // Hands the note at the path buffer's path to the readers (or its known answer when
    // it could not be made), then takes the answers that are ready.
    TreeSearchResult Queue(std::unique_ptr<MemoNote> note,
        std::shared_ptr<const FolderReader> folder, ParallelNoteScanner::Answer known)
    {
        while (m_scanner.Full()) {
            TreeSearchResult result = TakeAnswer();
            if (result != TreeSearchResult::NotFound)
                return result;
        }
        const MemoNote* submitted = note.get();
        const FolderReader* in = folder.get();
        // A note's path is the root's and its own: only a known answer keeps a copy.
        m_pending.push_back(Pending { submitted ? std::u16string() : m_context.pathBuffer,
            std::move(note), std::move(folder) });
        if (submitted)
            m_scanner.Submit(submitted, in);
        else
            m_scanner.SubmitAnswer(known);
        while (m_scanner.Ready()) {
            TreeSearchResult result = TakeAnswer();
            if (result != TreeSearchResult::NotFound)
                return result;
        }
        return TreeSearchResult::NotFound;
    }

    // The oldest answer; where the walk stops, the path buffer names that note.
    TreeSearchResult TakeAnswer()
    {
        if (m_context.cancel.load(std::memory_order_relaxed))
            return Cancelled();
        ParallelNoteScanner::Answer answer = m_scanner.Next();
        Pending done = std::move(m_pending.front());
        m_pending.pop_front();
        if (done.note)
            m_context.notesSearched.fetch_add(1, std::memory_order_relaxed);
        TreeSearchResult result = ToResult(answer.result);
        if (result == TreeSearchResult::Failed)
            result = PassOverUnreadable(answer.error, answer.patternFailed);
        m_lastAnswered = std::move(done);
        m_answered = true;
        if (result != TreeSearchResult::NotFound)
            m_context.pathBuffer = PathOf(m_lastAnswered);
        return result;
    }

    // A note that cannot be read fails for itself only and the walk goes on. What
    // would fail every note after it stops the search: the pattern, memory, or the
    // user cancelling the password prompt. Sets the last error when it stops.
    TreeSearchResult PassOverUnreadable(ErrorCode error, bool patternFailed)
    {
        if (patternFailed || error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_CANCELLED) {
            SetLastError(error);
            return TreeSearchResult::Failed;
        }
        m_context.notesUnreadable.fetch_add(1, std::memory_order_relaxed);
        return TreeSearchResult::NotFound;
    }

    // A failure of the walk itself comes after the notes before it: their answers
    // first, then the failure with its path and error.
    TreeSearchResult WalkFailed()
    {
        if (m_pending.empty())
            return TreeSearchResult::Failed;
        ErrorCode error = GetLastError();
        std::u16string where = m_context.pathBuffer;
        TreeSearchResult earlier = Finish();
        if (earlier != TreeSearchResult::NotFound)
            return earlier;
        m_context.pathBuffer = std::move(where);
        SetLastError(error);
        return TreeSearchResult::Failed;
    }

    // Stops where the testing had got to: the last note answered, as if the walk had
    // not run ahead.
    TreeSearchResult Cancelled()
    {
        m_scanner.Cancel();
        if (m_answered)
            m_context.pathBuffer = PathOf(m_lastAnswered);
        m_pending.clear();
        return TreeSearchResult::Cancelled;
    }

    struct Pending
    {
        std::u16string path; // full path, as the path buffer held it (known answers only)
        std::unique_ptr<MemoNote> note; // null for a known answer
        std::shared_ptr<const FolderReader> folder; // where the readers open it, or null
    };

    // The full path of an answered note, as the path buffer held it when it was queued.
    [[nodiscard]] std::u16string PathOf(const Pending& done) const
    {
        if (!done.note)
            return done.path;
        std::u16string path(
            std::u16string_view(m_context.pathBuffer).substr(0, m_context.rootLength + 1));
        path += done.note->GetMemoPath();
        return path;
    }

    TreeSearchContext& m_context;
    bool m_parallel = false;
    Pending m_lastAnswered; // the note answered last
    bool m_answered = false;
    std::deque<Pending> m_pending; // oldest first; the scanner points into the notes
    WorkAhead m_ahead; // lists the folders the walk is about to enter
    ParallelNoteScanner m_scanner; // destroyed (its readers ended) before the notes
};

TreeSearchResult Walk(TreeSearchContext& context)
{
    if (!context.engine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TreeSearchResult::Failed;
    }
    std::u16string_view start(context.startPath);
    const size_t root = context.rootLength;
    if (start.size() < root || (start.size() > root && start[root] != u'\\')) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return TreeSearchResult::Failed;
    }
    context.pathBuffer.reserve(520);
    context.pathBuffer.assign(start.substr(0, root));
    context.pathBuffer.push_back(u'\\');
    std::u16string_view rest
        = start.size() > root + 1 ? start.substr(root + 1) : std::u16string_view();
    return TreeSearchWalk(context, rest, root + 1);
}

} // namespace

TreeSearchResult TreeSearchWalk(
    TreeSearchContext& context, std::u16string_view rest, size_t position)
{
    TreeSearchWalker walker(context);
    if (!walker.Start())
        return TreeSearchResult::Failed;
    TreeSearchResult result = walker.Walk(rest, position);
    return result == TreeSearchResult::NotFound ? walker.Finish() : result;
}

TreeSearchResult RunTreeSearch(TreeSearchContext& context)
{
    TreeSearchResult result;
    try {
        result = Walk(context);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        result = TreeSearchResult::Failed;
    }
    if (result == TreeSearchResult::Failed)
        context.errorCode = GetLastError();
    context.result = result;
    return result;
}

bool StartTreeSearch(TreeSearchContext& context)
{
    context.cancel.store(false);
    context.result = TreeSearchResult::NotFound;
    context.errorCode = ERROR_SUCCESS;
    context.notesSearched.store(0);
    context.notesUnreadable.store(0);
    try {
        context.worker = std::thread([&context] {
            (void)RunTreeSearch(context);
            if (context.onFinished)
                context.onFinished();
        });
    } catch (const std::system_error&) {
        context.result = TreeSearchResult::Failed;
        context.errorCode = ERROR_NOT_ENOUGH_MEMORY;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void CancelTreeSearch(TreeSearchContext& context)
{
    context.cancel.store(true);
}

void WaitForTreeSearch(TreeSearchContext& context)
{
    if (context.worker.joinable())
        context.worker.join();
}
