// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The XC01 keys derived from the held password, by salt and limits, so that a session
// pays one Argon2id derivation per distinct salt however many notes it opens. Every
// key is made under one password; a call with another password forgets them all. The
// password manager holds the cache of its password and clears it when it forgets it.
//
// Thread-safe: a tree search's workers ask at the same time; the first derives while
// the others wait for its key instead of deriving the same key again.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "crypt/Sodium.h"
#include "crypt/Xc01Format.h"

class KeyCache
{
public:
    KeyCache();
    ~KeyCache();
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;

    // The 32-byte key of `password` (UTF-8) under `params`, derived on first use. Null
    // with the derivation's last error (ERROR_INVALID_DATA for refused limits,
    // ERROR_NOT_ENOUGH_MEMORY).
    [[nodiscard]] std::shared_ptr<const GuardedBytes> KeyFor(
        std::string_view password, const Xc01Params& params);
    // The salt and limits new notes get under `password` when no check value names
    // them: made once per password, so the notes of a session share one key.
    [[nodiscard]] Xc01Params SessionParams(std::string_view password);

    // Wipes the password copy and every key.
    void Clear();
    // How many derivations ran since construction.
    [[nodiscard]] uint64_t Derivations() const;

private:
    struct Entry
    {
        Xc01Params params;
        std::shared_ptr<const GuardedBytes> key;
    };
    // Under m_mutex: forgets everything when `password` is not the one held.
    void Hold(std::string_view password);

    mutable std::mutex m_mutex;
    std::unique_ptr<GuardedBytes> m_password;
    std::vector<Entry> m_entries;
    bool m_hasSessionParams = false;
    Xc01Params m_sessionParams;
    uint64_t m_derivations = 0;
};
