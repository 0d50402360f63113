// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A secret byte string in guarded memory (sodium_malloc: pages of its own between guard
// pages, locked where the limit allows so it is never written to swap), wiped before
// release.
#include <cstddef>
#include <memory>
#include <string_view>

class GuardedBytes;

class LockedSecret
{
public:
    // Copies `bytes` and adds a NUL. Throws std::bad_alloc when memory runs out.
    explicit LockedSecret(std::string_view bytes);
    ~LockedSecret();
    LockedSecret(const LockedSecret&) = delete;
    LockedSecret& operator=(const LockedSecret&) = delete;

    [[nodiscard]] const char* CStr() const { return m_data; }
    [[nodiscard]] std::string_view View() const { return { m_data, m_length }; }
    [[nodiscard]] bool IsLocked() const { return m_locked; }

private:
    std::unique_ptr<GuardedBytes> m_bytes;
    char* m_data = nullptr;
    size_t m_length = 0;
    bool m_locked = false;
};
