// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/URIIterator.h"

#include <new>

#include "platform/LastError.h"
#include "store/NoteURI.h"

// Cuts a URI's path into segments, one per Next, copying each into m_segment and leaving
// m_position after the slash that ended it. First must follow Init: from position 0, Next would
// read the scheme.
bool URIIterator::Init()
{
    if (m_uri.IsNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    try {
        // Reserved once, so that the assigns in Next need not allocate.
        m_segment.reserve(m_uri.MaxSegmentLength() + 1);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    m_segment.clear();
    m_position = 0;
    m_leaf = false;
    return true;
}

void URIIterator::First()
{
    std::u16string_view text = m_uri.GetFullURI();
    std::u16string_view path = m_uri.GetPath();
    // Just after the "/" that follows the repository name.
    m_position = path.empty() ? text.size() : text.size() - path.size() + 1;
    Next();
}

void URIIterator::Next()
{
    std::u16string_view text = m_uri.GetFullURI();
    m_segment.clear();
    if (m_position >= text.size()) {
        m_leaf = true;
        return;
    }
    size_t slash = text.find(u'/', m_position);
    if (slash == std::u16string_view::npos) {
        m_segment.assign(text.substr(m_position));
        m_position = text.size();
        m_leaf = true;
    } else {
        // Empty for "a//b" after "a", which AtEnd reports as the end though text remains.
        m_segment.assign(text.substr(m_position, slash - m_position));
        m_position = slash + 1;
        m_leaf = false;
    }
}
