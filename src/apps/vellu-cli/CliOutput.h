// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard output of vellu-cli, through one checked path: every byte goes through
// CliOutput, whose first failed write is remembered (later ones are dropped) and ends
// the program with "write error" and exit status 2. A reader that went away (EPIPE)
// ends it quietly, as the pipe's signal would.
#include <string>
#include <string_view>

class CliOutput
{
public:
    [[nodiscard]] static CliOutput& Instance();

    // -0: each path ends with a NUL and is never quoted.
    void SetNullSeparated(bool on) { m_null = on; }
    [[nodiscard]] bool NullSeparated() const { return m_null; }

    void Write(std::string_view bytes);
    void EndLine() { Write("\n"); }
    // A path as printed: as it is with -0, else quoted like a shell word when it holds a
    // control character (so that one line is one entry).
    void WritePath(std::string_view path);
    // After a path: NUL with -0, else a line end.
    void EndPath() { Write(m_null ? std::string_view("\0", 1) : std::string_view("\n")); }
    // Hands the buffered bytes to the system (results shown as they are found).
    void Flush();
    // True once a write failed: long runs stop early, nothing more would reach anyone.
    [[nodiscard]] bool Failed() const { return m_error != 0; }

    // At the end: flushes and returns `status`, or says "write error" with the reason
    // and returns 2. A closed pipe raises SIGPIPE instead.
    [[nodiscard]] int Finish(int status);

private:
    CliOutput();
    ~CliOutput();
    void WriteOut(const char* data, size_t size);

    static constexpr size_t kCapacity = 64 * 1024;
    std::string m_buffer; // never grows past kCapacity: no copy of a note's text is left behind
    int m_error = 0;
    bool m_null = false;
};

// Whether `name` holds a C0 or C1 control character or DEL.
[[nodiscard]] bool HasControlCharacter(std::string_view name);
// `name` quoted as a shell word with $'...' escapes when it holds a control character
// ("a\nb" becomes 'a'$'\n''b'); unchanged otherwise.
[[nodiscard]] std::string QuoteControlCharacters(std::string_view name);

// Gives each of the standard descriptors that is closed a stand-in that refuses what
// the descriptor is for, so that no file opened later takes its number (output meant
// for the terminal would land in the settings' database) and a write to a closed
// standard output fails as it should.
void GuardStandardDescriptors();
