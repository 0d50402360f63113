// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/Iconv.h"
#include "platform/LastError.h"
#include "platform/Utf8.h"
#include "platform/WipingAllocator.h"

namespace {

constexpr char16_t kNoChar = 0xFFFF;

struct CodePageInfo
{
    std::string name = "UTF-8";
    CodePageKind kind = CodePageKind::Utf8;
    char16_t replacement = 0xFFFD;
    unsigned generation = 0;
    // Single-byte code pages convert through tables read from iconv once.
    std::array<char16_t, 256> decode {};
    std::unordered_map<char16_t, unsigned char> encode;
};

std::mutex g_mutex;
std::shared_ptr<const CodePageInfo> g_info;
unsigned g_generation = 0;

std::string Canonical(const char* name)
{
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p != '-' && *p != '_' && *p != ' ')
            out += char(std::toupper(static_cast<unsigned char>(*p)));
    return out;
}

bool IsShiftJisName(const std::string& canonical)
{
    static const char* const names[] = { "CP932", "MS932", "WINDOWS31J", "SHIFTJIS", "SJIS",
        "SJISWIN", "SJISOPEN", "MSKANJI", "IBM943", "CSSHIFTJIS" };
    return std::any_of(
        std::begin(names), std::end(names), [&](const char* n) { return canonical == n; });
}

// Converts each byte alone: a code page in which no byte starts a longer sequence is
// single-byte, and its table is then complete.
bool ProbeSingleByte(const char* name, CodePageInfo& info)
{
    Iconv cd("UTF-16LE", name);
    if (!cd.IsValid())
        return false;
    bool singleByte = true;
    for (unsigned b = 0; b < 256; ++b) {
        cd.Reset();
        char in = char(b);
        const char* inPtr = &in;
        size_t inLeft = 1;
        char out[8];
        char* outPtr = out;
        size_t outLeft = sizeof out;
        size_t r = cd.Convert(&inPtr, &inLeft, &outPtr, &outLeft);
        if (r == size_t(-1) && errno == EINVAL)
            singleByte = false;
        if (r != size_t(-1) && outPtr - out == 2)
            info.decode[b] = char16_t(
                static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
        else
            info.decode[b] = kNoChar;
    }
    if (!singleByte)
        return false;
    for (unsigned b = 0; b < 256; ++b)
        if (info.decode[b] != kNoChar)
            info.encode.emplace(info.decode[b], static_cast<unsigned char>(b));
    // A byte the code page leaves undefined stands for the same-numbered character, as
    // on the device, so that such bytes survive a load and save.
    for (unsigned b = 0; b < 256; ++b) {
        if (info.decode[b] == kNoChar && !info.encode.count(char16_t(b))) {
            info.decode[b] = char16_t(b);
            info.encode.emplace(char16_t(b), static_cast<unsigned char>(b));
        } else if (info.decode[b] == kNoChar) {
            info.decode[b] = info.replacement;
        }
    }
    return true;
}

std::shared_ptr<CodePageInfo> LoadInfo()
{
    auto info = std::make_shared<CodePageInfo>();
    const char* requested = std::getenv("VELLU_CODEPAGE");
    if (!requested || !*requested || Canonical(requested) == "UTF8")
        return info;
    Iconv probe("UTF-16LE", requested);
    Iconv probeBack(requested, "UTF-16LE");
    if (!probe.IsValid() || !probeBack.IsValid()) {
        std::fprintf(
            stderr, "vellu: unknown code page VELLU_CODEPAGE=%s, using UTF-8\n", requested);
        return info;
    }
    info->name = requested;
    if (IsShiftJisName(Canonical(requested))) {
        info->kind = CodePageKind::ShiftJis;
        info->replacement = 0x30FB; // the katakana middle dot the device shows for bad bytes
    } else if (ProbeSingleByte(requested, *info)) {
        info->kind = CodePageKind::SingleByte;
    } else {
        info->kind = CodePageKind::OtherMultiByte;
    }
    return info;
}

std::shared_ptr<const CodePageInfo> Info()
{
    std::lock_guard lock(g_mutex);
    if (!g_info) {
        auto info = LoadInfo();
        info->generation = g_generation;
        g_info = std::move(info);
    }
    return g_info;
}

// iconv descriptors are not shared between threads (the tree search converts on its
// own thread), so each thread keeps its own pair for the current code page.
struct ThreadConverters
{
    unsigned generation = ~0u;
    std::unique_ptr<Iconv> toWide;
    std::unique_ptr<Iconv> fromWide;
};

ThreadConverters& Converters(const CodePageInfo& info)
{
    thread_local ThreadConverters converters;
    if (converters.generation != info.generation || !converters.toWide) {
        converters.toWide = std::make_unique<Iconv>("UTF-16LE", info.name.c_str());
        converters.fromWide = std::make_unique<Iconv>(info.name.c_str(), "UTF-16LE");
        converters.generation = info.generation;
    }
    return converters;
}

using WideBuffer = WipingVector<char16_t>;
using ByteBuffer = WipingVector<char>;

// Length of the all-ASCII run at the start of `in`, tested eight bytes at a time: most
// notes are mostly ASCII, and a 200 MB note is decoded twice (length, then text).
size_t AsciiRun(std::string_view in)
{
    size_t i = 0;
    for (; i + 8 <= in.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, in.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80)
        ++i;
    return i;
}

// Walks `in` as UTF-8, handing ASCII runs to `ascii(bytes, n)` and every other UTF-16
// unit to `unit(u)`; a malformed sequence becomes one U+FFFD.
template <typename Ascii, typename Unit> void WalkUtf8(std::string_view in, Ascii ascii, Unit unit)
{
    size_t i = 0;
    while (i < in.size()) {
        if (size_t run = AsciiRun(in.substr(i))) {
            ascii(in.data() + i, run);
            i += run;
            continue;
        }
        char32_t c;
        size_t bad = 1;
        size_t len = utf8::Decode(in.substr(i), &c, &bad);
        if (len == 0) {
            unit(char16_t(0xFFFD));
            i += bad;
            continue;
        }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(char16_t(0xD800 + (c >> 10)));
            unit(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            unit(char16_t(c));
        }
    }
}

size_t Utf8Units(std::string_view in)
{
    size_t units = 0;
    WalkUtf8(
        in, [&](const char*, size_t n) { units += n; }, [&](char16_t) { ++units; });
    return units;
}

// Writes the units Utf8Units counts into `out`, at most `capacity` of them, and returns
// how many there are: more than `capacity` when they did not all fit.
size_t DecodeUtf8Into(std::string_view in, char16_t* out, size_t capacity)
{
    size_t units = 0;
    WalkUtf8(
        in,
        [&](const char* p, size_t n) {
            const size_t fit = units < capacity ? std::min(n, capacity - units) : 0;
            for (size_t k = 0; k < fit; ++k)
                out[units + k] = static_cast<unsigned char>(p[k]);
            units += n;
        },
        [&](char16_t u) {
            if (units < capacity)
                out[units] = u;
            ++units;
        });
    return units;
}

bool IsHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void EncodeUtf8(std::u16string_view in, ByteBuffer& out)
{
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (IsHigh(in[i]) && i + 1 < in.size() && IsLow(in[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (IsHigh(in[i]) || IsLow(in[i])) {
            c = 0xFFFD;
        }
        utf8::Encode(c, [&](char b) { out.push_back(b); });
    }
}

// Runs `cd` over the whole input and flushes its shift state. `take(begin, end)`
// receives each piece of output; `replace()` is called at a sequence the conversion
// cannot take and must step past it. False (with the last error) when iconv fails.
template <typename Take, typename Replace>
bool RunIconv(Iconv& cd, const char*& inPtr, size_t& inLeft, Take take, Replace replace)
{
    ByteBuffer chunk(4096);
    for (;;) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        size_t r = inLeft ? cd.Convert(&inPtr, &inLeft, &outPtr, &outLeft)
                          : cd.Convert(nullptr, nullptr, &outPtr, &outLeft);
        int err = errno;
        take(chunk.data(), outPtr);
        if (r != size_t(-1)) {
            // Input done: flush the shift state until nothing more comes out.
            if (inLeft == 0 && outPtr == chunk.data())
                break;
            continue;
        }
        if (err == E2BIG)
            continue;
        if (err == EILSEQ || err == EINVAL) {
            replace();
            cd.Reset();
            continue;
        }
        SetLastError(ErrorFromErrno(err));
        return false;
    }
    return true;
}

bool DecodeIconv(const CodePageInfo& info, std::string_view in, WideBuffer& out)
{
    Iconv& cd = *Converters(info).toWide;
    if (!cd.IsValid()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    cd.Reset();
    const char* inPtr = in.data();
    size_t inLeft = in.size();
    auto take = [&](const char* begin, const char* end) {
        for (const char* p = begin; p + 1 < end; p += 2)
            out.push_back(char16_t(
                static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
    };
    auto replace = [&] {
        out.push_back(info.replacement);
        ++inPtr;
        --inLeft;
    };
    return RunIconv(cd, inPtr, inLeft, take, replace);
}

bool EncodeIconv(const CodePageInfo& info, std::u16string_view in, ByteBuffer& out)
{
    Iconv& cd = *Converters(info).fromWide;
    if (!cd.IsValid()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    cd.Reset();
    ByteBuffer input(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        input[2 * i] = char(in[i] & 0xFF);
        input[2 * i + 1] = char(in[i] >> 8);
    }
    const char* inPtr = input.data();
    size_t inLeft = input.size();
    auto take = [&](const char* begin, const char* end) { out.insert(out.end(), begin, end); };
    auto replace = [&] {
        // One "?" per character the code page cannot hold (a pair counts as one).
        size_t unit = size_t(inPtr - input.data()) / 2;
        size_t skip = unit + 1 < in.size() && IsHigh(in[unit]) && IsLow(in[unit + 1]) ? 4 : 2;
        skip = std::min(skip, inLeft);
        out.push_back('?');
        inPtr += skip;
        inLeft -= skip;
    };
    return RunIconv(cd, inPtr, inLeft, take, replace);
}

// The code pages other than UTF-8, which MultiByteToWideChar decodes in place.
bool DecodeNonUtf8(const CodePageInfo& info, std::string_view in, WideBuffer& out)
{
    out.reserve(in.size() + 1);
    if (info.kind != CodePageKind::SingleByte)
        return DecodeIconv(info, in, out);
    for (char c : in)
        out.push_back(info.decode[static_cast<unsigned char>(c)]);
    return true;
}

bool Encode(std::u16string_view in, ByteBuffer& out)
{
    auto info = Info();
    out.reserve(in.size() + 1);
    switch (info->kind) {
    case CodePageKind::Utf8:
        EncodeUtf8(in, out);
        return true;
    case CodePageKind::SingleByte:
        for (size_t i = 0; i < in.size(); ++i) {
            auto it = info->encode.find(in[i]);
            if (it != info->encode.end()) {
                out.push_back(char(it->second));
            } else {
                out.push_back('?');
                if (IsHigh(in[i]) && i + 1 < in.size() && IsLow(in[i + 1]))
                    ++i;
            }
        }
        return true;
    default:
        return EncodeIconv(*info, in, out);
    }
}

template <typename T> int Deliver(const WipingVector<T>& result, T* out, int outCapacity)
{
    if (result.size() > size_t(INT32_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    int needed = int(result.size());
    if (!out || outCapacity == 0)
        return needed;
    if (outCapacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(result.begin(), result.end(), out);
    return needed;
}

} // namespace

CodePageKind SystemCodePageKind()
{
    return Info()->kind;
}

const char* SystemCodePageName()
{
    return Info()->name.c_str();
}

void ResetCodePageForTests()
{
    std::lock_guard lock(g_mutex);
    g_info.reset();
    ++g_generation;
}

int MultiByteToWideChar(const char* bytes, int n, char16_t* out, int outCapacity)
{
    if (!bytes || n == 0 || outCapacity < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = n < 0 ? std::strlen(bytes) + 1 : size_t(n);
    std::string_view input(bytes, length);
    auto info = Info();
    if (info->kind == CodePageKind::Utf8) {
        // Straight into the caller's buffer: no copy of a large note's text, and one
        // walk over it.
        if (!out || outCapacity == 0) {
            size_t units = Utf8Units(input);
            if (units > size_t(INT32_MAX)) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            return int(units);
        }
        size_t units = DecodeUtf8Into(input, out, size_t(outCapacity));
        if (units > size_t(outCapacity)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return int(units);
    }
    WideBuffer result;
    if (!DecodeNonUtf8(*info, input, result))
        return 0;
    return Deliver(result, out, outCapacity);
}

int WideCharToMultiByte(const char16_t* text, int n, char* out, int outCapacity)
{
    if (!text || n == 0 || outCapacity < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = n < 0 ? std::char_traits<char16_t>::length(text) + 1 : size_t(n);
    ByteBuffer result;
    if (!Encode(std::u16string_view(text, length), result))
        return 0;
    return Deliver(result, out, outCapacity);
}

const char16_t* CharNextW(const char16_t* p)
{
    if (!p || *p == 0)
        return p;
    if (IsHigh(p[0]) && IsLow(p[1]))
        return p + 2;
    return p + 1;
}
