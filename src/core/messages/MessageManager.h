// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table of the program's 418 user texts, numbered 1 to 418. It starts with the
// built-in English texts; Load() lets the UTF-8 file "VelluMsg.txt" in the program
// folder replace them line by line (CR LF lines, escapes \0 \\ \n \r \t). A file that
// is missing, unreadable or not valid UTF-8 is ignored. Texts live as long as the
// table (until the next Load or reset); callers never own them.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MessageManager
{
public:
    static constexpr unsigned kCount = 422;
    static constexpr const char16_t* kFileName = u"VelluMsg.txt";

    // The process-wide table.
    static MessageManager& Instance();

    // A separate table with the built-in texts bound (tests and fuzzing).
    MessageManager();
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;
    ~MessageManager() = default;

    // Binds the built-in texts, then applies ProgramFolder() + "VelluMsg.txt" when it
    // can be read and decoded. Always succeeds; a file that is there but ignored is
    // reported in one line on standard error (its path, the line, the reason).
    void Load();
    // Binds the built-in texts, then applies the bytes of a message file. Returns
    // whether the file was applied (false: not valid UTF-8, built-in texts kept; then
    // `badLine`, when given, is the first line that is not, counted from 1 as an editor
    // counts, or 0 when decoding failed for want of memory).
    bool LoadFromBytes(std::string_view fileBytes, unsigned* badLine = nullptr);
    // Back to the built-in texts (tests, and nothing else).
    void ResetForTests();

    // Text `number` (NUL-terminated), or nullptr for 0 and for numbers above kCount.
    // A list text (278) continues past its NULs up to the end given by GetFull.
    [[nodiscard]] const char16_t* Get(unsigned number) const;
    // The text up to its first NUL: what most users show. Empty when out of range.
    [[nodiscard]] std::u16string_view GetView(unsigned number) const;
    // The whole stored text, NULs from "\0" escapes included. Empty when out of range.
    [[nodiscard]] std::u16string_view GetFull(unsigned number) const;
    // A NUL-separated list text (278, the application file filter) split into its
    // parts; a NUL at the very end does not add an empty part.
    [[nodiscard]] std::vector<std::u16string_view> GetList(unsigned number) const;

private:
    void BindBuiltins();
    static unsigned FirstInvalidLine(std::string_view fileBytes);
    static void ReportIgnoredFile(
        std::u16string_view path, unsigned line, const std::string& reason);

    std::array<std::u16string_view, kCount + 1> m_slots {};
    std::unique_ptr<char16_t[]> m_fileText; // the decoded file, split into lines in place
};
