// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notes opened last, newest first, one list for each root folder, kept across starts
// in the "RecentNoteLists" value so that the window's File > Recent and `vellu-cli
// recent` show the same list. A note that is gone is left out wherever the list is read.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class RecentNotes
{
public:
    static constexpr size_t kMaximum = 10;
    // Whether the note a URI names is still there.
    using Exists = std::function<bool(std::u16string_view uri)>;

    explicit RecentNotes(Exists exists)
        : m_exists(std::move(exists))
    { }

    // The stored list, without the entries that are gone, doubled or beyond the maximum.
    void Load(const std::vector<std::u16string>& stored);
    // `uri` becomes the newest entry (an older entry of the same note leaves).
    void Add(std::u16string_view uri);
    // The entries still there, newest first.
    [[nodiscard]] std::vector<std::u16string> Present() const;
    [[nodiscard]] const std::vector<std::u16string>& Entries() const { return m_entries; }

private:
    Exists m_exists;
    std::vector<std::u16string> m_entries;
};

// The notes going back and forth in one session: Alt+Left and Alt+Right walk the notes
// opened, as a browser walks its pages. A note that is gone is skipped and dropped.
class NoteHistory
{
public:
    using Exists = RecentNotes::Exists;

    explicit NoteHistory(Exists exists)
        : m_exists(std::move(exists))
    { }

    // A note was opened. The one Target named moves the position there; any other starts
    // a new branch (the notes ahead are dropped).
    void Opened(std::u16string_view uri);
    // The note one step back (-1) or forward (+1), skipping gone notes; empty when there
    // is none. It becomes the position once it is Opened (a refused switch keeps it).
    [[nodiscard]] std::u16string Target(int direction);
    [[nodiscard]] bool CanGo(int direction) const;
    [[nodiscard]] const std::vector<std::u16string>& Entries() const { return m_entries; }
    [[nodiscard]] size_t Position() const { return m_position; }

private:
    Exists m_exists;
    std::vector<std::u16string> m_entries;
    size_t m_position = 0; // index of the open note's entry (0 while empty)
    std::u16string m_pending; // the note Target named, until it is opened
    size_t m_pendingIndex = 0;
};

// Whether the "vellu://default/..." URI names a note file that exists.
[[nodiscard]] bool NoteFileExists(std::u16string_view uri);

// The list of one root folder as stored.
struct RootRecentNotes
{
    std::u16string root; // as RealDevicePath gives it
    std::vector<std::u16string> notes;

    bool operator==(const RootRecentNotes&) const = default;
};
// The roots whose lists are kept: the ones written last.
inline constexpr size_t kRecentRootsMaximum = 20;

// The notes opened last below the root folder `root` (a device path). The single list
// stored before the lists were kept per root ("RecentNotes") is the list of the root
// folder in the settings ("TopDir"; `root` when there is none) until that root's list
// is written.
[[nodiscard]] std::vector<std::u16string> LoadRecentNoteList(std::u16string_view root);
// Stores `list` as the list of `root`, which becomes the newest of the roots.
[[nodiscard]] bool SaveRecentNoteList(
    std::u16string_view root, const std::vector<std::u16string>& list);

// The stored form, a string list: for each root, the last written first, the root, the
// number of its notes in decimal, its notes. Decoding keeps what comes before a damaged
// entry, each root once, at most kRecentRootsMaximum roots and RecentNotes::kMaximum
// notes a root.
[[nodiscard]] std::vector<RootRecentNotes> DecodeRecentNoteLists(
    const std::vector<std::u16string>& stored);
[[nodiscard]] std::vector<std::u16string> EncodeRecentNoteLists(
    const std::vector<RootRecentNotes>& lists);
