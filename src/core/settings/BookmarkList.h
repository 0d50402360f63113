// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bookmarks of the running program: records in menu order, each with its own menu
// command identifier. The list owns exactly the identifiers from the first id up to,
// not including, the next id; loading renumbers from the first id.
//
// Titles are computed from the URI (the note store's headline). `Add` refuses an item
// whose title cannot be had; `Load` and `AddKeeping` keep such an entry under a fallback
// title (its file name, or the URI itself) so that stored bookmarks are never dropped.
// Failures return null/false with the last error (ERROR_INVALID_DATA for a text that
// is not a URI, ERROR_NOT_ENOUGH_MEMORY when no identifier or memory is left, or the
// note store's error for the title).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class NoteURI;

struct BookmarkRecord
{
    uint16_t id = 0;
    std::u16string uri;
    std::u16string title;
};

class BookmarkList
{
public:
    // The title of an item; false (with the last error) when it cannot be computed.
    using HeadlineSource = std::function<bool(const NoteURI& uri, std::u16string& headline)>;

    static constexpr uint16_t kFirstBookmarkId = 41000;

    // Without a source the titles come from Repository::Instance().
    explicit BookmarkList(HeadlineSource source = {});

    [[nodiscard]] bool Init(uint16_t firstId);
    void Clear();
    [[nodiscard]] bool IsBookmarkId(uint32_t commandId) const;
    // The new record (valid until the list changes), or null: nothing appended.
    [[nodiscard]] const BookmarkRecord* Add(std::u16string_view uri);
    // As Add, but an entry whose URI does not parse or whose title fails is kept with a
    // fallback title. Null only when no identifier or memory is left.
    [[nodiscard]] const BookmarkRecord* AddKeeping(std::u16string_view uri);
    [[nodiscard]] const BookmarkRecord* Find(uint32_t commandId) const;
    [[nodiscard]] size_t Count() const { return m_records.size(); }
    [[nodiscard]] const BookmarkRecord& Get(size_t index) const { return m_records[index]; }
    [[nodiscard]] uint16_t FirstId() const { return m_firstId; }
    [[nodiscard]] uint16_t NextId() const { return m_nextId; }

    // Clear, then AddKeeping for each string in order ("\" stands for an empty URI).
    // False when an entry could not be kept at all; the entries before it stay.
    [[nodiscard]] bool Load(const std::vector<std::u16string>& stored);
    // Every URI in list order, an empty one written as "\".
    [[nodiscard]] std::vector<std::u16string> Serialize() const;

    // The title a kept entry shows when its own cannot be computed.
    [[nodiscard]] static std::u16string FallbackTitle(std::u16string_view uri);

private:
    [[nodiscard]] const BookmarkRecord* Append(std::u16string_view uri, std::u16string title);

    HeadlineSource m_source;
    uint16_t m_firstId = kFirstBookmarkId;
    uint16_t m_nextId = kFirstBookmarkId;
    std::vector<BookmarkRecord> m_records;
};
