// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "CliSession.h"
#include "messages/MessageIds.h"
#include "platform/Security.h"

// Collects standard output in one fixed buffer, sends it out with write, and escapes paths whose
// control characters would break a line. Write fills the buffer, Flush sends and wipes it, and
// Finish comes last to turn a remembered error into the exit status. The destructor wipes without
// sending, so text that saw neither Flush nor Finish is lost. GuardStandardDescriptors works on
// the descriptors themselves and has to run before other files are opened.
CliOutput& CliOutput::Instance()
{
    static CliOutput output;
    return output;
}

CliOutput::CliOutput()
{
    m_buffer.reserve(kCapacity);
}

CliOutput::~CliOutput()
{
    SecureZero(m_buffer.data(), m_buffer.size());
}

void CliOutput::WriteOut(const char* data, size_t size)
{
    // write may accept only part of the data, so the loop goes on from where it stopped. A call
    // interrupted by a signal is repeated, and a return of 0 is recorded as EIO so that the loop
    // ends.
    while (size > 0 && !m_error) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : EIO;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

void CliOutput::Write(std::string_view bytes)
{
    if (m_error)
        return;
    // With 60000 bytes held, 10000 more would pass 65536, so the held ones go first. A piece
    // larger than the whole buffer is written directly, after that flush, which keeps the order.
    if (m_buffer.size() + bytes.size() > kCapacity) {
        Flush();
        if (bytes.size() > kCapacity) {
            WriteOut(bytes.data(), bytes.size());
            return;
        }
    }
    m_buffer.append(bytes);
}

void CliOutput::WritePath(std::string_view path)
{
    if (m_null || !HasControlCharacter(path)) {
        Write(path);
        return;
    }
    Write(QuoteControlCharacters(path));
}

void CliOutput::Flush()
{
    if (!m_buffer.empty())
        WriteOut(m_buffer.data(), m_buffer.size());
    // The buffer held note text: wiped before it is used again.
    SecureZero(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

int CliOutput::Finish(int status)
{
    Flush();
    if (!m_error)
        return status;
    if (m_error == EPIPE) {
        // An ignored SIGPIPE would make raise do nothing, so the default action is put back first.
        // The return below is reached only if the signal is blocked.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
        return kExitError;
    }
    PrintError(kMsgCliWriteError, std::strerror(m_error));
    return kExitError;
}

namespace {

// Sets `length` on each call, also for ordinary bytes, so a caller can step by it: 2 for a C1
// control, otherwise 1.
bool IsControl(std::string_view text, size_t i, size_t& length)
{
    unsigned char c = text[i];
    length = 1;
    if (c < 0x20 || c == 0x7F)
        return true;
    // C1 controls, U+0080 to U+009F.
    if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80
        && (unsigned char)text[i + 1] <= 0x9F) {
        length = 2;
        return true;
    }
    return false;
}

void AppendEscape(std::string& out, unsigned char c)
{
    static constexpr char kLetters[] = "abtnvfr"; // \a (7) to \r (13)
    out.push_back('\\');
    if (c >= 7 && c <= 13) {
        out.push_back(kLetters[c - 7]);
        return;
    }
    // Three octal digits are written each time, so a digit that follows in the name is not taken
    // into the escape: 0x1B becomes \033.
    out.push_back(char('0' + (c >> 6)));
    out.push_back(char('0' + ((c >> 3) & 7)));
    out.push_back(char('0' + (c & 7)));
}

} // namespace

bool HasControlCharacter(std::string_view name)
{
    size_t length = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsControl(name, i, length))
            return true;
    }
    return false;
}

std::string QuoteControlCharacters(std::string_view name)
{
    if (!HasControlCharacter(name))
        return std::string(name);
    size_t length = 0;
    std::string out = "'";
    bool escaping = false; // inside $'...'
    for (size_t i = 0; i < name.size(); i += length) {
        if (IsControl(name, i, length)) {
            if (!escaping)
                out += "'$'";
            escaping = true;
            for (size_t k = 0; k < length; ++k)
                AppendEscape(out, (unsigned char)name[i + k]);
            continue;
        }
        // A single quote cannot stand inside single quotes: the open quote is closed, an escaped
        // one added and a plain one opened. This works from either quoting state.
        if (name[i] == '\'') {
            out += "'\\''";
            escaping = false;
            continue;
        }
        if (escaping)
            out += "''";
        escaping = false;
        out.push_back(name[i]);
    }
    if (!escaping)
        out.push_back('\'');
    return out;
}

void GuardStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Opened for the other direction: reads of a closed input and writes to a closed
        // output fail with EBADF as before, and the number stays taken.
        int flags = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        // open returns the lowest free number, and the lower descriptors were filled in earlier
        // rounds, so this is normally `fd` itself.
        int opened = ::open("/dev/null", flags);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}
