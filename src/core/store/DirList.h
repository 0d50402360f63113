// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-level listing of a folder's subfolders and notes, sorted for display: folders
// first, then by name ignoring case. Caret files and files of no note kind are left out.
// Optionally each item's URI and headline are recorded. Each list is independent, so lists
// may be built on different threads at once. A symbolic link to a folder is listed as a
// folder (users link folders into their notes) and says so in IsLink(); a walk that
// descends through listings should not enter it, or a link loop never ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DirList
{
public:
    // Options
    static constexpr uint32_t kWithURI = 1; // record each item's URI
    static constexpr uint32_t kWithHeadline = 2; // record each item's headline (implies a URI)
    // Only the listing, for one made on another thread ahead of a walk: no staging
    // leftover is removed, and with kWithHeadline no note is read for a headline its name
    // does not give (such a read may ask for the password); Scan then stops, false with
    // NeedsNoteReads().
    static constexpr uint32_t kOnlyList = 4;

    DirList() = default;
    DirList(const DirList&) = delete;
    DirList& operator=(const DirList&) = delete;

    // `uriPrefix` is the URI of the listed folder, ending in "/" (copied). False
    // (ERROR_NOT_ENOUGH_MEMORY) when memory runs out.
    [[nodiscard]] bool Init(uint32_t options, std::u16string_view uriPrefix = {});
    // Lists what the pattern finds (a folder's full path followed by "*.*"). A missing
    // folder lists nothing and succeeds. Headlines come from Repository::Instance()
    // (GetHeadline), which must be open. With headlines, an item URI that does not parse
    // or a headline the repository cannot give (a random-named note that cannot be
    // decrypted) fails the whole scan; items gathered so far stay until destruction.
    [[nodiscard]] bool Scan(std::u16string_view pattern);

    [[nodiscard]] size_t GetCount() const { return m_items.size(); }
    [[nodiscard]] std::u16string_view GetFileName(size_t i) const;
    // Empty without kWithURI.
    [[nodiscard]] std::u16string_view GetURI(size_t i) const;
    // Empty without kWithHeadline.
    [[nodiscard]] std::u16string_view GetHeadline(size_t i) const;
    [[nodiscard]] bool IsFolder(size_t i) const { return m_items[i].isFolder; }
    // True for an item that is a symbolic link (to a folder or to a note file).
    [[nodiscard]] bool IsLink(size_t i) const { return m_items[i].isLink; }
    // After a failed Scan with kOnlyList: it stopped for a note to read.
    [[nodiscard]] bool NeedsNoteReads() const { return m_needsNoteReads; }
    // After a Scan with kOnlyList: the folder holds leftovers of a killed run, which a
    // listing made where it is used removes.
    [[nodiscard]] bool SawLeftovers() const { return m_sawLeftovers; }

private:
    // Offsets into a pool; a listing never holds 4 G units of text (AppendToPool checks).
    struct Span
    {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct Item
    {
        Span name; // inside the URI when there is one
        Span uri;
        Span headline; // inside the name when the name gives it
        Span folded; // in m_folded, for sorting
        bool isFolder = false;
        bool isLink = false;
    };

    [[nodiscard]] Span AppendToPool(std::u16string_view text);
    [[nodiscard]] Span AppendFolded(std::u16string_view name);
    [[nodiscard]] std::u16string_view View(Span span) const;
    [[nodiscard]] std::u16string_view Folded(const Item& item) const;
    void Sort();

    uint32_t m_options = 0;
    bool m_needsNoteReads = false;
    bool m_sawLeftovers = false;
    std::u16string m_uriPrefix;
    std::vector<Item> m_items;
    // Texts are kept in one pool and addressed by offset, so growing it moves nothing
    // that an item refers to.
    std::u16string m_pool;
    std::u16string m_folded; // the names folded without case, until sorted
};
