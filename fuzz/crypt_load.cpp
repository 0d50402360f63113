// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a "BF01" note file, read with the fixed password "fuzz": through
// the loader (from a temporary file) and from memory. Both must agree, never read past
// the data, and a file that opens must hold exactly its length field's plaintext and
// survive a store-and-read round trip.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "crypt/CryptManager.h"
#include "platform/LastError.h"

namespace {

constexpr const char* kPassword = "fuzz";

// A host file below /tmp, named by device path for the loader ("\tmp\..." is /tmp/...).
struct TempFile
{
    TempFile()
    {
        char name[] = "/tmp/vellu-crypt-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        host = name;
        for (char c : host)
            device.push_back(c == '/' ? u'\\' : char16_t(c));
    }
    ~TempFile() { std::remove(host.c_str()); }
    void Write(const uint8_t* data, size_t size) const
    {
        std::FILE* f = std::fopen(host.c_str(), "wb");
        if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
            std::abort();
    }
    std::string host;
    std::u16string device;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TempFile file;
    file.Write(data, size);

    CryptManager fromFile;
    fromFile.Init(kPassword);
    SetLastError(ERROR_SUCCESS);
    SecureAString loaded = fromFile.LoadAndDecrypt(file.device);
    ErrorCode loadError = GetLastError();

    CryptManager fromMemory;
    fromMemory.Init(kPassword);
    SetLastError(ERROR_SUCCESS);
    SecureAString decoded = fromMemory.DecryptImage(data, size);
    ErrorCode memoryError = GetLastError();

    if (loaded.IsNull() != decoded.IsNull())
        std::abort();
    if (loaded.IsNull()) {
        if (loadError != memoryError
            || (loadError != ERROR_INVALID_DATA && loadError != ERROR_INVALID_PASSWORD))
            std::abort();
        return 0;
    }
    if (loaded.View() != decoded.View())
        std::abort();
    int32_t length;
    std::memcpy(&length, data + 4, 4);
    if (length < 0 || size_t(length) != loaded.Length() || CipherImageSize(loaded.Length()) > size
        || loaded.CStr()[loaded.Length()] != '\0')
        std::abort();

    CryptManager again;
    again.Init(kPassword);
    SecureAString image = again.EncryptBuffer(loaded.View());
    if (image.IsNull() || image.Length() != CipherImageSize(loaded.Length()))
        std::abort();
    SecureAString back = again.DecryptImage(image.Data(), image.Length());
    if (back.IsNull() || back.View() != loaded.View())
        std::abort();
    return 0;
}
