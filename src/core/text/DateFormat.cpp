// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/DateFormat.h"

#include <cstdio>
#include <new>

#include "platform/LastError.h"
#include "platform/Time.h"

namespace {

// Indexed by wMonth - 1, since SYSTEMTIME counts months from 1.
constexpr const char16_t* kMonthNames[12] = { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
    u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec" };
// Indexed by wDayOfWeek, where 0 is Sunday. The Japanese table below must keep the same order.
constexpr const char16_t* kDayNames[7] = { u"Sun", u"Mon", u"Tue", u"Wed", u"Thr", u"Fri", u"Sat" };
constexpr char16_t kJapaneseDayNames[7]
    = { 0x65E5, 0x6708, 0x706B, 0x6C34, 0x6728, 0x91D1, 0x571F };

// `format` must hold exactly one int conversion. snprintf returns the length it wanted, which can
// exceed the buffer, so the loop also stops before the terminator's place; a negative return
// appends nothing.
void AppendNumber(std::u16string& out, const char* format, int value)
{
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, format, value);
    for (int i = 0; i < n && i < int(sizeof digits) - 1; ++i)
        out.push_back(char16_t(digits[i]));
}

// P: "\" + the folder path without leading or trailing backslashes.
std::u16string FolderPath(std::u16string_view relative)
{
    // "\a\b\" and "a\b" both become "\a\b", and an empty folder or one of backslashes only becomes
    // "\". FirstComponents and LastComponents rely on this single leading backslash.
    while (!relative.empty() && relative.front() == u'\\')
        relative.remove_prefix(1);
    while (!relative.empty() && relative.back() == u'\\')
        relative.remove_suffix(1);
    std::u16string path(1, u'\\');
    path.append(relative);
    return path;
}

// The first n components of P (n = 0: all of it).
std::u16string_view FirstComponents(std::u16string_view path, int n)
{
    if (n == 0)
        return path;
    // The search starts after the leading backslash. For "\a\b\c" and n = 2 it stops at positions
    // 2 and then 4, giving "\a\b". A path with too few components is returned whole.
    size_t pos = 0;
    for (int found = 0; found < n; ++found) {
        pos = path.find(u'\\', pos + 1);
        if (pos == std::u16string_view::npos)
            return path;
    }
    return path.substr(0, pos);
}

// The last n components of P, each with its leading backslash (n = 0: all of it).
std::u16string_view LastComponents(std::u16string_view path, int n)
{
    if (n == 0 || path.size() <= 1)
        return path;
    // The search runs backwards from the end. For "\a\b\c" and n = 2 it finds positions 4 and then
    // 2, giving "\b\c". Reaching position 0 means the whole path is wanted.
    size_t pos = path.size();
    for (int found = 0; found < n; ++found) {
        if (pos == 0)
            return path;
        pos = path.rfind(u'\\', pos - 1);
        if (pos == std::u16string_view::npos || pos == 0)
            return path;
    }
    return path.substr(pos);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// The text is built in a local string and moved into `result` only at the end, so no failure
// leaves a partial expansion behind. The clock is read once, so that fields such as hour and
// minute cannot come from different moments.
bool ExpandDateFormat(std::u16string_view format, std::optional<std::u16string_view> relativeFolder,
    std::u16string& result)
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    const int hour = now.wHour;

    try {
        std::u16string out;
        out.reserve(format.size() + 16);
        std::u16string folder;
        bool haveFolder = false;

        for (size_t i = 0; i < format.size(); ++i) {
            char16_t c = format[i];
            if (c != u'%') {
                out.push_back(c);
                continue;
            }
            // A lone "%" at the end has no code after it and is kept as typed.
            if (i + 1 >= format.size()) {
                out.push_back(u'%');
                break;
            }
            char16_t code = format[++i];
            switch (code) {
            case u'y':
                AppendNumber(out, "%4d", now.wYear);
                break;
            case u'Y':
                // The last two digits of the year, zero-padded: 2007 gives "07".
                AppendNumber(out, "%02d", now.wYear % 100);
                break;
            case u'M':
                AppendNumber(out, "%02d", now.wMonth);
                break;
            case u'b':
                if (now.wMonth >= 1 && now.wMonth <= 12)
                    out.append(kMonthNames[now.wMonth - 1]);
                break;
            case u'd':
                AppendNumber(out, "%02d", now.wDay);
                break;
            case u'D':
                AppendNumber(out, "%d", now.wDay);
                break;
            case u'W':
                out.append(kDayNames[now.wDayOfWeek % 7]);
                break;
            case u'w':
                out.push_back(kJapaneseDayNames[now.wDayOfWeek % 7]);
                break;
            case u'h':
                AppendNumber(out, "%02d", hour);
                break;
            case u'H':
                // Runs from 00 to 11, so noon and midnight both give "00".
                AppendNumber(out, "%02d", hour % 12);
                break;
            case u'I':
                // Runs from 01 to 12: hours 0 and 12 give "12", and 13 gives "01".
                AppendNumber(out, "%02d", hour % 12 == 0 ? 12 : hour % 12);
                break;
            case u'a':
                out.append(hour < 12 ? u"AM" : u"PM");
                break;
            case u'm':
                AppendNumber(out, "%02d", now.wMinute);
                break;
            case u's':
                AppendNumber(out, "%02d", now.wSecond);
                break;
            case u'n':
                out.append(u"\r\n");
                break;
            case u'f':
            case u'F': {
                if (!relativeFolder) {
                    SetLastError(ERROR_PATH_NOT_FOUND);
                    return false;
                }
                // The folder is normalised at the first %f or %F and reused by later ones, so
                // formats without these codes do not pay for it.
                if (!haveFolder) {
                    folder = FolderPath(*relativeFolder);
                    haveFolder = true;
                }
                int n = 0;
                // At most one digit belongs to the code: "%f12" takes one component and then
                // writes a literal "2". No digit, or 0, means the whole path.
                if (i + 1 < format.size() && IsDigit(format[i + 1]))
                    n = format[++i] - u'0';
                // Both helpers return views into `folder`, which outlives the append.
                out.append(code == u'f' ? FirstComponents(folder, n) : LastComponents(folder, n));
                break;
            }
            default:
                // Unknown codes, "%%" included, stay as they were typed.
                out.push_back(u'%');
                out.push_back(code);
                break;
            }
        }
        result = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}
