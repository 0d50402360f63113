// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry over SQLite: $XDG_CONFIG_HOME/vellu/registry.db (default
// ~/.config/vellu/), table `value (key, name, type, data)`, names without case.
// Every write is one transaction. A corrupt or unreadable database makes the open
// fail (ERROR_BADDB) and is never replaced or rewritten.
#include <cstdint>
#include <memory>
#include <string_view>

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

// The one key the program uses.
inline constexpr std::u16string_view kVelluRegistryKey = u"Software\\Quorvanx\\Vellu";

class RegistryKey
{
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // RegCreateKeyExW on HKEY_CURRENT_USER: opens (creating the database and the key
    // when missing). `subKey` is below HKEY_CURRENT_USER.
    [[nodiscard]] bool Create(std::u16string_view subKey = kVelluRegistryKey);
    [[nodiscard]] bool IsOpen() const;

    // RegQueryValueExW: `*size` is the buffer size in bytes on entry and the value's size
    // on return. data == nullptr asks for the size only. A missing value fails with
    // ERROR_FILE_NOT_FOUND; a buffer too small fails with ERROR_MORE_DATA (and *size set).
    [[nodiscard]] bool QueryValue(
        std::u16string_view name, uint32_t* type, void* data, uint32_t* size) const;
    // RegSetValueExW. For REG_SZ the data is UTF-16LE including its terminating NUL.
    [[nodiscard]] bool SetValue(
        std::u16string_view name, uint32_t type, const void* data, uint32_t size);
    [[nodiscard]] bool DeleteValue(std::u16string_view name);
    void Close(); // RegCloseKey

    // Many QueryValue calls in a row between these see one state of the database and
    // take its file locks once (the settings read at every start are dozens of values).
    // A SetValue or DeleteValue ends the read. EndRead without a BeginRead does nothing.
    void BeginRead();
    void EndRead();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The host path of the database file (for tests and the README).
[[nodiscard]] std::string RegistryDatabasePath();
