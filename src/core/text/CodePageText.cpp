// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/CodePageText.h"

#include <climits>
#include <new>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/LastError.h"

namespace {

// The part of a NUL-terminated string that a view holds.
template <typename Char> std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text)
{
    // A text without a NUL comes back whole. With one at index 3, only units 0 to 2 remain, so the
    // platform never sees the NUL or what follows it.
    size_t nul = text.find(Char(0));
    return nul == std::basic_string_view<Char>::npos ? text : text.substr(0, nul);
}

// The platform calls take lengths as int, so a larger size_t must be refused before the cast. The
// last error is set here because no platform call has run to set one.
bool FitsInt(size_t n)
{
    if (n > static_cast<size_t>(INT_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// One direction of the platform conversion: MultiByteToWideChar or WideCharToMultiByte.
template <typename From, typename To> using Converter = int (*)(const From*, int, To*, int);

// Units `convert` produces for `input`; false when the platform fails.
template <typename From, typename To>
bool ConvertedLength(std::basic_string_view<From> input, Converter<From, To> convert, size_t* count)
{
    *count = 0;
    // Empty input succeeds with a count of 0. It has to be answered before the call, because a
    // result of 0 from convert is taken as failure below.
    if (input.empty())
        return true;
    if (!FitsInt(input.size()))
        return false;
    // A null output with size 0 asks only for the length needed; nothing is written yet.
    int n = convert(input.data(), static_cast<int>(input.size()), nullptr, 0);
    if (n <= 0)
        return false;
    *count = static_cast<size_t>(n);
    return true;
}

bool WideLength(std::string_view bytes, size_t* count)
{
    return ConvertedLength<char, char16_t>(bytes, MultiByteToWideChar, count);
}

bool NarrowLength(std::u16string_view text, size_t* count)
{
    return ConvertedLength<char16_t, char>(text, WideCharToMultiByte, count);
}

// Converts into `out`, which has room for exactly `count` units; returns the units
// written (0 on failure).
template <typename From, typename To>
size_t ConvertInto(
    std::basic_string_view<From> input, Converter<From, To> convert, To* out, size_t count)
{
    // Only the output size is checked here. The cast of input.size() below relies on the caller
    // having passed the same input through ConvertedLength, which refuses sizes above INT_MAX.
    if (!FitsInt(count))
        return 0;
    int n = convert(input.data(), static_cast<int>(input.size()), out, static_cast<int>(count));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t ConvertToWide(std::string_view bytes, char16_t* out, size_t count)
{
    return ConvertInto<char, char16_t>(bytes, MultiByteToWideChar, out, count);
}

size_t ConvertToNarrow(std::u16string_view text, char* out, size_t count)
{
    return ConvertInto<char16_t, char>(text, WideCharToMultiByte, out, count);
}

// Converts the text before its first NUL into the wiping holder `out` (cleared first
// and on failure), sized by the real conversion.
template <typename From, typename To, typename Secure>
bool ConvertToSecure(std::basic_string_view<From> text, Converter<From, To> convert, Secure& out)
{
    // The holder is emptied before anything can fail, so a caller that gets false never finds the
    // text of an earlier conversion in it.
    out.Clear();
    std::basic_string_view<From> input = UpToNul(text);
    size_t count = 0;
    if (!ConvertedLength<From, To>(input, convert, &count))
        return false;
    try {
        // Resize reports lack of memory by throwing, while this function promises false with a
        // last error, so the exception is translated here.
        out.Resize(count);
    } catch (const std::bad_alloc&) {
        out.Clear();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Empty text is a success with an empty holder. Going on would make ConvertInto return 0,
    // which the check below treats as failure.
    if (count == 0)
        return true;
    size_t written = ConvertInto<From, To>(input, convert, out.Data(), count);
    if (written == 0) {
        out.Clear();
        return false;
    }
    // The holder is cut to the units really written, in case the second call wrote fewer than the
    // first one announced.
    out.Resize(written);
    return true;
}

} // namespace

WString ToWideString(std::string_view bytes)
{
    WString out;
    std::string_view input = UpToNul(bytes);
    size_t count = 0;
    // Measuring comes first because Alloc needs the exact count. Either failure gives the same
    // null string, with the cause left in the last error.
    if (!WideLength(input, &count) || !out.Alloc(count))
        return WString();
    // Zero units is a valid result for empty input, so it must leave before the written == 0 test,
    // which means failure.
    if (count == 0)
        return out;
    size_t written = ConvertToWide(input, out.Data(), count);
    if (written == 0)
        return WString();
    out.Truncate(written);
    return out;
}

bool ToWideString(std::string_view bytes, SecureWString& out)
{
    return ConvertToSecure<char, char16_t>(bytes, MultiByteToWideChar, out);
}

std::optional<std::string> ToCodePageString(std::u16string_view text)
{
    std::u16string_view input = UpToNul(text);
    size_t count = 0;
    if (!NarrowLength(input, &count))
        return std::nullopt;
    std::string out;
    try {
        // resize can throw std::length_error as well as std::bad_alloc, so the handler catches
        // their common base and reports both as lack of memory.
        out.resize(count);
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return std::nullopt;
    }
    if (count == 0)
        return out;
    size_t written = ConvertToNarrow(input, out.data(), count);
    if (written == 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

bool ToCodePageString(std::u16string_view text, SecureAString& out)
{
    return ConvertToSecure<char16_t, char>(text, WideCharToMultiByte, out);
}

namespace {

// Whether `text` comes back unchanged from the code page.
bool KeptByCodePage(std::u16string_view text)
{
    // Characters the code page lacks are replaced without an error, so only converting back and
    // comparing shows the loss. A failed conversion to bytes counts as not kept.
    std::optional<std::string> bytes = ToCodePageString(text);
    if (!bytes)
        return false;
    WString back = ToWideString(*bytes);
    return back.View() == text;
}

} // namespace

std::u16string CharactersLostInCodePage(std::u16string_view text, size_t limit)
{
    std::u16string lost;
    text = UpToNul(text);
    // One round trip of the whole text settles the common case. The slower search, with a round
    // trip for each new non-ASCII character, runs only when something is known to be lost.
    if (limit == 0 || KeptByCodePage(text))
        return lost;
    size_t found = 0;
    for (size_t i = 0; i < text.size() && found < limit;) {
        // A high surrogate followed by a low one is tested as one character of two units, since
        // half a pair could not survive on its own. An unpaired surrogate is taken alone.
        size_t length = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()
                            && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ? 2
            : 1;
        std::u16string_view character = text.substr(i, length);
        // The index moves on before the tests, so the continue below cannot repeat the same
        // character.
        i += length;
        // Every code page the notes may use holds ASCII.
        if (character[0] < 0x80 || lost.find(character) != std::u16string::npos
            || KeptByCodePage(character))
            continue;
        lost.append(character);
        ++found;
    }
    return lost;
}

size_t CountWideChars(const char* bytes, size_t n)
{
    size_t count = 0;
    // Zero stands for a null pointer and a failed conversion as well as for no bytes. The view is
    // not cut at a NUL, unlike in ToWideString, so offsets past one still map.
    if (!bytes || !WideLength(std::string_view(bytes, n), &count))
        return 0;
    return count;
}

size_t CountCodePageBytes(const char16_t* text, size_t n)
{
    size_t count = 0;
    if (!text || !NarrowLength(std::u16string_view(text, n), &count))
        return 0;
    return count;
}

WString DecodeUtf8(std::string_view bytes)
{
    std::string_view input = UpToNul(bytes);
    WString out;
    // One unit per input byte is always enough, because each accepted sequence of one to three
    // bytes gives exactly one unit.
    if (!out.Alloc(input.size()))
        return WString();
    char16_t* dst = out.Data();
    size_t written = 0;
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(input[i]); };
    // The bounds test comes first, so a sequence cut off by the end of input is not read past it
    // and ends in the error branch.
    auto isContinuation = [&](size_t i) { return i < input.size() && (byteAt(i) & 0xC0) == 0x80; };
    size_t i = 0;
    while (i < input.size()) {
        unsigned char b = byteAt(i);
        // For E3 81 82 the lead gives 3 << 12, the next byte 1 << 6 and the last 2, together
        // 0x3042.
        if ((b & 0xF0) == 0xE0 && isContinuation(i + 1) && isContinuation(i + 2)) {
            dst[written++] = static_cast<char16_t>(
                ((b & 0x0F) << 12) | ((byteAt(i + 1) & 0x3F) << 6) | (byteAt(i + 2) & 0x3F));
            i += 3;
        } else if ((b & 0xE0) == 0xC0 && isContinuation(i + 1)) {
            dst[written++] = static_cast<char16_t>(((b & 0x1F) << 6) | (byteAt(i + 1) & 0x3F));
            i += 2;
        } else if (b < 0x80) {
            dst[written++] = static_cast<char16_t>(b);
            i += 1;
        } else {
            // Reached by a stray continuation byte, an incomplete sequence or a lead of F0 and
            // above. What was decoded so far is dropped.
            SetLastError(ERROR_INVALID_DATA);
            return WString();
        }
    }
    out.Truncate(written);
    return out;
}

namespace {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past U+10FFFF,
// and no NUL.
bool IsWellFormedUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c == 0)
                return false;
            ++i;
            continue;
        }
        size_t length;
        // The range allowed for the second byte. E0, ED, F0 and F4 narrow it: E0 needs at least
        // A0, as E0 A0 80 is 0x800, the first value that needs three bytes, and ED stops at 9F
        // because ED A0 80 would be the surrogate 0xD800.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 are left out because they could only encode values below 0x80, which take one
        // byte.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length test must come first, as it keeps p[i + 1] and the loop below inside the
        // view.
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

bool IsPlainAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (c == 0 || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool SurvivesWideRoundTrip(std::string_view bytes)
{
    // The test depends on the code page: bytes from 0x80 up are vouched for only under UTF-8. The
    // multi-byte kinds get false even for ASCII, which sends callers to the real conversion.
    switch (SystemCodePageKind()) {
    case CodePageKind::Utf8:
        return IsWellFormedUtf8(bytes);
    case CodePageKind::SingleByte:
        return IsPlainAscii(bytes);
    case CodePageKind::ShiftJis:
    case CodePageKind::OtherMultiByte:
        break;
    }
    return false;
}

bool PrepareForRewrite(SecureAString& bytes, SecureWString& firstLine)
{
    // When the round trip cannot change a byte, `bytes` stays as it is and only its first line is
    // converted. Otherwise `firstLine` receives the whole text, which is then the source for the
    // new bytes.
    if (SurvivesWideRoundTrip(bytes.View())) {
        if (ToWideFirstLine(bytes.View(), firstLine))
            return true;
    } else if (ToWideString(bytes.View(), firstLine)) {
        // The old bytes may go only now, after the conversion that read them through a view has
        // finished.
        bytes.Clear();
        if (ToCodePageString(firstLine.View(), bytes))
            return true;
    }
    bytes.Clear();
    firstLine.Clear();
    return false;
}

bool ToWideFirstLine(std::string_view bytes, SecureWString& line)
{
    size_t end = bytes.find_first_of("\r\n");
    return ToWideString(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end), line);
}

bool RoundTripsThroughWide(std::string_view bytes)
{
    if (SurvivesWideRoundTrip(bytes))
        return true;
    SecureWString wide;
    SecureAString back;
    // A NUL ends both conversions, so bytes that contain one come back shorter and fail the
    // comparison.
    if (!ToWideString(bytes, wide) || !ToCodePageString(wide.View(), back))
        return false;
    return back.View() == bytes;
}

SecureAString Utf16ToUtf8(std::u16string_view text)
{
    SecureAString out;
    // Three bytes per unit is the upper bound: a unit below 0x10000 takes at most three, and a
    // pair takes four for its two units.
    out.Reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // increment below consumes the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char bytes[4];
        size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = char(c);
        } else if (c < 0x800) {
            bytes[n++] = char(0xC0 | (c >> 6));
            bytes[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = char(0xE0 | (c >> 12));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = char(0xF0 | (c >> 18));
            bytes[n++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[n++] = char(0x80 | (c & 0x3F));
        }
        out.Append(std::string_view(bytes, n));
        // The stack copy holds a piece of the text, so it is wiped on each round, as the result's
        // holder alone would not cover it.
        SecureZero(bytes, sizeof(bytes));
    }
    return out;
}
