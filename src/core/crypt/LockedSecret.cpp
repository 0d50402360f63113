// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/LockedSecret.h"

#include <cstring>

#include "crypt/Sodium.h"
#include "platform/Security.h"

LockedSecret::LockedSecret(std::string_view bytes)
    : m_bytes(std::make_unique<GuardedBytes>(bytes.size() + 1))
    , m_data(reinterpret_cast<char*>(m_bytes->Data()))
    , m_length(bytes.size())
{
    // sodium_malloc locks the pages itself; asking again tells whether the limit let it.
    m_locked = LockMemory(m_data, m_bytes->Size());
    std::memset(m_data, 0, m_bytes->Size());
    if (!bytes.empty())
        std::memcpy(m_data, bytes.data(), bytes.size());
}

// sodium_free wipes the bytes, then unlocks them.
LockedSecret::~LockedSecret() = default;
