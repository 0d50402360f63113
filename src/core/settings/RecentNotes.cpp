// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RecentNotes.h"

#include <algorithm>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "store/MemoNote.h"
#include "store/NoteURI.h"

namespace {

// Keeps the notes opened last for each root folder and the back and forward steps of one session.
// The two classes work in memory only: they ask the m_exists callback whether a note is still
// there and compare notes through SameNote. The load and save functions at the end reach the
// registry, where the lists of all kept roots share one flat string list, matched by the
// RealDevicePath form of the root. A save therefore reads the other roots' lists again and
// rewrites the whole value. In NoteHistory, Target only proposes a note; the position moves when
// Opened is called.
constexpr std::u16string_view kListsValue = u"RecentNoteLists";
// The single list of the versions before the lists were kept per root.
constexpr std::u16string_view kOldListValue = u"RecentNotes";

// Compares the items, not the text. When Init refuses `a`, the answer is false even for two
// identical strings.
bool SameNote(std::u16string_view a, std::u16string_view b)
{
    NoteURI uri;
    return uri.Init(a) && uri.IsSameItem(b);
}

} // namespace

// The first of two entries for the same note wins, which is the newer one as the list runs newest
// first. Gone and doubled entries do not count towards the maximum, so later ones can still fill
// the ten places.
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

// `uri` goes in front without being checked with m_exists. m_entries is replaced only at the end,
// so `uri` may be a view of one of its strings.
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

// Asks again on each call, as a note can vanish after Load. The entry itself stays in m_entries,
// so a note that comes back shows up again unless Add has dropped it meanwhile.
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
    // Only the note Target named last counts as a step; then the entries stay as they are and just
    // the position moves. Opening any other note cancels the pending step.
    if (!m_pending.empty() && m_pendingIndex < m_entries.size()
        && SameNote(m_entries[m_pendingIndex], uri)) {
        m_position = m_pendingIndex;
        m_pending.clear();
        return;
    }
    m_pending.clear();
    // Opening the current note again must not cut off the notes ahead.
    if (!m_entries.empty() && SameNote(m_entries[m_position], uri))
        return;
    // With A, B, C and the position at B, opening D drops C and leaves A, B, D with the position
    // at 2.
    if (!m_entries.empty())
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(m_position) + 1, m_entries.end());
    m_entries.emplace_back(uri);
    m_position = m_entries.size() - 1;
}

// m_position still names the open note on return, so a second call without Opened proposes the
// same note again. Any direction that is not negative counts as forward.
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
        // Removing an entry before the position shifts the open note down by one. With A, B, C at
        // position 2 and B gone, a step back erases index 1, moves the position to 1, where C now
        // is, and then finds A at 0.
        m_entries.erase(m_entries.begin() + index);
        if (size_t(index) < m_position)
            --m_position;
    }
}

// Looks past gone notes as Target does, but leaves them in the list.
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

std::vector<RootRecentNotes> DecodeRecentNoteLists(const std::vector<std::u16string>& stored)
{
    std::vector<RootRecentNotes> lists;
    size_t i = 0;
    // Each round needs a root and a count. For "/a", "2", "u1", "u2", "/b", "1", "u3" the index
    // goes from 0 to 4 to 7, giving two notes for "/a" and one for "/b".
    while (i + 1 < stored.size() && lists.size() < kRecentRootsMaximum) {
        const std::u16string& count = stored[i + 1];
        size_t notes = 0;
        // At most three digits, so the sum cannot overflow before it is compared with the maximum.
        bool number = !count.empty() && count.size() <= 3;
        for (char16_t c : count) {
            number = number && c >= u'0' && c <= u'9';
            notes = notes * 10 + size_t(c - u'0');
        }
        // A wrong count hides where the next root starts, so decoding stops here and keeps the
        // lists read so far. The subtraction cannot wrap, as the loop condition guarantees two
        // strings from `i` on.
        if (!number || notes > RecentNotes::kMaximum || stored.size() - i - 2 < notes)
            break;
        RootRecentNotes list { stored[i], {} };
        list.notes.assign(
            stored.begin() + std::ptrdiff_t(i + 2), stored.begin() + std::ptrdiff_t(i + 2 + notes));
        i += 2 + notes;
        bool doubled = std::any_of(lists.begin(), lists.end(),
            [&](const RootRecentNotes& kept) { return kept.root == list.root; });
        if (!doubled && !list.root.empty())
            lists.push_back(std::move(list));
    }
    return lists;
}

std::vector<std::u16string> EncodeRecentNoteLists(const std::vector<RootRecentNotes>& lists)
{
    std::vector<std::u16string> stored;
    for (const RootRecentNotes& list : lists) {
        // The written count must match the notes that follow and stay within the maximum, or
        // decoding would stop at this root.
        size_t notes = std::min(list.notes.size(), RecentNotes::kMaximum);
        std::string count = std::to_string(notes);
        stored.push_back(list.root);
        stored.emplace_back(count.begin(), count.end());
        stored.insert(stored.end(), list.notes.begin(), list.notes.begin() + std::ptrdiff_t(notes));
    }
    return stored;
}

namespace {

std::vector<RootRecentNotes> LoadLists()
{
    return DecodeRecentNoteLists(
        LoadStringList(kListsValue).value_or(std::vector<std::u16string> {}));
}

// The root the single list of the older versions belongs to: the settings' root folder.
std::u16string OldListRoot(std::u16string_view root)
{
    RegistryKey key;
    std::u16string stored(Property::kPathChars, u'\0');
    uint32_t type = 0;
    uint32_t size = uint32_t(stored.size() * sizeof(char16_t));
    if (!key.Create() || !key.QueryValue(u"TopDir", &type, stored.data(), &size) || type != REG_SZ)
        return RealDevicePath(root);
    // The size comes back in bytes. The text ends at the first NUL or, when there is none, at the
    // stored length.
    stored.resize(std::min(stored.find(u'\0'), size_t(size / sizeof(char16_t))));
    return RealDevicePath(NormalizeExternalPath(stored));
}

} // namespace

std::vector<std::u16string> LoadRecentNoteList(std::u16string_view root)
{
    std::u16string key = RealDevicePath(root);
    for (RootRecentNotes& list : LoadLists())
        if (list.root == key)
            return std::move(list.notes);
    // Reached only when this root has no list of its own; a stored list wins even when it is
    // empty.
    std::optional<std::vector<std::u16string>> old = LoadStringList(kOldListValue);
    if (old && OldListRoot(root) == key)
        return *old;
    return {};
}

bool SaveRecentNoteList(std::u16string_view root, const std::vector<std::u16string>& list)
{
    std::u16string key = RealDevicePath(root);
    // The saved root goes first, so once there are 20 roots the one written longest ago falls off
    // the end.
    std::vector<RootRecentNotes> lists { { key, list } };
    for (RootRecentNotes& kept : LoadLists())
        if (kept.root != key && lists.size() < kRecentRootsMaximum)
            lists.push_back(std::move(kept));
    if (!SaveStringList(kListsValue, EncodeRecentNoteLists(lists)))
        return false;
    // The older single list has been taken over once its root's list is written.
    if (LoadStringList(kOldListValue) && OldListRoot(root) == key) {
        // The old value goes only after the new one is written, so a failed save loses nothing. A
        // failed delete is ignored, as loading looks for the root's own list first.
        RegistryKey registry;
        if (registry.Create())
            (void)registry.DeleteValue(kOldListValue);
    }
    return true;
}
