#include "store/DirList.h"

#include <algorithm>
#include <new>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/NoCaseCompare.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"

namespace {

bool IsDotEntry(std::u16string_view name)
{
    return name == u"." || name == u"..";
}

} // namespace

bool DirList::Init(uint32_t options, std::u16string_view uriPrefix)
{
    try {
        m_options = options;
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
    Span span { m_pool.size(), text.size() };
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
        FindData data;
        // Only names and kinds are listed, so no entry needs a look of its own; the
        // listing is sorted here, so the platform need not sort it first.
        FindHandle find = FindFirstFile(pattern, &data, FindDetail::KindOnly, FindOrder::Host);
        if (find.IsValid()) {
            const bool withURI = (m_options & (kWithURI | kWithHeadline)) != 0;
            const bool withHeadline = (m_options & kWithHeadline) != 0;
            std::u16string uriText;
            std::u16string headline;
            do {
                if (IsDotEntry(data.name))
                    continue;
                Item item;
                item.isFolder = (data.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                item.isLink = (data.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                if (!item.isFolder) {
                    int kind = GetNoteFileKind(data.name);
                    if (kind != NOTE_FILE_PLAIN && kind != NOTE_FILE_ENCRYPTED)
                        continue;
                }
                if (withURI) {
                    uriText.assign(m_uriPrefix).append(data.name);
                    if (item.isFolder)
                        uriText.push_back(u'/');
                    item.uri = AppendToPool(uriText);
                }
                if (withHeadline) {
                    NoteURI uri;
                    if (!uri.Init(uriText))
                        return false;
                    if (!Repository::Instance().GetHeadline(uri, headline))
                        return false;
                    item.headline = AppendToPool(headline);
                }
                item.name = AppendToPool(data.name);
                item.folded = AppendFolded(data.name);
                m_items.push_back(item);
            } while (FindNextFile(find, &data));
        }
        Sort();
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

DirList::Span DirList::AppendFolded(std::u16string_view name)
{
    Span span { m_folded.size(), name.size() };
    for (char16_t c : name)
        m_folded.push_back(FoldCase(c));
    return span;
}

void DirList::Sort()
{
    // Each name is folded once, not at every comparison: comparing the folded names
    // unit by unit is CompareNoCase's order. Names equal but for case (possible on
    // this file system) keep a fixed order too.
    std::u16string_view folded(m_folded);
    std::sort(m_items.begin(), m_items.end(), [this, folded](const Item& a, const Item& b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        int order = folded.substr(a.folded.offset, a.folded.length)
                        .compare(folded.substr(b.folded.offset, b.folded.length));
        if (order != 0)
            return order < 0;
        return View(a.name) < View(b.name);
    });
    m_folded.clear();
}
