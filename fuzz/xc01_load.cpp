// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an "XC01" note file, read with the fixed password "fuzz": through
// the loader (from a temporary file) and from memory. Both must agree, and a file that
// opens must hold exactly the length its size gives and survive a store-and-read round
// trip. Limits above the cheapest are left to the corpus: a derivation is costly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "crypt/KeyCache.h"
#include "crypt/Xc01Format.h"
#include "crypt/Xc01Reader.h"
#include "crypt/Xc01Writer.h"
#include "platform/LastError.h"

namespace {

constexpr const char* kPassword = "fuzz";

struct TempFile
{
    TempFile()
    {
        char name[] = "/tmp/vellu-xc01-fuzz-XXXXXX";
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
    // Keep the fuzzer's time on the parser: no file may ask for more than the cheapest
    // derivation (the limits themselves are checked before any derivation).
    Xc01Params params;
    if (ReadXc01Params(data, size, params)
        && (params.opsLimit > 1 || params.memLimitKiB > kArgon2idMinMemKiB))
        return 0;

    static TempFile file;
    static KeyCache keys;
    file.Write(data, size);

    SetLastError(ERROR_SUCCESS);
    SecureAString loaded = LoadXc01File(file.device, kPassword, keys);
    ErrorCode loadError = GetLastError();
    SetLastError(ERROR_SUCCESS);
    SecureAString decoded = DecryptXc01Image(data, size, kPassword, keys);
    ErrorCode memoryError = GetLastError();

    if (loaded.IsNull() != decoded.IsNull())
        std::abort();
    if (loaded.IsNull()) {
        if (loadError != memoryError
            || (loadError != ERROR_INVALID_DATA && loadError != ERROR_INVALID_PASSWORD))
            std::abort();
        return 0;
    }
    if (loaded.View() != decoded.View() || Xc01ImageSize(loaded.Length()) > size
        || loaded.CStr()[loaded.Length()] != '\0')
        std::abort();
    uint64_t plainLength = 0;
    if (!Xc01PlainLength(size, &plainLength) || plainLength != loaded.Length())
        std::abort();

    SecureAString image = EncryptXc01Image(loaded.View(), kPassword, params, keys);
    if (image.IsNull() || image.Length() != Xc01ImageSize(loaded.Length()))
        std::abort();
    SecureAString back = DecryptXc01Image(image.Data(), image.Length(), kPassword, keys);
    if (back.IsNull() || back.View() != loaded.View())
        std::abort();
    return 0;
}
