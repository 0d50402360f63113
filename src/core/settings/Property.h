// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings object: one process-wide instance mirroring the registry key
// HKEY_CURRENT_USER\Software\Quorvanx\Vellu. Every subsystem reads its fields directly;
// the property pages and a few toggles write them. All operations run on the window
// thread. Failures leave the platform's last-error code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FontSetting
{
    std::u16string name; // face name, at most 31 characters
    int32_t size = 0; // -1: the system's default font
    uint8_t quality = 0; // 0 default, 5 ClearType
};

// Window placement "WinSize2": seven numbers.
struct WinSize
{
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint16_t paneWidth = 0;
};

// One command-band restore record of "RebarPos" (20 bytes on disk).
struct RebarBandInfo
{
    uint32_t structSize = 20;
    uint32_t bandId = 0;
    uint32_t style = 0;
    uint32_t width = 0;
    uint32_t maximized = 0;
};

class Property
{
public:
    // Widths of the fixed-size fields, in UTF-16 characters including the terminator.
    static constexpr size_t kPathChars = 260;
    static constexpr size_t kFontNameChars = 32;
    static constexpr size_t kDateFormatChars = 256;
    static constexpr size_t kFingerprintBytes = 33;
    static constexpr size_t kXc01CheckBytes = 60;
    static constexpr size_t kSpellLanguageChars = 64;
    // "CipherFormat": the format notes are encrypted in.
    static constexpr uint32_t kCipherBf01 = 0;
    static constexpr uint32_t kCipherXc01 = 1;

    static Property& Instance();
    // Back to the freshly constructed state (tests, and nothing else).
    void ResetForTests();

    // Fills every field from the registry. False when the key cannot be opened (fields
    // untouched). IsComplete() tells whether "TopDir"/"PassTimeOut" were present.
    [[nodiscard]] bool Load();
    [[nodiscard]] bool IsComplete() const { return complete; }
    // Writes every bulk value but "FingerPrint" (see SaveFingerprint); true only when
    // every write succeeded.
    [[nodiscard]] bool Save();

    // "root=" from the command line: a copy of `length` characters without trailing
    // backslashes. While set, Load takes it instead of "TopDir".
    void SetRootOverride(const char16_t* text, size_t length);
    [[nodiscard]] const std::optional<std::u16string>& RootOverride() const { return rootOverride; }

    // Stores the flag and writes "UseTwoPane" at once (8 for on, 0 for off).
    [[nodiscard]] bool SetUseTwoPane(bool on);
    [[nodiscard]] bool SaveHideStatusBar();
    [[nodiscard]] bool SaveWrapText();
    // Writes "SpellCheck" and "SpellLanguage" at once (the Tools menu's choices).
    [[nodiscard]] bool SaveSpelling();

    // ---- fields, in registry order ----
    std::u16string rootFolder; // "TopDir"
    std::optional<std::u16string> rootOverride;
    bool fingerprintPresent = false;
    std::array<uint8_t, kFingerprintBytes> fingerprint {}; // "FingerPrint"
    uint32_t passTimeOut = 0; // "PassTimeOut", minutes
    FontSetting selectViewFont; // "SelectViewFont*" (tree)
    FontSetting detailsViewFont; // "DetailsViewFont*" (editor)
    std::u16string dateFormat1; // "DateFormat1"
    std::u16string dateFormat2; // "DateFormat2"
    uint32_t keepCaret = 0; // "KeepCaret"
    uint32_t tabstop = 0; // "Tabstop"
    uint32_t autoSelectMode = 0; // "AutoSelectMode"
    uint32_t singleClickMode = 0; // "SingleClickMode"
    uint32_t useTwoPane = 0; // "UseTwoPane"
    uint32_t keepTitle = 0; // "KeepTitle"
    std::u16string propertyDir; // "PropertyDir"
    uint32_t hideStatusBar = 0; // "HideStatusBar"
    uint32_t wrapText = 0; // "WrapText"
    uint32_t openReadOnly = 0; // "OpenReadOnly"
    std::u16string defaultNote; // "DefaultNote" (an item URI)
    uint32_t disableSaveDlg = 0; // "DisableSaveDlg"
    std::u16string extApp1; // "ExtApp1"
    std::u16string extApp2; // "ExtApp2"
    uint32_t useSoftwareAssoc = 0; // "UseSoftwareAssoc"
    uint32_t useSafeFileName = 0; // "UseSafeFileName"
    // A new settings store starts with XC01; one written before the choice existed
    // keeps BF01, which older devices read.
    uint32_t cipherFormat = kCipherXc01; // "CipherFormat"
    bool xc01CheckPresent = false;
    std::array<uint8_t, kXc01CheckBytes> xc01Check {}; // "FingerPrintXC01"
    uint32_t spellCheck = 1; // "SpellCheck": spelling as you type
    // "SpellLanguage": the dictionary chosen ("en_US"); empty follows the system language.
    std::u16string spellLanguage;

    bool complete = false;
};

// ---- single-value readers and writers (each opens and closes the key once) ----

// Writes "FingerPrint" alone (registering or changing the password); the settings'
// fields are the caller's to update.
[[nodiscard]] bool SaveFingerprint(
    const std::array<uint8_t, Property::kFingerprintBytes>& fingerprint);
// Writes "FingerPrintXC01" alone, the same way.
[[nodiscard]] bool SaveXc01Check(const std::array<uint8_t, Property::kXc01CheckBytes>& check);
// Writes "CipherFormat" alone (vellu-cli passwd --format).
[[nodiscard]] bool SaveCipherFormat(uint32_t format);
// Deletes "FingerPrint" (a missing value is no failure).
[[nodiscard]] bool RemoveFingerprint();

[[nodiscard]] bool SaveWinSize(const WinSize& size);
// Fails (ERROR_INVALID_DATA) unless the value is REG_SZ with exactly seven numbers;
// a negative left or top is clamped to 0.
[[nodiscard]] std::optional<WinSize> LoadWinSize();
// Parsing and formatting of the "WinSize2" text, shared with the fuzz harness.
[[nodiscard]] std::optional<WinSize> ParseWinSize(std::u16string_view text);
[[nodiscard]] std::u16string FormatWinSize(const WinSize& size);

// Whether the window was maximised at exit ("WinMaximized", REG_DWORD 0 or 1): kept apart
// from "WinSize2", which holds the rectangle the window returns to when restored.
[[nodiscard]] bool SaveWinMaximized(bool maximized);
[[nodiscard]] bool LoadWinMaximized();

[[nodiscard]] bool SaveRebarPos(const RebarBandInfo* records, size_t count);
// Fails (ERROR_INVALID_DATA) unless the stored size is exactly count * 20 bytes.
[[nodiscard]] bool LoadRebarPos(RebarBandInfo* records, size_t count);

// String lists ("BookMark", "TopDirHistory", "SearchHistory"): UTF-16 strings each with
// its NUL, ended by one more NUL, stored as REG_BINARY.
[[nodiscard]] std::optional<std::vector<std::u16string>> LoadStringList(
    std::u16string_view valueName);
[[nodiscard]] bool SaveStringList(
    std::u16string_view valueName, const std::vector<std::u16string>& list);
// Decoding/encoding of the stored bytes (a missing last terminator is tolerated).
[[nodiscard]] std::vector<std::u16string> DecodeStringList(const uint8_t* data, size_t size);
[[nodiscard]] std::vector<uint8_t> EncodeStringList(const std::vector<std::u16string>& list);

[[nodiscard]] inline std::optional<std::vector<std::u16string>> LoadBookmarkList()
{
    return LoadStringList(u"BookMark");
}
[[nodiscard]] inline bool SaveBookmarkList(const std::vector<std::u16string>& list)
{
    return SaveStringList(u"BookMark", list);
}

// Histories. `LoadHistory` returns the stored list (empty when missing); the combo-box
// adapter adds them in order and selects the first. `SaveHistory` merges: an empty
// `entry` changes nothing (returns true); otherwise the stored list is `entry` first,
// then the first min(current.size(), maximum) entries of `current` leaving out the one
// equal to `entry` ignoring case.
[[nodiscard]] std::vector<std::u16string> LoadHistory(std::u16string_view valueName);
[[nodiscard]] bool SaveHistory(std::u16string_view valueName,
    const std::vector<std::u16string>& current, std::u16string_view entry, size_t maximum);
// The merged list SaveHistory writes (exposed for the combo-box adapters and tests).
[[nodiscard]] std::vector<std::u16string> MergeHistory(
    const std::vector<std::u16string>& current, std::u16string_view entry, size_t maximum);

// The history maxima used by the dialogs.
inline constexpr size_t kTopDirHistoryMax = 8;
inline constexpr size_t kSearchHistoryMax = 10;
