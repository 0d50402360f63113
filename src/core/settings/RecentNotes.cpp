// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RecentNotes.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/NoteURI.h"

namespace {

constexpr std::u16string_view kRecentValue = u"RecentNotes";

bool SameNote(std::u16string_view a, std::u16string_view b)
{
    NoteURI uri;
    return uri.Init(a) && uri.IsSameItem(b);
}

} // namespace

void RecentNotes::Load(const std::vector<std::u16string>& stored)
{
    m_entries.clear();
    for (const std::u16string& uri : stored) {
        if (m_entries.size() == kMaximum)
            break;
        bool doubled = std::any_of(m_entries.begin(), m_entries.end(),
            [&](const std::u16string& kept) { return SameNote(kept, uri); });
        if (!doubled && m_exists(uri))
            m_entries.push_back(uri);
    }
}

void RecentNotes::Add(std::u16string_view uri)
{
    std::vector<std::u16string> next { std::u16string(uri) };
    // Gone notes leave here too, so that they never take a place of the ten.
    for (const std::u16string& kept : m_entries) {
        if (next.size() == kMaximum)
            break;
        if (!SameNote(kept, uri) && m_exists(kept))
            next.push_back(kept);
    }
    m_entries = std::move(next);
}

std::vector<std::u16string> RecentNotes::Present() const
{
    std::vector<std::u16string> present;
    for (const std::u16string& uri : m_entries)
        if (m_exists(uri))
            present.push_back(uri);
    return present;
}

void NoteHistory::Opened(std::u16string_view uri)
{
    if (!m_pending.empty() && m_pendingIndex < m_entries.size()
        && SameNote(m_entries[m_pendingIndex], uri)) {
        m_position = m_pendingIndex;
        m_pending.clear();
        return;
    }
    m_pending.clear();
    if (!m_entries.empty() && SameNote(m_entries[m_position], uri))
        return;
    if (!m_entries.empty())
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(m_position) + 1, m_entries.end());
    m_entries.emplace_back(uri);
    m_position = m_entries.size() - 1;
}

std::u16string NoteHistory::Target(int direction)
{
    m_pending.clear();
    if (m_entries.empty())
        return {};
    for (;;) {
        std::ptrdiff_t index = std::ptrdiff_t(m_position) + (direction < 0 ? -1 : 1);
        if (index < 0 || size_t(index) >= m_entries.size())
            return {};
        if (m_exists(m_entries[size_t(index)])) {
            m_pendingIndex = size_t(index);
            m_pending = m_entries[m_pendingIndex];
            return m_pending;
        }
        m_entries.erase(m_entries.begin() + index);
        if (size_t(index) < m_position)
            --m_position;
    }
}

bool NoteHistory::CanGo(int direction) const
{
    if (m_entries.empty())
        return false;
    if (direction < 0) {
        for (size_t i = m_position; i-- > 0;)
            if (m_exists(m_entries[i]))
                return true;
        return false;
    }
    for (size_t i = m_position + 1; i < m_entries.size(); ++i)
        if (m_exists(m_entries[i]))
            return true;
    return false;
}

bool NoteFileExists(std::u16string_view uri)
{
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri);
    if (!note)
        return false;
    uint32_t attributes = GetFileAttributes(note->GetFullPath());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::u16string> LoadRecentNoteList()
{
    return LoadStringList(kRecentValue).value_or(std::vector<std::u16string> {});
}

bool SaveRecentNoteList(const std::vector<std::u16string>& list)
{
    return SaveStringList(kRecentValue, list);
}
