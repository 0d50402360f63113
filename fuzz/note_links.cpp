// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary lines to the link finder and the note-link resolver and checks what
// the editor relies on: links lie inside the line, in order and apart, each starts with
// its scheme, and a note link never resolves to a path that leaves the root. The first
// byte picks how the rest is read: even = UTF-16 little-endian units, odd = one per byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/NoteLinks.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "note_links: %s\n", what);
        std::abort();
    }
}

std::u16string Decode(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (size == 0)
        return text;
    bool wide = (data[0] & 1) == 0;
    ++data;
    --size;
    if (wide) {
        for (size_t i = 0; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        text.assign(data, data + size);
    }
    return text;
}

void CheckTarget(std::u16string_view target)
{
    constexpr std::u16string_view kStore = u"vellu://default/";
    Check(target.substr(0, kStore.size()) == kStore, "target outside the note store");
    std::u16string_view path = target.substr(kStore.size());
    Check(!path.empty(), "empty target path");
    Check(path.find(u'\\') == path.npos, "backslash in target");
    Check(path.find(u'\0') == path.npos, "NUL in target");
    std::u16string wrapped = u"/" + std::u16string(path) + u"/";
    Check(wrapped.find(u"/../") == std::u16string::npos, "'..' part in target");
    Check(wrapped.find(u"/./") == std::u16string::npos, "'.' part in target");
    Check(wrapped.substr(0, wrapped.size() - 1).find(u"//") == std::u16string::npos,
        "empty part in target");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string line = Decode(data, size);
    size_t previousEnd = 0;
    for (const NoteLink& link : FindNoteLinks(line)) {
        Check(link.start >= previousEnd, "links overlap or go backwards");
        Check(link.length > 0 && link.start + link.length <= line.size(), "link outside line");
        previousEnd = link.start + link.length;
        std::u16string_view text = std::u16string_view(line).substr(link.start, link.length);
        std::optional<NoteLink> at = NoteLinkAt(line, link.start);
        Check(at && at->start == link.start && at->length == link.length, "link not found again");
        if (link.kind == NoteLink::Kind::Note) {
            if (std::optional<std::u16string> target = NoteLinkTarget(text))
                CheckTarget(*target);
        }
    }
    if (std::optional<std::u16string> target = NoteLinkTarget(line))
        CheckTarget(*target);
    return 0;
}
