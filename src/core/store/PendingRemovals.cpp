// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PendingRemovals.h"

#include <map>
#include <new>

#include "platform/FileState.h"
#include "platform/LastError.h"
#include "store/MemoNote.h"
#include "store/NoteFileWriter.h"

PendingRemovals::PendingRemovals() = default;
PendingRemovals::~PendingRemovals() = default;

bool PendingRemovals::Add(std::unique_ptr<MemoNote>& old, std::u16string_view newFullPath)
{
    try {
        m_entries.push_back({ nullptr, std::u16string(newFullPath) });
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Ownership moves only after push_back succeeded, so running out of memory leaves `old` with
    // the caller.
    m_entries.back().old = std::move(old);
    return true;
}

bool PendingRemovals::HasSuccessor(std::u16string_view fullPath) const
{
    for (const Entry& entry : m_entries)
        if (entry.newFullPath == fullPath)
            return true;
    for (const std::u16string& finished : m_finished)
        if (finished == fullPath)
            return true;
    return false;
}

unsigned PendingRemovals::Finish()
{
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    // Folder (with its trailing backslash) -> whether its flush succeeded.
    std::map<std::u16string, bool, std::less<>> flushed;
    unsigned kept = 0;
    std::u16string lockedFolder;
    FileHandle turn;
    for (const Entry& entry : entries) {
        std::u16string_view path = entry.newFullPath;
        std::u16string_view folder = path.substr(0, path.find_last_of(u'\\') + 1);
        // A second run over the folder never reads a note while it is being wiped.
        if (folder != lockedFolder) {
            turn.Close();
            lockedFolder.assign(folder);
            turn = LockFolder(folder);
        }
        auto found = flushed.find(folder);
        if (found == flushed.end())
            found = flushed.emplace(folder, NoteFileWriter::FlushParentFolder(path)).first;
        // Without the flush the successor might vanish with a crash: keep the old file.
        bool keptElsewhere = false;
        if (!turn.IsValid() || !found->second) {
            ++kept;
            continue;
        }
        if (entry.old->DeleteMemoData(&keptElsewhere)) {
            m_keptElsewhere += keptElsewhere ? 1 : 0;
        } else if (GetLastError() != ERROR_FILE_NOT_FOUND) { // not found: a second run removed it
            ++kept;
            continue;
        }
        try {
            m_finished.push_back(entry.newFullPath);
        } catch (const std::bad_alloc&) {
            // Only the account of what was done is shorter.
        }
    }
    return kept;
}
