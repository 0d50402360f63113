// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions between UTF-16 and the system code page (platform/CodePage.h), and the
// UTF-8 decoder of the message file. Buffers are sized by the real conversion.
// The string conversions take the text up to its first NUL (or the end of the
// view), as the NUL-terminated strings they replace did. Characters the code page
// cannot hold become its default character; that is not reported. Failures return
// null/false with ERROR_NOT_ENOUGH_MEMORY (the platform's code otherwise).
// Note plain text must use the SecureWString/SecureAString variants.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SecureString.h"
#include "text/WString.h"

// Code-page bytes to a new UTF-16 string.
[[nodiscard]] WString ToWideString(std::string_view bytes);
// The same into a wiping holder (out is cleared first; null on failure).
[[nodiscard]] bool ToWideString(std::string_view bytes, SecureWString& out);

// UTF-16 text to new code-page bytes (no terminator in the result).
[[nodiscard]] std::optional<std::string> ToCodePageString(std::u16string_view text);
// The same into a wiping holder (out is cleared first; null on failure).
[[nodiscard]] bool ToCodePageString(std::u16string_view text, SecureAString& out);

// The characters of `text` that a save in the system code page cannot keep (it writes
// "?" for them), each once, in the order they first appear, at most `limit` of them; empty
// when every character is kept.
[[nodiscard]] std::u16string CharactersLostInCodePage(std::u16string_view text, size_t limit);

// True when converting the bytes to UTF-16 and back gives the same bytes: no byte the
// code page cannot decode (a Latin-1 "caf\xe9" under UTF-8) and no NUL. Text that does
// not round-trip would be changed by a save the user did not ask for. Exact, where
// SurvivesWideRoundTrip (below) is the quick test that may say no to text that would.
[[nodiscard]] bool RoundTripsThroughWide(std::string_view bytes);

// The first line of code-page text (up to CR, LF or the end) as UTF-16: what names a
// note, without converting the rest.
[[nodiscard]] bool ToWideFirstLine(std::string_view bytes, SecureWString& line);

// Number of UTF-16 characters the first n bytes convert to (NULs count as one each).
// Maps byte offsets in code-page text to the editor's character offsets.
[[nodiscard]] size_t CountWideChars(const char* bytes, size_t n);
[[nodiscard]] inline size_t CountWideChars(std::string_view bytes)
{
    return CountWideChars(bytes.data(), bytes.size());
}
// Number of code-page bytes the first n UTF-16 characters convert to.
[[nodiscard]] size_t CountCodePageBytes(const char16_t* text, size_t n);
[[nodiscard]] inline size_t CountCodePageBytes(std::u16string_view text)
{
    return CountCodePageBytes(text.data(), text.size());
}

// Whether converting `bytes` to UTF-16 and back gives exactly `bytes` again, decided
// without converting: no NUL, and plain ASCII in a UTF-8 or single-byte code page, or
// well-formed UTF-8 in the UTF-8 code page. False means "not known", not "changes".
[[nodiscard]] bool SurvivesWideRoundTrip(std::string_view bytes);

// A note's code-page text about to be written anew (encrypted, decrypted): `bytes`
// becomes what converting it to UTF-16 and back gives, and `firstLine` the UTF-16 text
// its headline is taken from (at least its first line). The whole text is converted
// only when the round trip could change a byte (SurvivesWideRoundTrip). False on
// failure (ERROR_NOT_ENOUGH_MEMORY), both holders then cleared.
[[nodiscard]] bool PrepareForRewrite(SecureAString& bytes, SecureWString& firstLine);

// UTF-8 bytes (up to the first NUL byte) to a new UTF-16 string: one-, two- and
// three-byte sequences only, without checks for overlong forms or surrogates. Any
// other byte makes the whole input invalid: null with ERROR_INVALID_DATA.
[[nodiscard]] WString DecodeUtf8(std::string_view bytes);

// UTF-16 to UTF-8 whatever the code page, into a wiping holder; a lone surrogate becomes
// U+FFFD. Throws std::bad_alloc when memory runs out.
[[nodiscard]] SecureAString Utf16ToUtf8(std::u16string_view text);
