// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The old files of notes that a folder walk has written anew under other names
// (encrypted or decrypted). Removing an old file is safe only once its successor's name
// is durable, which takes a flush of the successor's folder: collecting the removals
// lets one folder flush serve every note of the folder instead of one flush per note.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MemoNote;

class PendingRemovals
{
public:
    PendingRemovals();
    ~PendingRemovals();
    PendingRemovals(const PendingRemovals&) = delete;
    PendingRemovals& operator=(const PendingRemovals&) = delete;

    // `old` is to be removed once the folder of `newFullPath` (its successor, already
    // flushed and in place) is flushed. False (ERROR_NOT_ENOUGH_MEMORY) when it cannot
    // be kept; `old` is then left to the caller.
    [[nodiscard]] bool Add(std::unique_ptr<MemoNote>& old, std::u16string_view newFullPath);

    // Flushes each folder that got a successor, once, then removes (wipes) the old
    // files whose successor's folder was flushed. Returns how many old notes are still
    // there: their folder could not be flushed, or the removal failed. A removal that
    // never runs (no Finish) leaves the old file: both versions stay, nothing is lost.
    [[nodiscard]] unsigned Finish();

    [[nodiscard]] bool Empty() const { return m_entries.empty(); }
    // Whether `fullPath` is the successor of a note of this walk, pending or finished: a
    // second note of the same text must not take it for its own.
    [[nodiscard]] bool HasSuccessor(std::u16string_view fullPath) const;
    // Over every Finish: old notes whose name went while another name keeps the text.
    [[nodiscard]] unsigned KeptElsewhereCount() const { return m_keptElsewhere; }
    // Over every Finish: the successors whose old note is gone.
    [[nodiscard]] std::vector<std::u16string>& Finished() { return m_finished; }

private:
    struct Entry
    {
        std::unique_ptr<MemoNote> old;
        std::u16string newFullPath;
    };
    std::vector<Entry> m_entries;
    unsigned m_keptElsewhere = 0;
    std::vector<std::u16string> m_finished;
};
