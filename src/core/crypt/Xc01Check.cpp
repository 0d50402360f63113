// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/Xc01Check.h"

#include <memory>

#include "crypt/KeyCache.h"
#include "platform/LastError.h"
#include "platform/Security.h"

namespace {

// What the key authenticates; any fixed text would do, as long as it never changes.
constexpr char kCheckedText[] = "Vellu XC01 password check";

bool ComputeCheck(
    std::string_view password, const Xc01Params& params, KeyCache& keys, uint8_t out[32])
{
    std::shared_ptr<const GuardedBytes> key = keys.KeyFor(password, params);
    if (!key)
        return false;
    KeyedHash(*key, kCheckedText, sizeof kCheckedText - 1, out);
    return true;
}

} // namespace

bool MakeXc01Check(
    std::string_view password, const Xc01Params& params, KeyCache& keys, Xc01CheckBytes& out)
{
    out.fill(0);
    WriteXc01Params(params, out.data());
    return ComputeCheck(password, params, keys, out.data() + kXc01ParamsSize);
}

bool ReadXc01CheckParams(std::span<const uint8_t> check, Xc01Params& out)
{
    if (check.size() != kXc01CheckSize) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return ReadXc01Params(check.data(), check.size(), out);
}

bool CheckXc01Password(std::span<const uint8_t> check, std::string_view password, KeyCache& keys)
{
    Xc01Params params;
    if (!ReadXc01CheckParams(check, params))
        return false;
    uint8_t value[32];
    if (!ComputeCheck(password, params, keys, value))
        return false;
    // Constant time: the comparison tells nothing about how close a guess came.
    bool same = SameBytes(check.data() + kXc01ParamsSize, value, sizeof value);
    SecureZero(value, sizeof value);
    return same;
}
