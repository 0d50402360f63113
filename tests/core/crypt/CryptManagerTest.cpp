// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/CryptManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/Gcrypt.h"
#include "messages/MessageIds.h"
#include "messages/Notice.h"
#include "platform/FileFault.h"
#include "platform/LastError.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// "Hello, Vellu!" under the password "secret" with the random bytes 01..08, made with
// OpenSSL's bf-cbc (key MD5("secret"), IV "KVETRAZO", no padding) from the documented
// layout, so the reader is checked against an independent encoder.
const uint8_t kKnownImage[] = {
    0x42,
    0x46,
    0x30,
    0x31,
    0x0D,
    0x00,
    0x00,
    0x00,
    0xB5,
    0xA3,
    0x48,
    0x42,
    0xE9,
    0x1F,
    0x24,
    0xAF,
    0x4C,
    0x09,
    0x23,
    0x52,
    0xF6,
    0x9F,
    0x6B,
    0xAF,
    0x80,
    0x8F,
    0xBF,
    0xB2,
    0xC7,
    0x93,
    0xB3,
    0x01,
    0x1F,
    0x8A,
    0x24,
    0xEB,
    0xD5,
    0x33,
    0x05,
    0x4F,
    0x7A,
    0x3B,
    0xE4,
    0xD5,
    0x67,
    0x4D,
    0x95,
    0xCD,
};
// These 13 characters set the numbers used below: 24 bytes of random block and digest plus 13 make
// 37, padded to 40, and the 8-byte header brings the image to 48.
constexpr const char* kKnownText = "Hello, Vellu!";

// The explicit length keeps zero bytes, at which a plain C string would end.
std::string Bytes(const uint8_t* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Lowest byte first, whatever the host's byte order: 13 becomes 0D 00 00 00 and -1 becomes FF FF
// FF FF.
std::string Le32(int32_t v)
{
    auto u = uint32_t(v);
    return std::string { char(u), char(u >> 8), char(u >> 16), char(u >> 24) };
}

// The reader side of the format, written out here block by block: ECB single blocks
// from the cipher (checked by the self test) and the chaining done by hand.
std::string DecryptByHand(const std::string& region, std::string_view password)
{
    uint8_t key[16];
    Md5Digest(password.data(), password.size(), key);
    GcryptBlowfish cipher;
    EXPECT_TRUE(cipher.SetKey(key, 16));
    std::string out = region;
    uint8_t chain[8] = { 'K', 'V', 'E', 'T', 'R', 'A', 'Z', 'O' };
    // Only whole blocks are decrypted; a tail shorter than 8 bytes would stay as it is.
    for (size_t at = 0; at + 8 <= out.size(); at += 8) {
        uint8_t block[8];
        std::memcpy(block, out.data() + at, 8);
        uint8_t saved[8];
        // The block is decrypted in place, so its cipher text has to be kept for chaining the next
        // one.
        std::memcpy(saved, block, 8);
        EXPECT_TRUE(cipher.DecryptBlocks(block, 1));
        for (int i = 0; i < 8; ++i)
            out[at + i] = char(block[i] ^ chain[i]);
        // CBC chains on the previous cipher text, not on the text just recovered.
        std::memcpy(chain, saved, 8);
    }
    return out;
}

// Load and Store each build a fresh CryptManager from the password, so a round trip proves that
// the file alone carries what the reader needs. Tests that look at buffers, notices or key
// handling create their own manager.
class CryptManagerTest : public ::testing::Test
{
protected:
    std::u16string PathOf(const std::string& name) const
    {
        // Widens byte by byte, which is right for ASCII names only. A backslash in the name leads
        // into a subfolder.
        return env.DeviceRoot() + u"\\" + std::u16string(name.begin(), name.end());
    }

    SecureAString Load(const std::string& name, std::string_view password = "secret")
    {
        CryptManager crypt;
        crypt.Init(password);
        // Cleared so that an error code read after the call comes from this load and not from
        // earlier work.
        SetLastError(ERROR_SUCCESS);
        return crypt.LoadAndDecrypt(PathOf(name));
    }

    void Store(const std::string& name, std::string_view text, std::string_view password = "secret")
    {
        CryptManager crypt;
        crypt.Init(password);
        // A fatal assertion inside a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(crypt.EncryptAndStore(text, PathOf(name)));
    }

    TestEnvironment env;
};

TEST_F(CryptManagerTest, LoadAndDecrypt_ReadsAFileMadeByAnIndependentEncoder)
{
    env.WriteHostFile("known.chi", Bytes(kKnownImage, sizeof kKnownImage));
    SecureAString text = Load("known.chi");
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), kKnownText);
    // Length() does not count the terminator, so indexing with it reaches the NUL behind the text.
    EXPECT_EQ(text.CStr()[text.Length()], '\0');
}

TEST_F(CryptManagerTest, DecryptImage_ReadsTheKnownImageFromMemory)
{
    CryptManager crypt;
    crypt.Init("secret");
    SecureAString text = crypt.DecryptImage(kKnownImage, sizeof kKnownImage);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), kKnownText);
}

// The file size is 8 header bytes plus 24 + plainLength rounded up to a multiple of 8. For 9
// characters, 33 rounds up to 40 and the file has 48 bytes.
struct SizeRow
{
    const char* name;
    size_t plainLength;
    size_t fileSize;
};
VELLU_PRINTABLE_ROW(SizeRow)

class CryptManagerSizeTest : public CryptManagerTest, public ::testing::WithParamInterface<SizeRow>
{
};

// The file is taken apart with DecryptByHand before it is loaded back, so an error made alike in
// writing and reading would still show.
TEST_P(CryptManagerSizeTest, EncryptAndStore_WritesTheDocumentedLayout)
{
    const SizeRow& row = GetParam();
    std::string text;
    for (size_t i = 0; i < row.plainLength; ++i)
        text.push_back(char('a' + i % 26));
    Store("note.chi", text);
    std::string file = env.ReadHostFile("note.chi");
    ASSERT_EQ(file.size(), row.fileSize);
    EXPECT_EQ(CipherImageSize(row.plainLength), row.fileSize);
    EXPECT_EQ(file.substr(0, 4), "BF01");
    // The header holds the length of the text without padding, which tells the reader where the
    // zeros begin.
    EXPECT_EQ(file.substr(4, 4), Le32(int32_t(row.plainLength)));

    // The 8 header bytes are not encrypted. In the decrypted region the digest starts at 8 and the
    // text at 24.
    std::string region = DecryptByHand(file.substr(8), "secret");
    uint8_t digest[16];
    Md5Digest(text.data(), text.size(), digest);
    // The first 8 bytes of the region are random, so there is no value to compare them with.
    EXPECT_EQ(region.substr(8, 16), Bytes(digest, 16));
    EXPECT_EQ(region.substr(24, row.plainLength), text);
    // Padding is zeros: 48 - 32 - 9 leaves 7 of them for 9 characters. With 8 characters nothing
    // is left, and both sides are empty.
    EXPECT_EQ(region.substr(24 + row.plainLength),
        std::string(row.fileSize - 32 - row.plainLength, '\0'));

    SecureAString back = Load("note.chi");
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(back.View(), text);
}

// The small rows sit around the 8-byte block limit. In the piece rows the 24 bytes before the text
// count too, so 1048576 - 24 characters fill one piece exactly and 8 more start a second.
const SizeRow kSizeRows[] = {
    { "Empty", 0, 32 },
    { "OneByte", 1, 40 },
    { "OneBlock", 8, 40 },
    { "OneBlockAndOne", 9, 48 },
    { "PrefixAndTextFillWholeBlocks", 16, 48 },
    { "Large", 70000, 70032 },
    // The file is written in 1 MiB pieces of the region (random bytes, digest, text).
    { "RegionFillsOnePiece", 1048576 - 24, 8 + 1048576 },
    { "RegionOneBlockOverAPiece", 1048576 - 16, 8 + 1048576 + 8 },
    { "SeveralPiecesAndAShortEnd", 3 * 1048576 + 5, 8 + 3 * 1048576 + 32 },
};
INSTANTIATE_TEST_SUITE_P(Lengths, CryptManagerSizeTest, ::testing::ValuesIn(kSizeRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CryptManagerTest, EncryptBuffer_SameTextTwiceGivesDifferentImages)
{
    CryptManager first;
    first.Init("secret");
    SecureAString a = first.EncryptBuffer("same text");
    CryptManager second;
    second.Init("secret");
    SecureAString b = second.EncryptBuffer("same text");
    ASSERT_FALSE(a.IsNull());
    ASSERT_FALSE(b.IsNull());
    ASSERT_EQ(a.Length(), b.Length());
    // Magic and length are the same in both images; the next 8 bytes are the encrypted random
    // block.
    EXPECT_EQ(a.View().substr(0, 8), b.View().substr(0, 8));
    EXPECT_NE(a.View().substr(8, 8), b.View().substr(8, 8));
    // The random first block changes every later block of the chain.
    EXPECT_NE(a.View().substr(a.Length() - 8), b.View().substr(b.Length() - 8));
}

TEST_F(CryptManagerTest, LoadAndDecrypt_WrongPasswordFailsOnlyByTheDigest)
{
    Store("note.chi", "top secret text");
    // The passwords differ only in the case of one letter. Decryption with a wrong key still
    // yields bytes, so only the digest can reveal it.
    SecureAString text = Load("note.chi", "Secret");
    EXPECT_TRUE(text.IsNull());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
}

TEST_F(CryptManagerTest, LoadAndDecrypt_DamagedCipherTextIsReportedByTheDigest)
{
    std::string image = Bytes(kKnownImage, sizeof kKnownImage);
    // Byte 40 is byte 32 of the region, the start of its last block and part of the text. One
    // flipped bit garbles that whole block, while the header stays valid and the digest has to
    // catch it.
    image[40] = char(image[40] ^ 0x01);
    env.WriteHostFile("damaged.chi", image);
    EXPECT_TRUE(Load("damaged.chi").IsNull());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PASSWORD);
}

TEST_F(CryptManagerTest, LoadAndDecrypt_RefusesAnyChangedMagicByte)
{
    for (int i = 0; i < 4; ++i) {
        std::string image = Bytes(kKnownImage, sizeof kKnownImage);
        // Flipping this bit turns 'B' into 'b', so the magic must also match in case. The error
        // differs from the one for a wrong password.
        image[size_t(i)] = char(image[size_t(i)] ^ 0x20);
        env.WriteHostFile("bad.chi", image);
        EXPECT_TRUE(Load("bad.chi").IsNull()) << "byte " << i;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << "byte " << i;
    }
}

TEST_F(CryptManagerTest, LoadAndDecrypt_IgnoresBytesAfterTheEncryptedRegion)
{
    std::string image = Bytes(kKnownImage, sizeof kKnownImage);
    // The extra bytes form a whole block, so alignment cannot give them away; the reader must take
    // the end of the region from the stored length.
    image.append("\x01\x02\x03\x04\x05\x06\x07\x08");
    env.WriteHostFile("trailing.chi", image);
    SecureAString text = Load("trailing.chi");
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), kKnownText);
}

struct BadFileRow
{
    const char* name;
    // A std::string rather than a C string, since most rows contain zero bytes.
    std::string bytes;
};
VELLU_PRINTABLE_ROW(BadFileRow)

std::string KnownWithLength(int32_t length)
{
    // Replaces bytes 4 to 7 only. The cipher text stays intact, so a refusal can come only from
    // the length.
    return Bytes(kKnownImage, 4) + Le32(length) + Bytes(kKnownImage + 8, sizeof kKnownImage - 8);
}

class CryptManagerBadFileTest : public CryptManagerTest,
                                public ::testing::WithParamInterface<BadFileRow>
{
};

// Each row goes through the file and the memory entry point, which must agree on the error.
TEST_P(CryptManagerBadFileTest, LoadAndDecrypt_RefusesWithInvalidData)
{
    env.WriteHostFile("bad.chi", GetParam().bytes);
    EXPECT_TRUE(Load("bad.chi").IsNull());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);

    CryptManager crypt;
    crypt.Init("secret");
    // The load above left the same error code, which would hide a DecryptImage that sets none.
    SetLastError(ERROR_SUCCESS);
    const std::string& bytes = GetParam().bytes;
    EXPECT_TRUE(crypt.DecryptImage(bytes.data(), bytes.size()).IsNull());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

// An image needs at least 32 bytes: header, random block and digest. The 48-byte known image
// therefore has room for 16 text bytes, and 17 is the first length that cannot fit. The extreme
// values test that adding the header and padding sizes does not overflow into an acceptable
// number.
const BadFileRow kBadFiles[] = {
    { "EmptyFile", "" },
    { "MagicOnly", "BF01" },
    { "HeaderOnly", "BF01" + Le32(0) },
    { "ThirtyOneBytes", Bytes(kKnownImage, 31) },
    { "EmptyNoteCutShort", "BF01" + Le32(0) + std::string(23, 'x') },
    { "NegativeLength", KnownWithLength(-1) },
    { "MostNegativeLength", KnownWithLength(INT32_MIN) },
    { "LengthOneTooLarge", KnownWithLength(int32_t(sizeof kKnownImage) - 31) },
    { "LengthPastThePadding", KnownWithLength(17) },
    { "HugeLength", KnownWithLength(INT32_MAX) },
    { "CutInsideTheLastBlock", Bytes(kKnownImage, sizeof kKnownImage - 3) },
};
INSTANTIATE_TEST_SUITE_P(Files, CryptManagerBadFileTest, ::testing::ValuesIn(kBadFiles),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CryptManagerTest, LoadAndDecrypt_MissingFileLeavesThePlatformError)
{
    EXPECT_TRUE(Load("missing.chi").IsNull());
    // The caller sees why the file could not be opened, not a general format error.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(CryptManagerTest, EncryptAndStore_TruncatesALongerOldFile)
{
    env.WriteHostFile("note.chi", std::string(500, 'z'));
    Store("note.chi", "short");
    // 24 + 5 rounds up to 32, plus the header 40. Leftover bytes would not disturb the reader, so
    // the size is what proves the truncation.
    EXPECT_EQ(env.ReadHostFile("note.chi").size(), 40u);
    SecureAString text = Load("note.chi");
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), "short");
}

TEST_F(CryptManagerTest, EncryptAndStore_FailedWritePostsTheReasonAndKeepsTheError)
{
    CryptManager crypt;
    crypt.Init("secret");
    // The disk fills up at the first write (a device is no note file and is refused).
    ArmFileFault({ FileCallBit(FileCall::Write), 1, true, ENOSPC });
    bool stored = crypt.EncryptAndStore("text", env.DeviceRoot() + u"\\full.chi");
    // Disarmed before the checks so that no later file access meets the fault.
    DisarmFileFault();
    EXPECT_FALSE(stored);
    // Posting the notice must not overwrite the error of the failed write.
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(TakeNotices(),
        (std::vector<Notice> { Notice { kMsgEncryptedWriteFailed, 0, u"No space left on device",
            u"ERROR", MB_OK | MB_ICONERROR } }));
}

TEST_F(CryptManagerTest, EncryptAndStore_UnwritableFolderFailsWithoutABox)
{
    CryptManager crypt;
    crypt.Init("secret");
    EXPECT_FALSE(crypt.EncryptAndStore("text", PathOf("no-such-folder\\note.chi")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(CryptManagerTest, Encrypt_ZeroLengthFailsAndDecryptOfAShortBufferChangesNothing)
{
    CryptManager crypt;
    crypt.Init("secret");
    uint8_t buffer[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // A length of zero is a failure for both directions, while 7 bytes, less than one block, count
    // as success with nothing to do.
    EXPECT_FALSE(crypt.Encrypt(buffer, 0));
    EXPECT_FALSE(crypt.Decrypt(buffer, 0));
    EXPECT_TRUE(crypt.Decrypt(buffer, 7));
    const uint8_t same[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ(std::memcmp(buffer, same, 8), 0);
}

TEST_F(CryptManagerTest, Encrypt_TreatsPositionsPastTheEndAsZeros)
{
    CryptManager crypt;
    crypt.Init("secret");
    // The five elements not listed are zero, which makes this the reference for the padded result.
    uint8_t zeros[16] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k' };
    uint8_t junk[16] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 9, 9, 9, 9, 9 };
    ASSERT_TRUE(crypt.Encrypt(zeros, 11));
    // The 11 bytes are rounded up to 16 and written back in place, so the buffer must have room
    // for the full last block. The 9s behind the text must not reach the cipher.
    ASSERT_TRUE(crypt.Encrypt(junk, 11));
    EXPECT_EQ(std::memcmp(zeros, junk, 16), 0);
    // Each call starts a new chain, so decrypting gives the zero-padded text back.
    ASSERT_TRUE(crypt.Decrypt(junk, 16));
    const uint8_t expected[16] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k' };
    EXPECT_EQ(std::memcmp(junk, expected, 16), 0);
}

TEST_F(CryptManagerTest, Decrypt_LongBufferChainsAcrossInternalSlices)
{
    // Longer than one bulk slice, with an odd block count.
    std::vector<uint8_t> plain(4096 * 3 + 8 * 5);
    // Neighbouring blocks get different contents, so blocks swapped or chained wrongly show up in
    // the comparison.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> data = plain;
    CryptManager crypt;
    crypt.Init("secret");
    ASSERT_TRUE(crypt.Encrypt(data.data(), data.size()));
    // Checked against the hand-written chain first; a round trip alone would miss a slice error
    // that Encrypt and Decrypt share.
    std::string byHand = DecryptByHand(std::string(data.begin(), data.end()), "secret");
    EXPECT_EQ(byHand, std::string(plain.begin(), plain.end()));
    ASSERT_TRUE(crypt.Decrypt(data.data(), data.size()));
    EXPECT_EQ(data, plain);
}

TEST_F(CryptManagerTest, Init_KeyStopsAtTheFirstNul)
{
    CryptManager crypt;
    // The length of 11 is needed to carry the NUL and "tail" along; built from the literal alone,
    // the view would already end after "secret".
    crypt.Init(std::string_view("secret\0tail", 11));
    SecureAString text = crypt.DecryptImage(kKnownImage, sizeof kKnownImage);
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text.View(), kKnownText);
}

TEST_F(CryptManagerTest, BlowfishSelfTest_PassesThePublishedVectors)
{
    // A null result means that the self test passed.
    EXPECT_EQ(BlowfishSelfTest(), nullptr);
}

} // namespace
