// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "crypt/Sodium.h"
#include "crypt/Xc01Format.h"
#include "crypt/Xc01Reader.h"
#include "crypt/Xc01Writer.h"
#include "platform/LastError.h"
#include "support/TestEnvironment.h"

namespace {

// Checks that the XC01 note format survives a round trip and that damaged images are refused whole
// with a fixed error code. Tests make an image through the writer, or chunk by chunk with
// HandSealed for layouts the writer does not make, then read it back from memory, from a file, or
// both. They go through the fixture's key cache, so images with one password, salt and limits
// share a single derivation. A table of damages pins which failures count as a wrong password and
// which as bad data. Helpers clear the last error before a refusal, since a stale code could
// otherwise pass.
constexpr std::string_view kPassword = "correct horse";

// Cheap limits: the tests are about the format, not the cost of a guess.
Xc01Params CheapParams(uint8_t saltByte = 0x5A)
{
    // 1 and 8 KiB are the least the reader takes: the damage rows expect an opslimit of 0 and a
    // memlimit of 7 KiB to be refused. The fixed salt makes repeated calls share one cached key;
    // pass another saltByte to force a new derivation.
    Xc01Params params;
    params.opsLimit = 1;
    params.memLimitKiB = 8;
    params.salt.fill(saltByte);
    return params;
}

// Fills the text with a repeatable byte pattern that includes NUL and bytes above 0x7F. The i / 7
// term stops it repeating every 256 bytes: byte 0 is 0, while byte 256 is (33536 + 36) & 0xFF =
// 36, so a shifted or repeated block shows up.
std::string PatternText(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = char((i * 131 + i / 7) & 0xFF);
    return text;
}

// Returns a std::string copy, because the SecureAString ends with this call and the tests want
// bytes they can change. The check is an EXPECT, since GoogleTest's ASSERT macros work only in
// functions that return void.
std::string ImageOf(
    std::string_view plain, KeyCache& keys, const Xc01Params& params = CheapParams())
{
    SecureAString image = EncryptXc01Image(plain, kPassword, params, keys);
    EXPECT_FALSE(image.IsNull());
    return std::string(image.View());
}

// Overwrites four bytes in place, lowest byte first, so 101 becomes 65 00 00 00 in hex. The string
// must already hold at + 4 bytes; it is not grown.
void PutLe32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(v >> (8 * i));
}

// GoogleTest builds a new fixture for each test, so the key cache starts empty and its derivation
// count starts at zero. The counts in the derivation test rest on that.
class Xc01Test : public ::testing::Test
{
protected:
    // Widens the name byte by byte, so it suits ASCII names only. The result names the same file
    // that ReadHostFile and WriteHostFile reach by the bare name.
    std::u16string DevicePath(const std::string& name) const
    {
        return env.DeviceRoot() + u"\\" + std::u16string(name.begin(), name.end());
    }

    TestEnvironment env;
    KeyCache keys;
};

TEST_F(Xc01Test, RoundTripsEveryChunkBoundaryThroughFileAndMemory)
{
    // The lengths sit on both sides of a chunk edge, where an error in splitting would show. With
    // 65,536-byte chunks they run from 0 through 65,535, 65,536 and 65,537 up to 17 full chunks
    // and 3 bytes. One path serves all rounds, so later rounds also replace an existing file.
    const size_t lengths[] = { 0, 1, kXc01ChunkSize - 1, kXc01ChunkSize, kXc01ChunkSize + 1,
        2 * kXc01ChunkSize, 3 * kXc01ChunkSize + 5, 17 * kXc01ChunkSize + 3 };
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        std::string plain = PatternText(length);
        std::u16string path = DevicePath("note.chi");
        ASSERT_TRUE(StoreXc01File(plain, path, kPassword, CheapParams(), keys));
        std::string onDisk = env.ReadHostFile("note.chi");
        EXPECT_EQ(onDisk.size(), Xc01ImageSize(length));
        EXPECT_EQ(onDisk.substr(0, 4), "XC01");

        SecureAString loaded = LoadXc01File(path, kPassword, keys);
        ASSERT_FALSE(loaded.IsNull()) << GetLastError();
        EXPECT_TRUE(loaded.View() == plain);
        // The text may hold NUL bytes of its own, so Length() tells where it ends; the terminator
        // lies just behind that and is not counted.
        EXPECT_EQ(loaded.CStr()[loaded.Length()], '\0');

        SecureAString decoded = DecryptXc01Image(onDisk.data(), onDisk.size(), kPassword, keys);
        ASSERT_FALSE(decoded.IsNull());
        EXPECT_TRUE(decoded.View() == plain);

        // Seals the same text again under the same salt and limits. The first 28 bytes must
        // therefore agree, and only what follows them may differ.
        std::string image = ImageOf(plain, keys);
        EXPECT_EQ(image.size(), onDisk.size());
        EXPECT_EQ(image.substr(0, kXc01ParamsSize), onDisk.substr(0, kXc01ParamsSize));
        // A fresh stream header each time: the same note never seals to the same bytes.
        EXPECT_NE(image.substr(kXc01ParamsSize), onDisk.substr(kXc01ParamsSize));
    }
}

TEST_F(Xc01Test, HeaderCarriesTheLimitsAndSaltLittleEndian)
{
    // The first salt byte differs from the other fifteen, so bytes 12 and 27 show that the salt
    // starts and ends where it should. The memlimit has a different value in each byte, which
    // would expose a swapped order: 0x00010203 is stored as 03 02 01 00.
    Xc01Params params = CheapParams(0x11);
    params.opsLimit = 0x02;
    params.memLimitKiB = 0x00010203;
    params.salt[0] = 0xA0;
    std::string image = ImageOf("x", keys, params);
    ASSERT_EQ(image.size(), 52u + 1 + 17);
    // The length 12 is needed because the literal holds NUL bytes; without it the string would
    // stop after the fifth byte.
    EXPECT_EQ(image.substr(0, 12), std::string("XC01\x02\0\0\0\x03\x02\x01\0", 12));
    // char may be signed, and 0xA0 would then compare as -96 instead of 160; the cast avoids that.
    EXPECT_EQ(uint8_t(image[12]), 0xA0);
    EXPECT_EQ(uint8_t(image[27]), 0x11);
}

TEST_F(Xc01Test, EmptyNoteIsOneFinalChunkOfSeventeenBytes)
{
    std::string image = ImageOf("", keys);
    EXPECT_EQ(image.size(), kXc01HeaderSize + 17);
    SecureAString text = DecryptXc01Image(image.data(), image.size(), kPassword, keys);
    // An empty note and a failure are different results: a refused image gives a null string, an
    // empty note a non-null one of length zero.
    ASSERT_FALSE(text.IsNull());
    EXPECT_TRUE(text.Empty());
}

TEST_F(Xc01Test, NewNotesGetDefaultLimitsThatTheReaderTakes)
{
    Xc01Params params = NewXc01Params();
    EXPECT_EQ(params.opsLimit, 3u);
    EXPECT_EQ(params.memLimitKiB, 65536u);
    // Two calls must not agree on the salt. That sets new parameters apart from SessionParams,
    // which repeats its salt for the same password.
    EXPECT_NE(params.salt, NewXc01Params().salt);
    std::string image = ImageOf("default limits", keys, params);
    SecureAString text = DecryptXc01Image(image.data(), image.size(), kPassword, keys);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), "default limits");
}

TEST_F(Xc01Test, WrongPasswordIsRefusedAsSuch)
{
    std::string image = ImageOf("secret text", keys);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(DecryptXc01Image(image.data(), image.size(), "correct horsf", keys).IsNull());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
}

// Chunks sealed by hand with the key of kPassword under CheapParams(): files the writer
// never makes but another writer, or an attacker, could.
std::string HandSealed(KeyCache& keys, const std::vector<std::pair<size_t, uint8_t>>& chunks)
{
    Xc01Params params = CheapParams();
    std::string image(kXc01HeaderSize, '\0');
    // This pointer goes into the image's buffer and is good only until the first append, which may
    // move the buffer. It is last used by StartPush, before the loop.
    auto* header = reinterpret_cast<uint8_t*>(image.data());
    WriteXc01Params(params, header);
    auto key = keys.KeyFor(kPassword, params);
    EXPECT_TRUE(key);
    SecretStream stream;
    // Writes the stream header behind the 28 parameter bytes, completing the 52-byte header. The
    // chunks can be opened only with this header, so it has to be in the image before they are of
    // use.
    stream.StartPush(*key, header + kXc01ParamsSize);
    // The parameter bytes go into each chunk as additional data, so WriteXc01Params must have run
    // by now. Being a copy, this stays valid while the image grows.
    std::string ad = image.substr(0, kXc01ParamsSize);
    for (auto [size, tag] : chunks) {
        std::string plain = PatternText(size);
        std::string sealed(size + kSecretStreamOverhead, '\0');
        // One stream seals the whole list, and its state moves on with each push, so a chunk opens
        // only at the position where it was sealed. The tag comes from the caller and need not fit
        // the position, which is how the misplaced and missing final chunks are made.
        stream.Push(reinterpret_cast<const uint8_t*>(plain.data()), size,
            reinterpret_cast<const uint8_t*>(ad.data()), ad.size(), tag,
            reinterpret_cast<uint8_t*>(sealed.data()));
        image += sealed;
    }
    return image;
}

TEST_F(Xc01Test, FullSizeFinalChunkFromAnotherWriterIsRead)
{
    std::string image = HandSealed(keys, { { kXc01ChunkSize, kSecretStreamTagFinal } });
    SecureAString text = DecryptXc01Image(image.data(), image.size(), kPassword, keys);
    ASSERT_FALSE(text.IsNull());
    EXPECT_TRUE(text.View() == PatternText(kXc01ChunkSize));
}

struct DamageRow
{
    const char* name;
    // Changes a valid image of a 70,000-byte note (a full chunk and a 4,464-byte final
    // one), or replaces it.
    std::function<void(std::string&, KeyCache&)> damage;
    // Expected from both DecryptXc01Image and LoadXc01File. A first chunk that fails to open gives
    // ERROR_INVALID_PASSWORD, as a wrong key looks the same. A bad header, or trouble after the
    // first chunk has opened, gives ERROR_INVALID_DATA.
    ErrorCode error;
};

void Flip(std::string& image, size_t at)
{
    // Changes the lowest bit only, so the byte is certain to differ: a flip at 0 turns 'X' into
    // 'Y'.
    image[at] = char(image[at] ^ 0x01);
}

// Lengths decide several rows. Two chunks of 10 bytes take 27 sealed bytes each; the 54 bytes fit
// in one chunk, are opened as one and fail as a wrong password. A cut to 68 leaves 16 bytes, less
// than a chunk's 17 bytes of overhead, so it is bad data. A cut to 69 leaves 17, which are tried
// as a chunk and fail as a wrong password. A lone short chunk with the message tag opens, but the
// file then ends without a final tag.
std::vector<DamageRow> DamageRows()
{
    const size_t firstChunk = kXc01HeaderSize;
    const size_t secondChunk = kXc01HeaderSize + kXc01SealedChunkSize;
    // The inner lambdas capture by value because they run after these makers have returned.
    auto flip = [](size_t at) { return [at](std::string& s, KeyCache&) { Flip(s, at); }; };
    auto cut = [](size_t size) { return [size](std::string& s, KeyCache&) { s.resize(size); }; };
    auto limit = [](size_t at, uint32_t value) {
        return [at, value](std::string& s, KeyCache&) { PutLe32(s, at, value); };
    };
    // Ignores the intact image and replaces it, using the cache passed in at the time the row
    // runs.
    auto sealed = [](std::vector<std::pair<size_t, uint8_t>> chunks) {
        return [chunks](std::string& s, KeyCache& keys) { s = HandSealed(keys, chunks); };
    };
    const auto M = kSecretStreamTagMessage;
    const auto F = kSecretStreamTagFinal;
    return {
        { "magic", flip(0), ERROR_INVALID_DATA },
        { "magic BF01", [](std::string& s, KeyCache&) { s.replace(0, 4, "BF01"); },
            ERROR_INVALID_DATA },
        { "magic XC02", [](std::string& s, KeyCache&) { s[3] = '2'; }, ERROR_INVALID_DATA },
        // A changed limit or salt gives another key; bytes 0-27 are also the additional data.
        { "opslimit", limit(4, 2), ERROR_INVALID_PASSWORD },
        { "memlimit", limit(8, 16), ERROR_INVALID_PASSWORD },
        { "salt first byte", flip(12), ERROR_INVALID_PASSWORD },
        { "salt last byte", flip(27), ERROR_INVALID_PASSWORD },
        { "stream header first byte", flip(28), ERROR_INVALID_PASSWORD },
        { "stream header last byte", flip(51), ERROR_INVALID_PASSWORD },
        { "first chunk tag byte", flip(firstChunk), ERROR_INVALID_PASSWORD },
        { "first chunk text", flip(firstChunk + 1000), ERROR_INVALID_PASSWORD },
        { "first chunk MAC", flip(secondChunk - 1), ERROR_INVALID_PASSWORD },
        { "final chunk tag byte", flip(secondChunk), ERROR_INVALID_DATA },
        { "final chunk text", flip(secondChunk + 20), ERROR_INVALID_DATA },
        { "final chunk MAC", [](std::string& s, KeyCache&) { Flip(s, s.size() - 1); },
            ERROR_INVALID_DATA },
        // Only the last chunk may be short: two short ones read as one that fails.
        { "chunks swapped", sealed({ { 10, F }, { 10, M } }), ERROR_INVALID_PASSWORD },
        { "opslimit 0", limit(4, 0), ERROR_INVALID_DATA },
        { "opslimit 101", limit(4, 101), ERROR_INVALID_DATA },
        { "opslimit 2^32-1", limit(4, 0xFFFFFFFF), ERROR_INVALID_DATA },
        { "memlimit 0", limit(8, 0), ERROR_INVALID_DATA },
        { "memlimit 7 KiB", limit(8, 7), ERROR_INVALID_DATA },
        { "memlimit 4 GiB + 1 KiB", limit(8, 4u * 1024 * 1024 + 1), ERROR_INVALID_DATA },
        { "memlimit 2^32-1 KiB", limit(8, 0xFFFFFFFF), ERROR_INVALID_DATA },
        { "empty file", cut(0), ERROR_INVALID_DATA },
        { "cut in the magic", cut(3), ERROR_INVALID_DATA },
        { "cut after the magic", cut(4), ERROR_INVALID_DATA },
        { "cut after opslimit", cut(8), ERROR_INVALID_DATA },
        { "cut after memlimit", cut(12), ERROR_INVALID_DATA },
        { "cut after the salt", cut(28), ERROR_INVALID_DATA },
        { "cut in the stream header", cut(51), ERROR_INVALID_DATA },
        { "cut after the stream header", cut(52), ERROR_INVALID_DATA },
        { "cut in the first chunk's overhead", cut(52 + 16), ERROR_INVALID_DATA },
        { "cut after a first chunk's overhead", cut(52 + 17), ERROR_INVALID_PASSWORD },
        { "cut in the first chunk", cut(firstChunk + 30000), ERROR_INVALID_PASSWORD },
        { "cut after the first chunk", cut(secondChunk), ERROR_INVALID_DATA },
        { "cut one byte into the final chunk", cut(secondChunk + 1), ERROR_INVALID_DATA },
        { "cut one byte short", [](std::string& s, KeyCache&) { s.pop_back(); },
            ERROR_INVALID_DATA },
        { "one byte appended", [](std::string& s, KeyCache&) { s.push_back('\0'); },
            ERROR_INVALID_DATA },
        { "seventeen bytes appended", [](std::string& s, KeyCache&) { s.append(17, '\x03'); },
            ERROR_INVALID_DATA },
        { "a chunk after the final", sealed({ { kXc01ChunkSize, F }, { 0, F } }),
            ERROR_INVALID_DATA },
        { "a message after the final", sealed({ { 5, F }, { 5, M } }), ERROR_INVALID_PASSWORD },
        { "no final chunk", sealed({ { kXc01ChunkSize, M } }), ERROR_INVALID_DATA },
        { "short message chunk", sealed({ { 100, M } }), ERROR_INVALID_DATA },
        { "short message before the final", sealed({ { 100, M }, { 0, F } }),
            ERROR_INVALID_PASSWORD },
        { "rekey tag on the final", sealed({ { 3, 2 } }), ERROR_INVALID_DATA },
    };
}

TEST_F(Xc01Test, DamagedFilesAreRefusedWholeFromFileAndMemory)
{
    const std::string intact = ImageOf(PatternText(70000), keys);
    // Guards the offsets in the rows: 52 + 65,553 + 4,464 + 17 = 70,086 bytes. Were the chunk size
    // to change, this would fail before the rows gave confusing results.
    ASSERT_EQ(intact.size(), kXc01HeaderSize + kXc01SealedChunkSize + 4464 + 17);
    for (const DamageRow& row : DamageRows()) {
        SCOPED_TRACE(row.name);
        // Each row starts from a new copy, so damages do not add up.
        std::string image = intact;
        row.damage(image, keys);
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(DecryptXc01Image(image.data(), image.size(), kPassword, keys).IsNull());
        EXPECT_EQ(GetLastError(), row.error);

        env.WriteHostFile("damaged.chi", image);
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(LoadXc01File(DevicePath("damaged.chi"), kPassword, keys).IsNull());
        EXPECT_EQ(GetLastError(), row.error);
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(LoadNoteCipherFile(DevicePath("damaged.chi"), kPassword, keys).IsNull());
        // Only some error is asked for here. NoteCipher picks the format by the magic, so rows
        // that change the magic need not end with the XC01 reader's code.
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }
}

TEST_F(Xc01Test, OneDerivationPerSaltAndLimitsWhileThePasswordIsTheSame)
{
    std::vector<std::string> images;
    for (int i = 0; i < 50; ++i)
        images.push_back(ImageOf("note " + std::to_string(i), keys));
    images.push_back(ImageOf("other salt", keys, CheapParams(0x01)));
    images.push_back(ImageOf("third salt", keys, CheapParams(0x02)));
    // Fifty notes share the salt 0x5A and two have their own, which makes three keys for 52
    // images. Reading them all back adds none.
    EXPECT_EQ(keys.Derivations(), 3u);
    for (const std::string& image : images)
        EXPECT_FALSE(DecryptXc01Image(image.data(), image.size(), kPassword, keys).IsNull());
    EXPECT_EQ(keys.Derivations(), 3u);

    // Another password: nothing derived under the first one is used.
    EXPECT_TRUE(DecryptXc01Image(images[0].data(), images[0].size(), "other", keys).IsNull());
    // The cache serves one password at a time. Trying "other" derives a fourth key and drops the
    // earlier ones, so going back to kPassword costs a fifth even for a salt seen before.
    EXPECT_EQ(keys.Derivations(), 4u);
    EXPECT_FALSE(DecryptXc01Image(images[0].data(), images[0].size(), kPassword, keys).IsNull());
    EXPECT_EQ(keys.Derivations(), 5u);

    // Clear drops the keys but not the count. images[1] has the same salt as images[0], so without
    // the call the count would stay at 5.
    keys.Clear();
    EXPECT_FALSE(DecryptXc01Image(images[1].data(), images[1].size(), kPassword, keys).IsNull());
    EXPECT_EQ(keys.Derivations(), 6u);
}

TEST_F(Xc01Test, SessionParamsAreSharedUntilThePasswordChanges)
{
    Xc01Params first = keys.SessionParams(kPassword);
    // Compares the whole parameters, salt included: notes saved in one session can then share a
    // key instead of each paying for a derivation.
    EXPECT_EQ(first, keys.SessionParams(kPassword));
    EXPECT_EQ(first.opsLimit, kXc01DefaultOps);
    EXPECT_EQ(first.memLimitKiB, kXc01DefaultMemKiB);
    EXPECT_NE(first.salt, keys.SessionParams("another password").salt);
}

TEST_F(Xc01Test, NoteCipherReadsEitherFormatByItsMagic)
{
    const std::string text = "both formats\r\nline two";
    // Both formats go to the same path, so the second round also shows that the format is taken
    // from the file's present content and not remembered by name.
    for (CipherFormat format : { CipherFormat::Bf01, CipherFormat::Xc01 }) {
        std::u16string path = DevicePath("either.chi");
        ASSERT_TRUE(StoreNoteCipherFile(text, path, kPassword, format, CheapParams(), keys));
        EXPECT_EQ(env.ReadHostFile("either.chi").substr(0, 4),
            format == CipherFormat::Xc01 ? "XC01" : "BF01");
        SecureAString loaded = LoadNoteCipherFile(path, kPassword, keys);
        ASSERT_FALSE(loaded.IsNull());
        EXPECT_EQ(loaded.View(), text);
        std::string image = env.ReadHostFile("either.chi");
        SecureAString decoded = DecryptNoteCipherImage(image.data(), image.size(), kPassword, keys);
        ASSERT_FALSE(decoded.IsNull());
        EXPECT_EQ(decoded.View(), text);
    }
}

TEST_F(Xc01Test, PasswordIsKeyedAsUtf8WhateverTheCodePage)
{
    // "café" typed under CP1252 opens what it sealed under UTF-8.
    SecureAString asUtf8 = EncryptXc01Image("accent", "caf\xC3\xA9", CheapParams(), keys);
    ASSERT_FALSE(asUtf8.IsNull());
    env.SetCodePage("CP1252");
    SecureAString converted = PasswordAsUtf8("caf\xE9");
    ASSERT_FALSE(converted.IsNull());
    EXPECT_EQ(converted.View(), "caf\xC3\xA9");
    // Here the password arrives in CP1252 bytes, while the image was sealed with the UTF-8 ones.
    // It opens only if the conversion comes before the key is derived.
    SecureAString text = DecryptNoteCipherImage(asUtf8.Data(), asUtf8.Length(), "caf\xE9", keys);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), "accent");
}

} // namespace
