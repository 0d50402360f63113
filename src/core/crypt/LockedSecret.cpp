/*
 * Copies a secret into page-aligned memory of its own and, on destruction, zeroes it while the
 * pages are still locked, then unlocks and frees them.
 */
#include "crypt/LockedSecret.h"

#include <cstring>
#include <new>

#include "platform/Security.h"

namespace {

// Whole pages, so that locking and unlocking never touch another object's memory.
constexpr size_t kPage = 4096;

} // namespace

// The added byte is the NUL: 4095 bytes fill one page, 4096 need two.
LockedSecret::LockedSecret(std::string_view bytes)
    : m_length(bytes.size())
    , m_capacity((bytes.size() + 1 + kPage - 1) / kPage * kPage)
{
    m_data = static_cast<char*>(::operator new(m_capacity, std::align_val_t(kPage)));
    m_locked = LockMemory(m_data, m_capacity);
    std::memset(m_data, 0, m_capacity);
    if (!bytes.empty())
        std::memcpy(m_data, bytes.data(), bytes.size());
}

LockedSecret::~LockedSecret()
{
    SecureZero(m_data, m_capacity);
    if (m_locked)
        UnlockMemory(m_data, m_capacity);
    ::operator delete(m_data, std::align_val_t(kPage));
}
