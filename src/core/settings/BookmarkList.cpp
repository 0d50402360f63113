// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/BookmarkList.h"

#include <new>

#include "platform/LastError.h"
#include "store/NoteURI.h"
#include "store/Repository.h"

namespace {

// How an empty URI is stored: the list format cannot hold an empty string.
constexpr std::u16string_view kEmptyUriPlaceholder = u"\\";

} // namespace

// The source is tested for being empty here, once, so Add and AddKeeping can call it
// unconditionally. The default asks for the Repository instance at each title lookup, not at
// construction.
BookmarkList::BookmarkList(HeadlineSource source)
    : m_source(std::move(source))
{
    if (!m_source) {
        m_source = [](const NoteURI& uri, std::u16string& headline) {
            return Repository::Instance().GetHeadline(uri, headline);
        };
    }
}

bool BookmarkList::Init(uint16_t firstId)
{
    m_records.clear();
    m_firstId = firstId;
    m_nextId = firstId;
    return true;
}

// Numbering starts over, so an identifier handed out before can later name a different record.
void BookmarkList::Clear()
{
    m_records.clear();
    m_records.shrink_to_fit();
    m_nextId = m_firstId;
}

// Records are never removed one by one, so the range has no gaps: with first id 41000 and three
// records, 41000 to 41002 match. In an empty list both bounds are equal and nothing matches.
bool BookmarkList::IsBookmarkId(uint32_t commandId) const
{
    return commandId >= m_firstId && commandId < m_nextId;
}

const BookmarkRecord* BookmarkList::Append(std::u16string_view uri, std::u16string title)
{
    // Identifiers are 16-bit command numbers; the last one is never handed out, so that
    // the next id stays above every owned one.
    if (m_nextId == 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        m_records.push_back(BookmarkRecord { m_nextId, std::u16string(uri), std::move(title) });
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Counted up only after the record is stored, so a failed append uses up no identifier.
    ++m_nextId;
    return &m_records.back();
}

const BookmarkRecord* BookmarkList::Add(std::u16string_view uri)
{
    NoteURI parsed;
    if (!parsed.Init(uri))
        return nullptr;
    std::u16string title;
    if (!m_source(parsed, title))
        return nullptr;
    return Append(uri, std::move(title));
}

const BookmarkRecord* BookmarkList::AddKeeping(std::u16string_view uri)
{
    NoteURI parsed;
    std::u16string title;
    // A source that fails may already have written to the title; the fallback replaces it whole.
    if (!parsed.Init(uri) || !m_source(parsed, title))
        title = FallbackTitle(uri);
    return Append(uri, std::move(title));
}

std::u16string BookmarkList::FallbackTitle(std::u16string_view uri)
{
    NoteURI parsed;
    std::u16string name;
    if (parsed.Init(uri) && parsed.GetBaseName(name) && !name.empty())
        return name;
    if (uri.empty())
        return std::u16string(kEmptyUriPlaceholder);
    return std::u16string(uri);
}

const BookmarkRecord* BookmarkList::Find(uint32_t commandId) const
{
    for (const BookmarkRecord& record : m_records) {
        if (record.id == commandId)
            return &record;
    }
    return nullptr;
}

bool BookmarkList::Load(const std::vector<std::u16string>& stored)
{
    // Renumbering follows from this: the third stored entry gets first id + 2.
    Clear();
    for (const std::u16string& text : stored) {
        std::u16string_view uri = text == kEmptyUriPlaceholder ? std::u16string_view() : text;
        if (!AddKeeping(uri))
            return false;
    }
    return true;
}

// Titles are left out, since Load computes them again from the URIs.
std::vector<std::u16string> BookmarkList::Serialize() const
{
    std::vector<std::u16string> list;
    list.reserve(m_records.size());
    for (const BookmarkRecord& record : m_records)
        list.push_back(record.uri.empty() ? std::u16string(kEmptyUriPlaceholder) : record.uri);
    return list;
}
