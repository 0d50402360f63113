// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/MessageManager.h"

#include <cstdio>
#include <new>
#include <string>

#include "messages/BuiltinMessages.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"
#include "text/CodePageText.h"

namespace {

// Keeps a table of numbered texts as views into either the built-in array or one decoded file
// buffer that the table owns. A load first points the slots at the built-in texts, then decodes
// the file, cuts it at CR LF and unescapes each line in place, so no text needs its own
// allocation. Slots the file does not reach keep their built-in text. The getters differ in how
// they treat NULs inside a text.
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

// Applies the escapes of one line in place; returns its new length.
size_t Unescape(char16_t* line, size_t length)
{
    // `w` never passes `r`, since an escape reads two units and writes one, so unread text is not
    // overwritten.
    size_t w = 0;
    size_t r = 0;
    while (r < length) {
        char16_t c = line[r];
        if (c == u'\\' && r + 1 < length) {
            char16_t replacement = 0;
            bool escape = true;
            switch (line[r + 1]) {
            case u'0':
                replacement = u'\0';
                break;
            case u'\\':
                replacement = u'\\';
                break;
            case u'n':
                replacement = kLF;
                break;
            case u'r':
                replacement = kCR;
                break;
            case u't':
                replacement = u'\t';
                break;
            default:
                // An unknown escape such as \q keeps its backslash, and the next round copies the
                // letter.
                escape = false;
                break;
            }
            if (escape) {
                line[w++] = replacement;
                // Skipping both units keeps the second backslash of a pair from opening another
                // escape: \\n gives a backslash and an n, not a line feed.
                r += 2;
                continue;
            }
        }
        line[w++] = c;
        ++r;
    }
    // Needs one writable unit past the line: the zeroed CR, or the buffer's terminator for a last
    // line without CR LF.
    line[w] = u'\0';
    return w;
}

} // namespace

MessageManager& MessageManager::Instance()
{
    static MessageManager instance;
    return instance;
}

MessageManager::MessageManager()
{
    BindBuiltins();
}

void MessageManager::BindBuiltins()
{
    for (unsigned n = 1; n <= kCount; ++n)
        m_slots[n] = kBuiltinMessages[n];
}

void MessageManager::ResetForTests()
{
    BindBuiltins();
    m_fileText.reset();
}

void MessageManager::Load()
{
    BindBuiltins();
    std::u16string path = ProgramFolder() + kFileName;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        ErrorCode error = GetLastError();
        // A missing file or folder is no error and goes unreported.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            ReportIgnoredFile(path, 0, "cannot be read (error " + std::to_string(error) + ")");
        return;
    }
    unsigned badLine = 0;
    // `badLine` stays 0 when the buffer cannot be allocated, which selects the memory message.
    if (!LoadFromBytes(bytes, &badLine))
        ReportIgnoredFile(path, badLine, badLine ? "not valid UTF-8" : "not enough memory");
}

void MessageManager::ReportIgnoredFile(
    std::u16string_view path, unsigned line, const std::string& reason)
{
    // A translator's file that silently does nothing is hard to mend: say where and why.
    std::string where = ToHostPath(path);
    if (line)
        where += ":" + std::to_string(line);
    std::fprintf(stderr, "%s: %s; the file is ignored and the built-in texts are used\n",
        where.c_str(), reason.c_str());
}

unsigned MessageManager::FirstInvalidLine(std::string_view fileBytes)
{
    // Numbered as an editor numbers them (a line ends at LF).
    unsigned line = 1;
    size_t start = 0;
    while (start <= fileBytes.size()) {
        // The byte 0x0A never occurs inside a multi-byte UTF-8 sequence, so each line can be
        // decoded on its own.
        size_t end = fileBytes.find('\n', start);
        size_t stop = end == std::string_view::npos ? fileBytes.size() : end;
        if (DecodeUtf8(fileBytes.substr(start, stop - start)).IsNull())
            return line;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
        ++line;
    }
    return 0;
}

bool MessageManager::LoadFromBytes(std::string_view fileBytes, unsigned* badLine)
{
    // Rebinding comes before the reset so that no slot is left pointing into the freed buffer,
    // even when decoding fails below.
    BindBuiltins();
    m_fileText.reset();

    WString decoded = DecodeUtf8(fileBytes);
    if (decoded.IsNull()) {
        if (badLine)
            *badLine = FirstInvalidLine(fileBytes);
        return false;
    }
    const size_t length = decoded.Length();
    char16_t* text = new (std::nothrow) char16_t[length + 1];
    if (!text)
        return false;
    std::char_traits<char16_t>::copy(text, decoded.Get(), length + 1);
    m_fileText.reset(text);

    // Split at CR LF. Line 1 is always taken, even when empty; a CR LF at the very
    // end adds no empty line; lines after the last text are ignored.
    std::array<size_t, kCount + 1> start {};
    std::array<size_t, kCount + 1> end {};
    unsigned taken = 1;
    start[1] = 0;
    end[1] = length;
    // With A CR LF B CR LF (6 units), the first hit ends text 1 at 1 and starts text 2 at 3; the
    // second ends text 2 at 4 and stops, as `next` is 6. A lone CR or LF stays part of its text.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != kCR || i + 1 >= length || text[i + 1] != kLF)
            continue;
        text[i] = u'\0';
        text[i + 1] = u'\0';
        end[taken] = i;
        size_t next = i + 2;
        if (taken == kCount || next >= length)
            break;
        ++taken;
        start[taken] = next;
        end[taken] = length;
        i = next - 1;
    }

    // Escapes are applied only after the split, so an escaped \r\n puts a line break inside a text
    // instead of starting the next one. The view stores the length because \0 can put NULs in the
    // middle.
    for (unsigned n = 1; n <= taken; ++n) {
        size_t lineLength = Unescape(text + start[n], end[n] - start[n]);
        m_slots[n] = std::u16string_view(text + start[n], lineLength);
    }
    return true;
}

const char16_t* MessageManager::Get(unsigned number) const
{
    if (number == 0 || number > kCount)
        return nullptr;
    return m_slots[number].data();
}

std::u16string_view MessageManager::GetView(unsigned number) const
{
    std::u16string_view full = GetFull(number);
    size_t nul = full.find(u'\0');
    return nul == std::u16string_view::npos ? full : full.substr(0, nul);
}

std::u16string_view MessageManager::GetFull(unsigned number) const
{
    if (number == 0 || number > kCount)
        return {};
    return m_slots[number];
}

std::vector<std::u16string_view> MessageManager::GetList(unsigned number) const
{
    std::vector<std::u16string_view> parts;
    std::u16string_view rest = GetFull(number);
    // A, NUL, NUL, B gives three parts, the middle one empty; after a NUL at the end `rest` is
    // empty and the loop stops.
    while (!rest.empty()) {
        size_t nul = rest.find(u'\0');
        if (nul == std::u16string_view::npos) {
            parts.push_back(rest);
            break;
        }
        parts.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    return parts;
}
