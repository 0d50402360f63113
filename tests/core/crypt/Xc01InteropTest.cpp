// SPDX-License-Identifier: GPL-3.0-or-later
// XC01 files exchanged with a second implementation written from the format's table
// alone: PyNaCl (Debian's python3-nacl, installed by scripts/setup.sh), driven through
// the system interpreter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "crypt/KeyCache.h"
#include "crypt/Xc01Reader.h"
#include "crypt/Xc01Writer.h"
#include "platform/LastError.h"
#include "support/TestEnvironment.h"

namespace {

// Exchanges encrypted files between the program's own code and a Python script, in both
// directions, and compares the plaintext byte for byte. The fixture writes the script into the
// test environment's folder, and each exchange runs it as a separate process that gets file paths
// and hex arguments and reports through its exit status. Both sides use the same password, salt
// and limits, so they must derive the same key. The note lengths are chosen around the 65536-byte
// chunk, where the two could disagree about the final chunk.
constexpr const char* kInterpreter = "/usr/bin/python3";

// read FILE PASSWORD_HEX OUT: the plaintext of FILE into OUT.
// write FILE PASSWORD_HEX IN SALT_HEX OPS MEM_KIB: IN sealed into FILE.
constexpr const char* kSecondReader = R"(
import struct, sys
from nacl import bindings as b

MAGIC = b"XC01"
CHUNK = 65536
SEALED = CHUNK + b.crypto_secretstream_xchacha20poly1305_ABYTES
MESSAGE = b.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE
FINAL = b.crypto_secretstream_xchacha20poly1305_TAG_FINAL

def key(password, salt, ops, mem_kib):
    return b.crypto_pwhash_alg(32, password, salt, ops, mem_kib * 1024,
                               b.crypto_pwhash_ALG_ARGON2ID13)

def read(path, password):
    data = open(path, "rb").read()
    if data[:4] != MAGIC:
        sys.exit("bad magic")
    ops, mem_kib = struct.unpack("<II", data[4:12])
    state = b.crypto_secretstream_xchacha20poly1305_state()
    b.crypto_secretstream_xchacha20poly1305_init_pull(
        state, data[28:52], key(password, data[12:28], ops, mem_kib))
    at, out = 52, []
    while True:
        chunk = data[at:at + SEALED]
        at += len(chunk)
        text, tag = b.crypto_secretstream_xchacha20poly1305_pull(state, chunk, data[:28])
        out.append(text)
        if tag == FINAL:
            break
        if tag != MESSAGE or len(chunk) != SEALED:
            sys.exit("bad chunk")
    if at != len(data):
        sys.exit("bytes after the final chunk")
    return b"".join(out)

def write(path, password, plain, salt, ops, mem_kib):
    head = MAGIC + struct.pack("<II", ops, mem_kib) + salt
    state = b.crypto_secretstream_xchacha20poly1305_state()
    out = [head, b.crypto_secretstream_xchacha20poly1305_init_push(
        state, key(password, salt, ops, mem_kib))]
    for i in range(len(plain) // CHUNK + 1):
        piece = plain[i * CHUNK:(i + 1) * CHUNK]
        tag = FINAL if len(piece) < CHUNK else MESSAGE
        out.append(b.crypto_secretstream_xchacha20poly1305_push(state, piece, head, tag))
    open(path, "wb").write(b"".join(out))

command, path, password = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
if command == "read":
    open(sys.argv[4], "wb").write(read(path, password))
else:
    plain = open(sys.argv[4], "rb").read()
    write(path, password, plain, bytes.fromhex(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]))
)";

// "pässwörd ✓" in UTF-8.
const std::string kPassword = "p\xC3\xA4ssw\xC3\xB6rd \xE2\x9C\x93";

// Makes bytes fit for the command line: the password has a space and non-ASCII letters, which the
// shell could split or alter, while hex digits pass through unchanged.
std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Without the cast a byte such as C3 could be a negative char and index outside the table;
        // with it, C3 gives "c3".
        out.push_back(digits[uint8_t(c) >> 4]);
        out.push_back(digits[uint8_t(c) & 15]);
    }
    return out;
}

std::string NoteText(size_t length)
{
    // Multi-byte UTF-8 and line ends, cut anywhere by the chunk boundaries.
    const std::string unit = "Grüße, 世界\r\n";
    std::string text;
    while (text.size() < length)
        text += unit;
    // The loop overshoots by less than one unit, so this cuts to the exact length. The length
    // counts bytes, not characters, and 0 gives an empty note.
    text.resize(length);
    return text;
}

// Fixed values keep the derived key the same in each call. The salt runs from C0 to CF, and the
// memory limit is in KiB: the script multiplies 8192 by 1024 to get the bytes its library expects.
Xc01Params TestParams()
{
    Xc01Params params;
    params.opsLimit = 2;
    params.memLimitKiB = 8192;
    for (size_t i = 0; i < params.salt.size(); ++i)
        params.salt[i] = uint8_t(0xC0 + i);
    return params;
}

class Xc01InteropTest : public ::testing::Test
{
protected:
    void SetUp() override { env.WriteHostFile("second.py", kSecondReader); }

    // Runs the second implementation; its exit status.
    int RunSecond(const std::string& arguments) const
    {
        // The parts are joined without quoting, so the folder and the arguments must not contain
        // spaces or shell characters, apart from the spaces that separate arguments. Error output
        // goes to a file that each run overwrites, so SecondErrors shows the latest run only.
        std::string command = kInterpreter;
        command.append(" ").append(env.HostRoot()).append("/second.py ").append(arguments);
        command.append(" 2>").append(env.HostRoot()).append("/second.err");
        return std::system(command.c_str());
    }
    std::string SecondErrors() const { return env.ReadHostFile("second.err"); }
    std::u16string DevicePath(const std::string& name) const
    {
        // Widens each byte to one UTF-16 unit, which is right for ASCII names only.
        return env.DeviceRoot() + u"\\" + std::u16string(name.begin(), name.end());
    }

    TestEnvironment env;
    KeyCache keys;
};

// Lengths 0 and 1 and 65535 fit in one short final chunk, empty for 0. A length of 65536 needs a
// full chunk and then an empty final one, since a full chunk is never final in the script. The
// last length gives two full chunks and a final one of 333 bytes.
const size_t kLengths[] = { 0, 1, 65535, 65536, 2 * 65536 + 333 };

TEST_F(Xc01InteropTest, SecondImplementationReadsWhatVelluWrites)
{
    for (size_t length : kLengths) {
        SCOPED_TRACE(length);
        std::string plain = NoteText(length);
        ASSERT_TRUE(StoreXc01File(plain, DevicePath("ours.chi"), kPassword, TestParams(), keys));
        // The script ends with a non-zero status on a wrong magic, a chunk that fails
        // authentication or bytes after the final chunk, so 0 means the whole file was accepted.
        ASSERT_EQ(RunSecond("read " + env.HostRoot() + "/ours.chi " + Hex(kPassword) + " "
                      + env.HostRoot() + "/theirs.txt"),
            0)
            << SecondErrors();
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print two notes of up to 128 KiB.
        EXPECT_TRUE(env.ReadHostFile("theirs.txt") == plain);
    }
}

TEST_F(Xc01InteropTest, VelluReadsWhatTheSecondImplementationWrites)
{
    const Xc01Params params = TestParams();
    // Built with an explicit size because the salt is raw bytes, not a terminated string.
    std::string salt(reinterpret_cast<const char*>(params.salt.data()), params.salt.size());
    for (size_t length : kLengths) {
        SCOPED_TRACE(length);
        std::string plain = NoteText(length);
        env.WriteHostFile("plain.txt", plain);
        ASSERT_EQ(RunSecond("write " + env.HostRoot() + "/theirs.chi " + Hex(kPassword) + " "
                      + env.HostRoot() + "/plain.txt " + Hex(salt) + " "
                      + std::to_string(params.opsLimit) + " " + std::to_string(params.memLimitKiB)),
            0)
            << SecondErrors();
        SecureAString text = LoadXc01File(DevicePath("theirs.chi"), kPassword, keys);
        // Null means the load failed. The note of length 0 must come back as empty but not null.
        ASSERT_FALSE(text.IsNull()) << GetLastError();
        EXPECT_TRUE(text.View() == plain);
    }
    // Same password, salt and limits: one key for every file.
    EXPECT_EQ(keys.Derivations(), 1u);
}

} // namespace
