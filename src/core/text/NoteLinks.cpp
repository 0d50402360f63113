// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/NoteLinks.h"

#include <array>

namespace {

// The prefix must be in lower case, because StartsWithNoCase folds only the text it is compared
// with.
struct Scheme
{
    std::u16string_view prefix;
    NoteLink::Kind kind;
};

// FindNoteLinks takes the first entry that matches. A scheme with a new first letter must also be
// added to the letter test there, or it will never be tried.
constexpr std::array<Scheme, 7> kSchemes = { {
    { u"https://", NoteLink::Kind::Web },
    { u"http://", NoteLink::Kind::Web },
    { u"ftp://", NoteLink::Kind::Web },
    { u"mailto:", NoteLink::Kind::Mail },
    { u"file:", NoteLink::Kind::File },
    { u"note:", NoteLink::Kind::Note },
    { u"vellu://", NoteLink::Kind::Note },
} };

// Folds ASCII letters only, which is enough for schemes and hex digits.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Units from 0x80 up count as word characters, so no link starts directly after an accented or
// Japanese letter.
bool IsWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
        || c == u'_' || c >= 0x80;
}

// Control characters, tab and line breaks fall under the first test; 0x3000 is the ideographic
// space and 0x00A0 the no-break space.
bool EndsLink(char16_t c)
{
    return c <= u' ' || c == u'"' || c == u'<' || c == u'>' || c == u'`' || c == 0x3000
        || c == 0x00A0;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i])
            return false;
    return true;
}

// The link's length once the sentence's punctuation and unmatched brackets are off.
size_t TrimEnd(std::u16string_view link, size_t minimum)
{
    size_t end = link.size();
    while (end > minimum) {
        char16_t last = link[end - 1];
        if (last == u'.' || last == u',' || last == u';' || last == u':' || last == u'!'
            || last == u'?' || last == u'\'') {
            --end;
            continue;
        }
        char16_t open = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : 0;
        if (!open)
            break;
        int depth = 0;
        for (size_t i = 0; i < end; ++i) {
            if (link[i] == open)
                ++depth;
            else if (link[i] == last)
                --depth;
        }
        if (depth >= 0)
            break;
        --end;
    }
    return end;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    c = Lower(c);
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// "%XX" escapes as UTF-8 bytes, decoded into UTF-16; nothing for a broken escape or
// bytes that are not UTF-8.
std::optional<std::u16string> PercentDecode(std::u16string_view text)
{
    std::u16string out;
    std::string bytes;
    // Decodes the bytes collected from a run of escapes. They are gathered first because one
    // character may span several, as in "%E3%81%82".
    auto flush = [&]() -> bool {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char lead = static_cast<unsigned char>(bytes[i]);
            size_t count = lead < 0x80 ? 1
                : (lead >> 5) == 6     ? 2
                : (lead >> 4) == 14    ? 3
                : (lead >> 3) == 30    ? 4
                                       : 0;
            if (count == 0 || i + count > bytes.size())
                return false;
            // The mask removes the length marker from the lead byte, leaving 5, 4 or 3 bits for
            // sequences of two, three or four bytes.
            char32_t code = count == 1 ? lead : lead & (0xFF >> (count + 1));
            for (size_t k = 1; k < count; ++k) {
                unsigned char next = static_cast<unsigned char>(bytes[i + k]);
                if ((next >> 6) != 2)
                    return false;
                code = (code << 6) | (next & 0x3F);
            }
            // Indexed by sequence length: the smallest value that needs that many bytes. "%C0%AF"
            // decodes to 0x2F, below 0x80, and is refused as overlong.
            static constexpr char32_t kLeast[] = { 0, 0, 0x80, 0x800, 0x10000 };
            if (code < kLeast[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)
                || code == 0)
                return false;
            if (code >= 0x10000) {
                code -= 0x10000;
                out += char16_t(0xD800 + (code >> 10));
                out += char16_t(0xDC00 + (code & 0x3FF));
            } else {
                out += char16_t(code);
            }
            i += count;
        }
        bytes.clear();
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            // Pending bytes go out before the literal character, which keeps the order and refuses
            // a sequence that a literal interrupts.
            if (!flush())
                return std::nullopt;
            out += text[i];
            continue;
        }
        // The bounds test covers both digits, and the second is read only when the first is valid,
        // so "%4" at the end is a broken escape.
        int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Text that ends in an escape still has bytes waiting here.
    if (!flush())
        return std::nullopt;
    return out;
}

} // namespace

std::vector<NoteLink> FindNoteLinks(std::u16string_view line)
{
    std::vector<NoteLink> links;
    size_t i = 0;
    while (i < line.size()) {
        char16_t c = Lower(line[i]);
        bool maybe = c == u'h' || c == u'f' || c == u'm' || c == u'n' || c == u'v';
        if (!maybe || (i > 0 && IsWordChar(line[i - 1]))) {
            ++i;
            continue;
        }
        const Scheme* found = nullptr;
        for (const Scheme& scheme : kSchemes)
            if (StartsWithNoCase(line.substr(i), scheme.prefix)) {
                found = &scheme;
                break;
            }
        if (!found) {
            ++i;
            continue;
        }
        size_t end = i + found->prefix.size();
        while (end < line.size() && !EndsLink(line[end]))
            ++end;
        size_t length = TrimEnd(line.substr(i, end - i), found->prefix.size());
        if (length > found->prefix.size()) {
            links.push_back({ i, length, found->kind });
            i += length;
        } else {
            i = end > i ? end : i + 1;
        }
    }
    return links;
}

std::optional<NoteLink> NoteLinkAt(std::u16string_view line, size_t column)
{
    for (const NoteLink& link : FindNoteLinks(line)) {
        // The end is inclusive, so a column just behind the last character still hits the link.
        if (column >= link.start && column <= link.start + link.length)
            return link;
        // Links come in ascending order, so none after this one can contain the column.
        if (link.start > column)
            break;
    }
    return std::nullopt;
}

std::optional<std::u16string> NoteLinkTarget(std::u16string_view link)
{
    constexpr std::u16string_view kNote = u"note:";
    constexpr std::u16string_view kStore = u"vellu://default/";
    std::u16string_view encoded;
    if (StartsWithNoCase(link, kNote))
        encoded = link.substr(kNote.size());
    else if (StartsWithNoCase(link, kStore))
        encoded = link.substr(kStore.size());
    else
        return std::nullopt;
    std::optional<std::u16string> path = PercentDecode(encoded);
    if (!path || path->empty())
        return std::nullopt;
    // Every part must be a name inside the root; a folder link ends in "/".
    std::u16string_view rest = *path;
    if (rest.back() == u'/')
        rest.remove_suffix(1);
    size_t from = 0;
    for (;;) {
        size_t slash = rest.find(u'/', from);
        std::u16string_view part = rest.substr(from, slash == rest.npos ? rest.npos : slash - from);
        // The check runs on decoded text, so "%2E%2E" is caught as ".." and "%2F" counts as a
        // separator. An empty part covers a leading or doubled slash. The explicit length 2 keeps
        // the NUL in the set of refused characters.
        if (part.empty() || part == u"." || part == u".."
            || part.find_first_of(std::u16string_view(u"\\\0", 2)) != part.npos)
            return std::nullopt;
        if (slash == rest.npos)
            break;
        from = slash + 1;
    }
    // Uses the full path rather than `rest`, so a folder link keeps its final slash.
    return std::u16string(kStore) + *path;
}
