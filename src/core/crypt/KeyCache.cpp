// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypt/KeyCache.h"

#include <cstring>
#include <new>

#include "platform/LastError.h"

namespace {

// Notes from many other places, each with its own salt, must not grow the locked
// memory without bound; the oldest key goes first (it is derived again if needed).
constexpr size_t kMaxKeys = 64;

} // namespace

KeyCache::KeyCache() = default;
KeyCache::~KeyCache() = default;

// KeyFor and SessionParams both call this first, under their lock, so keys and session parameters
// belong to the password in m_password. The same password returns early and keeps everything. For
// another one, all is dropped before the new copy is allocated, so a bad_alloc leaves an empty
// cache instead of keys filed under the wrong password.
void KeyCache::Hold(std::string_view password)
{
    if (m_password && m_password->Equals(password.data(), password.size()))
        return;
    m_entries.clear();
    m_hasSessionParams = false;
    m_password.reset();
    m_password = std::make_unique<GuardedBytes>(password.size());
    if (!password.empty())
        std::memcpy(m_password->Data(), password.data(), password.size());
}

std::shared_ptr<const GuardedBytes> KeyCache::KeyFor(
    std::string_view password, const Xc01Params& params)
{
    try {
        std::lock_guard lock(m_mutex);
        Hold(password);
        for (const Entry& entry : m_entries) {
            if (entry.params == params)
                return entry.key;
        }
        auto key = std::make_shared<GuardedBytes>(kSodiumKeySize);
        ++m_derivations;
        // A failed derivation returns before the key is stored, so the next call tries again, but
        // it has already been counted.
        if (!DeriveArgon2idKey(
                password, params.salt.data(), params.opsLimit, params.memLimitKiB, *key))
            return nullptr;
        // A hit does not move its entry, so the front one is the oldest by insertion; it makes
        // room for the 65th key. Whoever still holds its shared_ptr keeps that key alive.
        if (m_entries.size() == kMaxKeys)
            m_entries.erase(m_entries.begin());
        m_entries.push_back({ params, key });
        return key;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

Xc01Params KeyCache::SessionParams(std::string_view password)
{
    std::lock_guard lock(m_mutex);
    try {
        Hold(password);
    } catch (const std::bad_alloc&) {
        // These parameters are not remembered, so the next call makes another set.
        return NewXc01Params();
    }
    if (!m_hasSessionParams) {
        m_sessionParams = NewXc01Params();
        m_hasSessionParams = true;
    }
    return m_sessionParams;
}

void KeyCache::Clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_hasSessionParams = false;
    m_password.reset();
}

uint64_t KeyCache::Derivations() const
{
    std::lock_guard lock(m_mutex);
    return m_derivations;
}
