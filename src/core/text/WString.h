// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An owned UTF-16 string that may be absent (null), with the small path and name
// edits the note store needs. No wiping: never hold a password or a note's plain
// text in one (use SecureWString). Every operation that allocates returns false on
// exhaustion with ERROR_NOT_ENOUGH_MEMORY; Append alone keeps the old value then,
// the others leave the string null.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class WString
{
public:
    WString() = default;
    WString(const WString&) = default;
    WString& operator=(const WString&) = default;
    WString(WString&&) noexcept = default;
    WString& operator=(WString&&) noexcept = default;
    ~WString() = default;

    // Frees the old string and makes room for n characters, all NUL; write them
    // through Data() and call TruncateAtNul() (or Truncate) when done.
    [[nodiscard]] bool Alloc(size_t n);
    // A copy of s (empty, not null, for an empty s).
    [[nodiscard]] bool Set(std::u16string_view s);
    // A copy of other, null included.
    [[nodiscard]] bool Set(const WString& other);
    // The old string followed by s; with no string, the same as Set(s).
    [[nodiscard]] bool Append(std::u16string_view s);
    // Concatenations; Join(root, u"\\", relativePath) builds a full path.
    [[nodiscard]] bool Join(std::u16string_view a, std::u16string_view b);
    [[nodiscard]] bool Join(std::u16string_view a, std::u16string_view b, std::u16string_view c);
    [[nodiscard]] bool Join(
        std::u16string_view a, std::u16string_view b, std::u16string_view c, std::u16string_view d);
    // The path up to and including its last backslash; empty when it has none.
    [[nodiscard]] bool SetDirectoryPart(std::u16string_view path);
    // The last part of the path without the extension after its last dot (a dot in
    // a folder name does not count); without such a dot, the whole last part.
    [[nodiscard]] bool SetBaseName(std::u16string_view path);

    // Removes the last 4 characters (".txt", ".chi", ".chs") when longer than 4.
    void CutExtension();
    // "memo(12)" and "memo()" become "memo"; anything else is left alone.
    void StripNumberSuffix();
    // Removes every trailing backslash.
    void StripTrailingBackslashes();
    // Cuts the string at its first NUL (after writing through Data()).
    void TruncateAtNul();
    // Keeps the first n characters (n beyond the length changes nothing).
    void Truncate(size_t n);

    // Back to null.
    void Reset() { m_text.reset(); }
    [[nodiscard]] bool IsNull() const { return !m_text.has_value(); }
    [[nodiscard]] bool Empty() const { return !m_text || m_text->empty(); }
    [[nodiscard]] size_t Length() const { return m_text ? m_text->size() : 0; }
    // NUL-terminated text, or nullptr when null.
    [[nodiscard]] const char16_t* Get() const { return m_text ? m_text->c_str() : nullptr; }
    // Writable characters (Length() of them plus the terminator), nullptr when null.
    [[nodiscard]] char16_t* Data() { return m_text ? m_text->data() : nullptr; }
    // The text; empty for null.
    [[nodiscard]] std::u16string_view View() const
    {
        return m_text ? std::u16string_view(*m_text) : std::u16string_view();
    }
    // Moves the text out; the WString is null afterwards.
    [[nodiscard]] std::optional<std::u16string> Take();

    bool operator==(const WString& other) const = default;

private:
    // Replaces the value; false (and null) when building it ran out of memory.
    template <typename Build> bool Replace(Build build);

    std::optional<std::u16string> m_text;
};

// A heap copy of s (never null unless memory ran out).
[[nodiscard]] WString DuplicateString(std::u16string_view s);
