// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DirList.h"

#include <algorithm>
#include <new>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/NoCaseCompare.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/StagingFiles.h"
#include "store/StorePath.h"

bool DirList::Init(uint32_t options, std::u16string_view uriPrefix)
{
    try {
        m_options = options;
        m_needsNoteReads = false;
        m_sawLeftovers = false;
        m_uriPrefix.assign(uriPrefix);
        m_items.clear();
        m_pool.clear();
        m_folded.clear();
        m_items.reserve(50);
        m_pool.reserve(200);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

DirList::Span DirList::AppendToPool(std::u16string_view text)
{
    if (m_pool.size() + text.size() >= UINT32_MAX)
        throw std::bad_alloc();
    Span span { uint32_t(m_pool.size()), uint32_t(text.size()) };
    m_pool.append(text);
    m_pool.push_back(u'\0');
    return span;
}

std::u16string_view DirList::View(Span span) const
{
    return std::u16string_view(m_pool).substr(span.offset, span.length);
}

std::u16string_view DirList::GetFileName(size_t i) const
{
    return View(m_items[i].name);
}

std::u16string_view DirList::GetURI(size_t i) const
{
    return View(m_items[i].uri);
}

std::u16string_view DirList::GetHeadline(size_t i) const
{
    return View(m_items[i].headline);
}

bool DirList::Scan(std::u16string_view pattern)
{
    try {
        const bool withURI = (m_options & (kWithURI | kWithHeadline)) != 0;
        const bool withHeadline = (m_options & kWithHeadline) != 0;
        const Repository& repository = Repository::Instance();
        // A URI that starts with a valid one is valid, so a valid prefix vouches for
        // every item's URI, and a headline the name gives needs no URI at all.
        bool prefixValid = false;
        if (withHeadline) {
            NoteURI probe;
            prefixValid = probe.Init(m_uriPrefix);
        }
        // Items whose headline the repository must read, after the folder is read.
        std::vector<size_t> unnamed;
        bool leftovers = false;
        // Only names and kinds are listed, so no entry needs a look of its own; the
        // listing is sorted here, so the platform need not sort it first.
        bool listed
            = ListFolderEntries(pattern, [&](std::u16string_view name, uint32_t attributes) {
                  // Hidden names belong to other programs (".git") or are our staging.
                  if (IsHiddenName(name) || IsStagingFileName(name)) {
                      leftovers |= IsStagingFileName(name);
                      return true;
                  }
                  Item item;
                  item.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                  item.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                  if (!item.isFolder) {
                      int kind = GetNoteFileKind(name);
                      if (kind != NOTE_FILE_PLAIN && kind != NOTE_FILE_ENCRYPTED)
                          return true;
                  }
                  // The URI is the prefix, the name and a folder's slash: the name is kept
                  // once, inside it.
                  if (withURI) {
                      item.uri = AppendToPool(m_uriPrefix);
                      m_pool.pop_back();
                      item.name = AppendToPool(name);
                      item.uri.length += item.name.length;
                      if (item.isFolder) {
                          m_pool.back() = u'/';
                          m_pool.push_back(u'\0');
                          ++item.uri.length;
                      }
                  } else {
                      item.name = AppendToPool(name);
                  }
                  std::u16string_view known;
                  if (withHeadline) {
                      if (prefixValid && repository.HeadlineOfName(name, item.isFolder, known))
                          item.headline
                              = Span { uint32_t(item.name.offset + (known.data() - name.data())),
                                    uint32_t(known.size()) };
                      else
                          unnamed.push_back(m_items.size());
                  }
                  item.folded = AppendFolded(name);
                  m_items.push_back(item);
                  return true;
              });
        if (!listed) {
            // A folder that cannot be listed (a path longer than the system takes) is
            // an error, never an empty folder.
            ErrorCode error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND
                && error != ERROR_NO_MORE_FILES)
                return false;
        }
        m_sawLeftovers = leftovers;
        if (!unnamed.empty() && (m_options & kOnlyList)) {
            m_needsNoteReads = true;
            SetLastError(ERROR_MORE_DATA);
            return false;
        }
        std::u16string headline;
        for (size_t i : unnamed) {
            NoteURI uri;
            if (!uri.Init(View(m_items[i].uri)))
                return false;
            // A note that cannot be read (a damaged file, a cancelled password) is
            // listed by its file name; the rest of the folder still shows.
            if (!Repository::Instance().GetHeadline(uri, headline))
                headline.assign(View(m_items[i].name));
            m_items[i].headline = AppendToPool(headline);
        }
        if (leftovers && !(m_options & kOnlyList))
            (void)CleanStagingLeftovers(FolderPrefix(pattern));
        Sort();
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

DirList::Span DirList::AppendFolded(std::u16string_view name)
{
    Span span { uint32_t(m_folded.size()), uint32_t(name.size()) };
    size_t at = m_folded.size();
    m_folded.resize(at + name.size());
    char16_t* to = m_folded.data() + at;
    for (char16_t c : name) {
        // FoldCase, with ASCII (nearly every name) folded here.
        if (c < 0x80)
            *to++ = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        else
            *to++ = FoldCase(c);
    }
    return span;
}

std::u16string_view DirList::Folded(const Item& item) const
{
    return std::u16string_view(m_folded).substr(item.folded.offset, item.folded.length);
}

void DirList::Sort()
{
    // Each name is folded once, not at every comparison: comparing the folded names
    // unit by unit is CompareNoCase's order. Names equal but for case (possible on
    // this file system) keep a fixed order too.
    size_t shared = 0; // folded units all names begin with
    if (!m_items.empty()) {
        std::u16string_view first = Folded(m_items.front());
        shared = first.size();
        for (const Item& item : m_items) {
            std::u16string_view folded = Folded(item);
            size_t n = std::min(shared, folded.size());
            size_t k = 0;
            while (k < n && folded[k] == first[k])
                ++k;
            shared = k;
            if (shared == 0)
                break;
        }
    }
    // Most comparisons are settled by a number: the next eight folded units after the
    // shared start, a byte each. A unit beyond ASCII counts 0x80 and ends the number
    // (zeros follow), as does the end of the name (units are never 0): a smaller number
    // is a smaller name. Equal numbers were cut at the same unit, so the names compare
    // on from there.
    struct Order
    {
        uint64_t key;
        uint32_t rest; // offset in m_folded where the number ended
        uint32_t restLength;
        uint32_t item;
        bool file;
    };
    std::vector<Order> order;
    order.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        std::u16string_view folded = Folded(m_items[i]);
        uint64_t key = 0;
        size_t k = shared;
        int byte = 0;
        for (; byte < 8; ++byte, ++k) {
            uint64_t unit = k < folded.size() ? folded[k] : 0;
            if (unit >= 0x80) {
                key = (key << 8) | 0x80;
                key <<= 8 * (7 - byte);
                break;
            }
            key = (key << 8) | unit;
        }
        size_t rest = std::min(k, folded.size());
        order.push_back(Order { key, uint32_t(m_items[i].folded.offset + rest),
            uint32_t(folded.size() - rest), uint32_t(i), !m_items[i].isFolder });
    }
    const char16_t* folded = m_folded.data();
    std::sort(order.begin(), order.end(), [this, folded](const Order& a, const Order& b) {
        if (a.file != b.file)
            return b.file;
        if (a.key != b.key)
            return a.key < b.key;
        int byFold = std::u16string_view(folded + a.rest, a.restLength)
                         .compare(std::u16string_view(folded + b.rest, b.restLength));
        if (byFold != 0)
            return byFold < 0;
        return View(m_items[a.item].name) < View(m_items[b.item].name);
    });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (const Order& at : order)
        sorted.push_back(m_items[at.item]);
    m_items.swap(sorted);
    m_folded.clear();
}
