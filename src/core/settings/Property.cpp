// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Property.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "store/NoteRoot.h"

namespace {

// Keeps the program's settings as named values under one registry key. Property::Load fills the
// single Property object, putting a default in place of a value it cannot read, and Property::Save
// writes most of the fields back. The smaller save functions open the key on their own and store
// one or two values at once. Window placement, command bands and string lists bypass the object:
// each has its own conversion to text or bytes, and its loader checks or bounds what it reads.
// Failures show in the return value and the last error.
constexpr char16_t kDefaultRoot[] = u"\\My Documents\\VelluRoot";

// A query that fails for any reason (absent, larger than the field) counts as missing.
bool ReadString(
    const RegistryKey& key, std::u16string_view name, size_t fieldChars, std::u16string& out)
{
    // The field size counts characters while the query counts bytes, hence the conversions before
    // and after it.
    std::vector<char16_t> buffer(fieldChars, u'\0');
    uint32_t type = 0;
    uint32_t size = uint32_t(fieldChars * sizeof(char16_t));
    if (!key.QueryValue(name, &type, buffer.data(), &size))
        return false;
    // The stored text may or may not end in a zero character, so the scan stops at the first zero
    // or at the end of the data. "ab" stored with its terminator gives 6 bytes, 3 characters and a
    // length of 2.
    size_t chars = size / sizeof(char16_t);
    size_t length = 0;
    while (length < chars && buffer[length] != u'\0')
        ++length;
    out.assign(buffer.data(), length);
    return true;
}

// On failure the output keeps its old value; callers put in their own default.
bool ReadDword(const RegistryKey& key, std::u16string_view name, uint32_t& out)
{
    uint32_t value = 0;
    uint32_t type = 0;
    uint32_t size = sizeof(value);
    if (!key.QueryValue(name, &type, &value, &size))
        return false;
    // A shorter value fills only the low bytes, as the registry would.
    out = value;
    return true;
}

bool WriteString(RegistryKey& key, std::u16string_view name, const std::u16string& value)
{
    // The size is in bytes and includes the terminating zero that c_str() guarantees: "abc" is
    // written as 8 bytes.
    return key.SetValue(
        name, REG_SZ, value.c_str(), uint32_t((value.size() + 1) * sizeof(char16_t)));
}

bool WriteDword(RegistryKey& key, std::u16string_view name, uint32_t value)
{
    return key.SetValue(name, REG_DWORD, &value, sizeof(value));
}

// Opens the key; on failure the last error is the platform's.
bool OpenKey(RegistryKey& key)
{
    return key.Create(kVelluRegistryKey);
}

// Stores a single value without rewriting the others, so settings that another process changed
// meanwhile stay as they are.
bool WriteOneDword(std::u16string_view name, uint32_t value)
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = WriteDword(key, name, value);
    // Taken before Close, which may change the last error, and put back afterwards so that the
    // caller sees the outcome of the write.
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

char16_t FoldCase(char16_t c)
{
    // Combo-box searches ignore case for the letters that have a simple one-to-one fold.
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    // Latin-1 capitals lie 32 below their small letters (0xC0 to 0xE0). 0xD7 is the multiplication
    // sign in the middle of that range and must not turn into 0xF7, the division sign.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 32);
    // Greek capitals; 0x3A2 is an unassigned position among them.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return char16_t(c + 32);
    // The basic Cyrillic capitals. Letters outside this range, such as 0x401, lie at another
    // distance from their small forms and are compared exactly.
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 32);
    // The fullwidth forms of A to Z.
    if (c >= 0xFF21 && c <= 0xFF3A)
        return char16_t(c + 32);
    return c;
}

// Folding maps one character to one character, so texts of different length can never be equal.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

} // namespace

Property& Property::Instance()
{
    static Property instance;
    // Notes made before the store is opened live below the configured root.
    static const bool registered = [] {
        // The view is made from rootFolder when the fallback is called, so it follows a later
        // Load. A view obtained before such a change must not be kept.
        SetNoteRootFallback([] { return std::u16string_view(instance.rootFolder); });
        return true;
    }();
    (void)registered;
    return instance;
}

// Assigns over the existing object instead of replacing it, so references from Instance() and the
// registered root fallback stay valid.
void Property::ResetForTests()
{
    *this = Property();
}

void Property::SetRootOverride(const char16_t* text, size_t length)
{
    std::u16string value(text, length);
    while (!value.empty() && value.back() == u'\\')
        value.pop_back();
    rootOverride = std::move(value);
}

// False means that the key could not be opened, and the fields are then untouched. A missing value
// is no failure: its field gets a default, which also replaces whatever an earlier Load had put
// there.
bool Property::Load()
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    key.BeginRead();

    // Cleared below when the root folder or the password timeout is missing; other missing values
    // do not affect it. With an override the stored root is not consulted, so its absence goes
    // unnoticed here.
    complete = true;
    if (rootOverride) {
        rootFolder = *rootOverride;
    } else if (!ReadString(key, u"TopDir", kPathChars, rootFolder)) {
        rootFolder = kDefaultRoot;
        complete = false;
    }

    {
        // Read into a local buffer so that a query which fails halfway cannot leave part of a
        // value in the member. The presence flag, not the bytes, tells whether one was stored.
        std::array<uint8_t, kFingerprintBytes> buffer {};
        uint32_t type = 0;
        uint32_t size = kFingerprintBytes;
        if (key.QueryValue(u"FingerPrint", &type, buffer.data(), &size)) {
            fingerprint = buffer;
            fingerprintPresent = true;
        } else {
            fingerprint.fill(0);
            fingerprintPresent = false;
        }
    }

    if (!ReadDword(key, u"PassTimeOut", passTimeOut)) {
        passTimeOut = 5;
        complete = false;
    }

    auto readFont = [&](std::u16string_view nameValue, std::u16string_view sizeValue,
                        std::u16string_view qualityValue, FontSetting& font) {
        if (!ReadString(key, nameValue, kFontNameChars, font.name))
            font.name.clear();
        uint32_t number = 0;
        // A size of -1 marks a font size that was not stored. Save writes it as 0xFFFFFFFF, and
        // the cast here turns that back into -1.
        font.size = ReadDword(key, sizeValue, number) ? int32_t(number) : -1;
        // Only the low byte of the stored number is kept.
        font.quality = ReadDword(key, qualityValue, number) ? uint8_t(number & 0xFF) : 0;
    };
    readFont(
        u"SelectViewFontName", u"SelectViewFontSize", u"SelectViewFontQuality", selectViewFont);
    readFont(
        u"DetailsViewFontName", u"DetailsViewFontSize", u"DetailsViewFontQuality", detailsViewFont);

    if (!ReadString(key, u"DateFormat1", kDateFormatChars, dateFormat1))
        dateFormat1 = u"%y/%M/%d";
    if (!ReadString(key, u"DateFormat2", kDateFormatChars, dateFormat2))
        dateFormat2 = u"%h:%m:%s";

    // Relies on ReadDword leaving the field alone on failure; the fallback then overwrites the
    // value from before this Load.
    auto readFlag = [&](std::u16string_view name, uint32_t& field, uint32_t fallback) {
        if (!ReadDword(key, name, field))
            field = fallback;
    };
    readFlag(u"KeepCaret", keepCaret, 0);
    readFlag(u"AutoSelectMode", autoSelectMode, 1);
    readFlag(u"SingleClickMode", singleClickMode, 1);
    readFlag(u"Tabstop", tabstop, 8);
    readFlag(u"UseTwoPane", useTwoPane, 1);
    readFlag(u"KeepTitle", keepTitle, 0);
    if (!ReadString(key, u"PropertyDir", kPathChars, propertyDir))
        propertyDir.clear();
    readFlag(u"HideStatusBar", hideStatusBar, 0);
    readFlag(u"WrapText", wrapText, 1);
    readFlag(u"OpenReadOnly", openReadOnly, 0);
    if (!ReadString(key, u"DefaultNote", kPathChars, defaultNote))
        defaultNote.clear();
    readFlag(u"DisableSaveDlg", disableSaveDlg, 0);
    readFlag(u"UseSoftwareAssoc", useSoftwareAssoc, 0);
    if (!ReadString(key, u"ExtApp1", kPathChars, extApp1))
        extApp1.clear();
    if (!ReadString(key, u"ExtApp2", kPathChars, extApp2))
        extApp2.clear();
    readFlag(u"UseSafeFileName", useSafeFileName, 0);
    {
        // Settings saved before the choice existed keep BF01; new ones start with XC01.
        uint32_t type = 0, size = 0;
        // Asks for the presence of the value without fetching its data. rootFolder cannot answer
        // this, as it may hold the override or the default by now.
        bool savedBefore = key.QueryValue(u"TopDir", &type, nullptr, &size);
        readFlag(u"CipherFormat", cipherFormat, savedBefore ? kCipherBf01 : kCipherXc01);
    }
    {
        std::array<uint8_t, kXc01CheckBytes> buffer {};
        uint32_t type = 0;
        uint32_t size = kXc01CheckBytes;
        // The length must match exactly; a shorter value counts as absent, and the bytes that were
        // read are dropped.
        xc01CheckPresent = key.QueryValue(u"FingerPrintXC01", &type, buffer.data(), &size)
            && size == kXc01CheckBytes;
        xc01Check = xc01CheckPresent ? buffer : std::array<uint8_t, kXc01CheckBytes> {};
    }
    readFlag(u"SpellCheck", spellCheck, 1);
    if (!ReadString(key, u"SpellLanguage", Property::kSpellLanguageChars, spellLanguage))
        spellLanguage.clear();

    key.EndRead();
    key.Close();
    return true;
}

// The writes run in order and stop at the first failure: values before it are already stored,
// those after it keep their old contents. An empty propertyDir is passed over without a write, and
// the stored one stays.
bool Property::Save()
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;

    // "FingerPrint" is not written back: registering or changing the password stores it
    // at once (SaveFingerprint), and writing back the value read at start would undo a
    // change another process (vellu-cli passwd) made meanwhile.
    bool ok = WriteString(key, u"TopDir", rootFolder)
        && WriteDword(key, u"PassTimeOut", passTimeOut)
        && WriteString(key, u"SelectViewFontName", selectViewFont.name)
        && WriteString(key, u"DetailsViewFontName", detailsViewFont.name)
        && WriteDword(key, u"SelectViewFontSize", uint32_t(selectViewFont.size))
        && WriteDword(key, u"DetailsViewFontSize", uint32_t(detailsViewFont.size))
        && WriteDword(key, u"SelectViewFontQuality", selectViewFont.quality)
        && WriteDword(key, u"DetailsViewFontQuality", detailsViewFont.quality)
        && WriteString(key, u"DateFormat1", dateFormat1)
        && WriteString(key, u"DateFormat2", dateFormat2) && WriteDword(key, u"KeepCaret", keepCaret)
        && WriteDword(key, u"AutoSelectMode", autoSelectMode)
        && WriteDword(key, u"SingleClickMode", singleClickMode)
        && WriteDword(key, u"Tabstop", tabstop) && WriteDword(key, u"UseTwoPane", useTwoPane)
        && WriteDword(key, u"KeepTitle", keepTitle)
        && (propertyDir.empty() || WriteString(key, u"PropertyDir", propertyDir))
        && WriteDword(key, u"HideStatusBar", hideStatusBar)
        && WriteDword(key, u"OpenReadOnly", openReadOnly)
        && WriteString(key, u"DefaultNote", defaultNote)
        && WriteDword(key, u"DisableSaveDlg", disableSaveDlg)
        && WriteDword(key, u"UseSoftwareAssoc", useSoftwareAssoc)
        && WriteString(key, u"ExtApp1", extApp1) && WriteString(key, u"ExtApp2", extApp2)
        && WriteDword(key, u"UseSafeFileName", useSafeFileName)
        && WriteDword(key, u"CipherFormat", cipherFormat)
        && WriteDword(key, u"SpellCheck", spellCheck)
        && WriteString(key, u"SpellLanguage", spellLanguage);

    // The error of the write that failed, saved before Close can change it.
    ErrorCode error = GetLastError();
    key.Close();
    if (!ok)
        SetLastError(error);
    return ok;
}

// The field changes before the write, so the running program keeps the new setting even when
// storing it fails.
bool Property::SetUseTwoPane(bool on)
{
    useTwoPane = on ? 8 : 0;
    return WriteOneDword(u"UseTwoPane", useTwoPane);
}

bool Property::SaveHideStatusBar()
{
    return WriteOneDword(u"HideStatusBar", hideStatusBar);
}

// Save does not write WrapText, so a changed setting is stored through this call.
bool Property::SaveWrapText()
{
    return WriteOneDword(u"WrapText", wrapText);
}

// Both values go through one opened key; if the first write fails, the language is not attempted.
bool Property::SaveSpelling()
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = WriteDword(key, u"SpellCheck", spellCheck)
        && WriteString(key, u"SpellLanguage", spellLanguage);
    ErrorCode error = GetLastError();
    key.Close();
    if (!ok)
        SetLastError(error);
    return ok;
}

// Writes to the registry only. The fingerprint fields of the Property object keep what they held,
// so a caller that goes on using them must update them itself.
bool SaveFingerprint(const std::array<uint8_t, Property::kFingerprintBytes>& fingerprint)
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok
        = key.SetValue(u"FingerPrint", REG_BINARY, fingerprint.data(), Property::kFingerprintBytes);
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

// Always writes the full length, which Load requires before it accepts the value. As with
// SaveFingerprint, the Property object is not updated.
bool SaveXc01Check(const std::array<uint8_t, Property::kXc01CheckBytes>& check)
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = key.SetValue(u"FingerPrintXC01", REG_BINARY, check.data(), Property::kXc01CheckBytes);
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

// Property::Save writes this value too, from its cipherFormat field. That field has to be set to
// the same format, or the next Save puts the old one back.
bool SaveCipherFormat(uint32_t format)
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = WriteDword(key, u"CipherFormat", format);
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

// Removing a fingerprint that is not there counts as success: the goal, no stored value, is met.
// The last error is then cleared, so the caller does not see the "not found" of the delete.
bool RemoveFingerprint()
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = key.DeleteValue(u"FingerPrint") || GetLastError() == ERROR_FILE_NOT_FOUND;
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok;
}

// ---- window placement ----

std::optional<WinSize> ParseWinSize(std::u16string_view text)
{
    // Seven numbers separated by commas. Blanks and tabs are allowed before a number but not after
    // it, so "1, 2" may begin a valid text while "1 ,2" is refused.
    int64_t numbers[7] = {};
    size_t pos = 0;
    for (int i = 0; i < 7; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != u',')
                return std::nullopt;
            ++pos;
        }
        while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
            ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
            negative = text[pos] == u'-';
            ++pos;
        }
        size_t start = pos;
        int64_t value = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos] - u'0');
            // Checked after every digit, so the 64-bit value can never overflow however long the
            // digit string is.
            if (value > 0xFFFFFFFFLL)
                return std::nullopt;
            ++pos;
        }
        // A sign alone or an empty field has no digits and makes the whole text invalid.
        if (pos == start)
            return std::nullopt;
        numbers[i] = negative ? -value : value;
    }
    // Anything after the seventh number, even a blank, is refused.
    if (pos != text.size())
        return std::nullopt;
    WinSize size;
    size.reserved1 = int32_t(numbers[0]);
    size.reserved2 = int32_t(numbers[1]);
    // A negative position is moved to the edge: "0,0,-5,10,800,600,200" gives left 0 and top 10.
    // The other fields are not adjusted this way.
    size.left = numbers[2] < 0 ? 0 : int32_t(numbers[2]);
    size.top = numbers[3] < 0 ? 0 : int32_t(numbers[3]);
    size.right = int32_t(numbers[4]);
    size.bottom = int32_t(numbers[5]);
    // Keeps the low 16 bits: 65736 would become 200.
    size.paneWidth = uint16_t(numbers[6]);
    return size;
}

// Writes the fields in the order ParseWinSize reads them. Six 32-bit numbers of up to 11
// characters, a pane width of up to 5 and six commas make at most 77 characters, so the buffer
// cannot cut the text.
std::u16string FormatWinSize(const WinSize& size)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%d,%d,%d,%d,%d,%d,%d", size.reserved1, size.reserved2,
        size.left, size.top, size.right, size.bottom, int(size.paneWidth));
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

bool SaveWinSize(const WinSize& size)
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = WriteString(key, u"WinSize2", FormatWinSize(size));
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

bool SaveWinMaximized(bool maximized)
{
    return WriteOneDword(u"WinMaximized", maximized ? 1 : 0);
}

// A missing value and a key that does not open both give false, the same as a window stored as not
// maximized.
bool LoadWinMaximized()
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    uint32_t value = 0;
    bool ok = ReadDword(key, u"WinMaximized", value);
    key.Close();
    return ok && value != 0;
}

std::optional<WinSize> LoadWinSize()
{
    RegistryKey key;
    if (!OpenKey(key))
        return std::nullopt;
    // Room for 512 characters, 1024 bytes; a longer value makes the query fail.
    std::vector<char16_t> buffer(1024 / sizeof(char16_t), u'\0');
    uint32_t type = 0;
    uint32_t size = 1024;
    bool ok = key.QueryValue(u"WinSize2", &type, buffer.data(), &size);
    ErrorCode error = GetLastError();
    key.Close();
    if (!ok) {
        SetLastError(error);
        return std::nullopt;
    }
    // Another type could hold any bytes, so it is refused before they are read as text.
    if (type != REG_SZ) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    size_t chars = size / sizeof(char16_t);
    size_t length = 0;
    while (length < chars && buffer[length] != u'\0')
        ++length;
    auto parsed = ParseWinSize(std::u16string_view(buffer.data(), length));
    if (!parsed)
        SetLastError(ERROR_INVALID_DATA);
    return parsed;
}

// ---- command bands ----

bool SaveRebarPos(const RebarBandInfo* records, size_t count)
{
    // Each record takes 20 bytes: five 32-bit fields, lowest byte first whatever the byte order of
    // the machine. A bandId of 0x0102 in the second record lands at bytes 24 to 27 as 02 01 00 00.
    std::vector<uint8_t> bytes(count * 20);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t fields[5] = { records[i].structSize, records[i].bandId, records[i].style,
            records[i].width, records[i].maximized };
        for (int f = 0; f < 5; ++f) {
            for (int b = 0; b < 4; ++b)
                bytes[i * 20 + f * 4 + b] = uint8_t(fields[f] >> (8 * b));
        }
    }
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = key.SetValue(u"RebarPos", REG_BINARY, bytes.data(), uint32_t(bytes.size()));
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

// The count must be the one used for saving, as the value holds no count of its own. The caller's
// records are filled after all checks have passed, so a failure leaves them unchanged.
bool LoadRebarPos(RebarBandInfo* records, size_t count)
{
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    std::vector<uint8_t> bytes(count * 20);
    uint32_t type = 0;
    uint32_t size = uint32_t(bytes.size());
    bool ok = key.QueryValue(u"RebarPos", &type, bytes.data(), &size);
    ErrorCode error = GetLastError();
    key.Close();
    if (!ok) {
        // A value too large for the buffer means a different number of records, so it is reported
        // as invalid data, just like one that is too short.
        SetLastError(error == ERROR_MORE_DATA ? ERROR_INVALID_DATA : error);
        return false;
    }
    // With a count of 2, anything but 40 bytes is refused.
    if (size != bytes.size()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t fields[5];
        for (int f = 0; f < 5; ++f) {
            uint32_t v = 0;
            for (int b = 0; b < 4; ++b)
                v |= uint32_t(bytes[i * 20 + f * 4 + b]) << (8 * b);
            fields[f] = v;
        }
        records[i] = RebarBandInfo { fields[0], fields[1], fields[2], fields[3], fields[4] };
    }
    return true;
}

// ---- string lists ----

std::vector<std::u16string> DecodeStringList(const uint8_t* data, size_t size)
{
    // Whole characters only, plus one zero character, so the list always ends.
    size_t chars = size / sizeof(char16_t);
    std::vector<char16_t> buffer(chars + 1, u'\0');
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (chars)
        std::memcpy(buffer.data(), data, chars * sizeof(char16_t));
    std::vector<std::u16string> list;
    size_t pos = 0;
    // An empty string ends the list, so nothing after two zeros in a row is read. The characters a
    // 0 b 0 0 give "a" and "b".
    while (pos < buffer.size() && buffer[pos] != u'\0') {
        size_t end = pos;
        while (end < buffer.size() && buffer[end] != u'\0')
            ++end;
        list.emplace_back(buffer.data() + pos, end - pos);
        pos = end + 1;
    }
    return list;
}

// The counterpart of DecodeStringList: each entry ends in a zero and one more zero closes the
// list, so "a" and "bc" take 6 characters, 12 bytes. An empty list is still one zero character. An
// empty entry must not be passed in, since it would read back as the end of the list.
std::vector<uint8_t> EncodeStringList(const std::vector<std::u16string>& list)
{
    std::u16string text;
    for (const auto& entry : list) {
        text += entry;
        text.push_back(u'\0');
    }
    text.push_back(u'\0');
    std::vector<uint8_t> bytes(text.size() * sizeof(char16_t));
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

// No value means that the list could not be read; a stored list without entries comes back as an
// empty vector.
std::optional<std::vector<std::u16string>> LoadStringList(std::u16string_view valueName)
{
    RegistryKey key;
    if (!OpenKey(key))
        return std::nullopt;
    uint32_t type = 0;
    uint32_t size = 0;
    // The first query only learns the size, so that the buffer can be made to fit.
    if (!key.QueryValue(valueName, &type, nullptr, &size)) {
        ErrorCode error = GetLastError();
        key.Close();
        SetLastError(error);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    // The size is updated by this second query, and decoding uses that number, not the first one.
    bool ok = key.QueryValue(valueName, &type, bytes.data(), &size);
    ErrorCode error = GetLastError();
    key.Close();
    if (!ok) {
        SetLastError(error);
        return std::nullopt;
    }
    return DecodeStringList(bytes.data(), size);
}

bool SaveStringList(std::u16string_view valueName, const std::vector<std::u16string>& list)
{
    std::vector<uint8_t> bytes = EncodeStringList(list);
    RegistryKey key;
    if (!OpenKey(key))
        return false;
    bool ok = key.SetValue(valueName, REG_BINARY, bytes.data(), uint32_t(bytes.size()));
    ErrorCode error = GetLastError();
    key.Close();
    SetLastError(error);
    return ok;
}

// ---- histories ----

std::vector<std::u16string> LoadHistory(std::u16string_view valueName)
{
    auto list = LoadStringList(valueName);
    return list ? *list : std::vector<std::u16string>();
}

// Puts the new entry first and drops its older twin. Merging "b" into "a", "B", "c" with a maximum
// of 10 gives "b", "a", "c": the new spelling wins.
std::vector<std::u16string> MergeHistory(
    const std::vector<std::u16string>& current, std::u16string_view entry, size_t maximum)
{
    std::vector<std::u16string> merged;
    merged.emplace_back(entry);
    size_t n = std::min(current.size(), maximum);
    // The combo box's exact-string search finds the first equal entry in the whole list.
    size_t found = current.size();
    for (size_t i = 0; i < current.size(); ++i) {
        if (EqualsNoCase(current[i], entry)) {
            found = i;
            break;
        }
    }
    // Without a match, found equals the size of the list, an index this loop never reaches. Only
    // the first equal entry is dropped; a second one within the limit stays.
    for (size_t i = 0; i < n; ++i) {
        if (i != found)
            merged.push_back(current[i]);
    }
    return merged;
}

bool SaveHistory(std::u16string_view valueName, const std::vector<std::u16string>& current,
    std::u16string_view entry, size_t maximum)
{
    // Nothing was entered, so the stored history stays as it is. Merged in, an empty entry would
    // come first and make the whole list read back as empty.
    if (entry.empty())
        return true;
    return SaveStringList(valueName, MergeHistory(current, entry, maximum));
}
