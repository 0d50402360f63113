// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteURI.h"

#include <new>

#include "platform/LastError.h"
#include "store/NoCaseCompare.h"

namespace {

constexpr size_t kSchemeLength = 8; // "vellu://"

bool EndsWith(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool FailInvalid()
{
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

bool FailNoMemory()
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

} // namespace

bool NoteURI::Init(std::u16string_view text)
{
    if (text.size() < kSchemeLength
        || !EqualsAsciiNoCase(text.substr(0, kSchemeLength), kURIScheme))
        return FailInvalid();

    // Slashes never occur inside a surrogate pair, so stepping by units finds the same ones.
    size_t longest = 0;
    size_t run = 0;
    bool slashSeen = false;
    for (size_t i = kSchemeLength; i < text.size(); ++i) {
        if (text[i] == u'/') {
            slashSeen = true;
            if (run > longest)
                longest = run;
            run = 0;
        } else {
            ++run;
        }
    }
    // The last segment has no slash to close it, so it is compared after the loop.
    if (run > longest)
        longest = run;
    if (!slashSeen)
        return FailInvalid();

    // Filled before the members change, so a failure keeps the old address, and text that views
    // this object's own m_text is still intact while Set reads it.
    SharedString stored;
    if (!stored.Set(text))
        return FailNoMemory();
    m_text = std::move(stored);
    m_maxSegment = longest;
    return true;
}

bool NoteURI::InitByNotePath(std::u16string_view relativePath)
{
    std::u16string text;
    try {
        // One leading backslash is dropped, so \dir\a.txt and dir\a.txt give the same address.
        if (!relativePath.empty() && relativePath.front() == u'\\')
            relativePath.remove_prefix(1);
        text.reserve(kDefaultRepositoryURI.size() + relativePath.size());
        text.append(kDefaultRepositoryURI);
        for (char16_t c : relativePath)
            text.push_back(c == u'\\' ? u'/' : c);
    } catch (const std::bad_alloc&) {
        return FailNoMemory();
    }
    return Init(text);
}

std::u16string_view NoteURI::GetFullURI() const
{
    return m_text.View();
}

size_t NoteURI::RepositorySlash() const
{
    // The search starts behind the scheme, whose own slashes at positions 6 and 7 would be found
    // first.
    return m_text.View().find(u'/', kSchemeLength);
}

bool NoteURI::GetRepositoryName(std::u16string& name) const
{
    if (IsNull())
        return FailInvalid();
    try {
        name.assign(m_text.View().substr(kSchemeLength, RepositorySlash() - kSchemeLength));
        return true;
    } catch (const std::bad_alloc&) {
        return FailNoMemory();
    }
}

std::u16string_view NoteURI::GetPath() const
{
    if (IsNull())
        return {};
    // Keeps the leading slash, unlike GetFilePath.
    return m_text.View().substr(RepositorySlash());
}

bool NoteURI::IsEncrypted() const
{
    std::u16string_view text = m_text.View();
    return text.size() >= 5 && (EndsWith(text, u".chi") || EndsWith(text, u".chs"));
}

bool NoteURI::IsLeaf() const
{
    if (IsNull())
        return false;
    std::u16string_view text = m_text.View();
    // The root and an address ending in a slash, which stands for a folder, are not leaves.
    return RepositorySlash() + 1 < text.size() && text.back() != u'/';
}

bool NoteURI::IsRoot() const
{
    if (IsNull())
        return false;
    return RepositorySlash() + 1 == m_text.View().size();
}

bool NoteURI::GetParent(NoteURI& parent) const
{
    if (IsNull())
        return FailInvalid();
    std::u16string_view text = m_text.View();
    size_t slash = RepositorySlash();
    // The last "/" that is not the text's last character, after the repository name.
    size_t found = std::u16string_view::npos;
    for (size_t i = slash + 1; i + 1 < text.size(); ++i) {
        if (text[i] == u'/')
            found = i;
    }
    size_t end = found == std::u16string_view::npos ? slash : found;
    // The slash itself is kept, because Init refuses a repository name without one.
    return parent.Init(text.substr(0, end + 1));
}

bool NoteURI::GetFilePath(std::u16string& path) const
{
    if (IsNull())
        return FailInvalid();
    try {
        // Starts after the slash, so the root gives an empty path and still succeeds.
        std::u16string_view rest = m_text.View().substr(RepositorySlash() + 1);
        path.assign(rest);
        for (char16_t& c : path) {
            if (c == u'/')
                c = u'\\';
        }
        return true;
    } catch (const std::bad_alloc&) {
        return FailNoMemory();
    }
}

bool NoteURI::GetBaseName(std::u16string& name) const
{
    if (IsNull())
        return FailInvalid();
    std::u16string_view text = m_text.View();
    size_t slash = RepositorySlash();
    size_t found = slash;
    for (size_t i = slash; i + 1 < text.size(); ++i) {
        if (text[i] == u'/')
            found = i;
    }
    std::u16string_view segment = text.substr(found + 1);
    if (!segment.empty() && segment.back() == u'/')
        segment.remove_suffix(1);
    try {
        name.assign(segment);
        return true;
    } catch (const std::bad_alloc&) {
        return FailNoMemory();
    }
}

bool NoteURI::IsSameItem(const NoteURI& other) const
{
    return IsSameItem(other.GetFullURI());
}

bool NoteURI::IsSameItem(std::u16string_view other) const
{
    // A null address equals nothing, not even another null one.
    return !IsNull() && EqualsNoCase(m_text.View(), other);
}
