// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "platform/SqliteDatabase.h"
#include "platform/XdgDirs.h"

namespace {

constexpr int kBusyTimeoutMs = 10'000;

ErrorCode ErrorFromSqlite(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_SHARING_VIOLATION;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_SCHEMA:
        return ERROR_BADDB;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Registry names are ASCII in practice; anything else is stored as UTF-8 text.
std::string ToUtf8(std::u16string_view text)
{
    return WideToHostName(text);
}

} // namespace

struct RegistryKey::Impl
{
    SqliteDatabase db;
    std::string key;
    bool reading = false; // inside BeginRead
    SqliteStatement select; // the value query, prepared once

    // BEGIN IMMEDIATE waits (busy timeout) for other writers, so concurrent processes
    // take turns instead of failing or interleaving.
    bool Begin()
    {
        if (reading) { // a write ends a BeginRead: it must see the newest state
            db.Execute("COMMIT");
            reading = false;
        }
        int rc = db.Execute("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) {
            SetLastError(ErrorFromSqlite(rc));
            return false;
        }
        return true;
    }
    bool Commit()
    {
        int rc = db.Execute("COMMIT");
        if (rc != SQLITE_OK) {
            db.Execute("ROLLBACK");
            SetLastError(ErrorFromSqlite(rc));
            return false;
        }
        return true;
    }
    void Rollback() { db.Execute("ROLLBACK"); }
};

namespace {

// Looks at the file without writing to it: a file that is not a database, fails the
// integrity check or has a foreign `value` table is reported, never repaired.
ErrorCode CheckDatabase(SqliteDatabase& db, bool* hasTable)
{
    SqliteStatement probe = db.Prepare("SELECT count(*) FROM sqlite_master");
    int rc = probe.Step();
    if (rc != SQLITE_ROW)
        return (rc & 0xFF) == SQLITE_BUSY ? ERROR_SHARING_VIOLATION : ERROR_BADDB;
    probe = SqliteStatement();

    SqliteStatement check = db.Prepare("PRAGMA quick_check(1)");
    rc = check.Step();
    if (rc != SQLITE_ROW || check.ColumnText(0) != "ok")
        return (rc & 0xFF) == SQLITE_BUSY ? ERROR_SHARING_VIOLATION : ERROR_BADDB;
    check = SqliteStatement();

    SqliteStatement columns
        = db.Prepare("SELECT name FROM pragma_table_info('value') ORDER BY cid");
    std::vector<std::string> names;
    while ((rc = columns.Step()) == SQLITE_ROW)
        names.push_back(columns.ColumnText(0));
    if (rc != SQLITE_DONE)
        return ERROR_BADDB;
    *hasTable = !names.empty();
    if (*hasTable && names != std::vector<std::string> { "key", "name", "type", "data" })
        return ERROR_BADDB;
    return ERROR_SUCCESS;
}

} // namespace

RegistryKey::RegistryKey() = default;

RegistryKey::~RegistryKey() = default;

bool RegistryKey::Create(std::u16string_view subKey)
{
    Close();
    const std::string path = RegistryDatabasePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!MakeHostFolders(folder, 0700)) {
        SetLastErrorFromErrno();
        return false;
    }
    // The file holds the password check value: private to the user from the start.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    } else if (errno != EEXIST) {
        SetLastErrorFromErrno();
        return false;
    } else if (access(path.c_str(), R_OK) != 0) {
        SetLastError(ERROR_BADDB);
        return false;
    }

    auto impl = std::make_unique<Impl>();
    if (impl->db.Open(path) != SQLITE_OK) {
        SetLastError(ERROR_BADDB);
        return false;
    }
    impl->db.SetBusyTimeout(kBusyTimeoutMs);
    bool hasTable = false;
    if (ErrorCode err = CheckDatabase(impl->db, &hasTable); err != ERROR_SUCCESS) {
        SetLastError(err);
        return false;
    }
    // WAL lets readers and one writer work at once; where the file system cannot do WAL
    // SQLite keeps its rollback journal, which is just as safe.
    impl->db.Execute("PRAGMA journal_mode=WAL");
    impl->db.Execute("PRAGMA synchronous=FULL");
    if (!hasTable) {
        if (!impl->Begin())
            return false;
        int rc = impl->db.Execute(
            "CREATE TABLE IF NOT EXISTS value (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT "
            "NULL "
            "COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (key, name))");
        if (rc != SQLITE_OK) {
            impl->Rollback();
            SetLastError(ErrorFromSqlite(rc));
            return false;
        }
        if (!impl->Commit())
            return false;
    }
    impl->key = "HKEY_CURRENT_USER\\" + ToUtf8(subKey);
    m_impl = std::move(impl);
    SetLastError(ERROR_SUCCESS);
    return true;
}

void RegistryKey::BeginRead()
{
    // A failed BEGIN only costs the speed: each query then takes its own locks.
    if (m_impl && !m_impl->reading)
        m_impl->reading = m_impl->db.Execute("BEGIN") == SQLITE_OK;
}

void RegistryKey::EndRead()
{
    if (m_impl && m_impl->reading) {
        m_impl->db.Execute("COMMIT");
        m_impl->reading = false;
    }
}

bool RegistryKey::IsOpen() const
{
    return m_impl != nullptr;
}

void RegistryKey::Close()
{
    m_impl.reset();
}

bool RegistryKey::QueryValue(
    std::u16string_view name, uint32_t* type, void* data, uint32_t* size) const
{
    if (!m_impl) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (data && !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Settings are read dozens at a time: the query is prepared once per key.
    if (!m_impl->select.IsValid())
        m_impl->select
            = m_impl->db.Prepare("SELECT type, data FROM value WHERE key = ?1 AND name = ?2");
    SqliteStatement& query = m_impl->select;
    // Reset at once after each use: a statement left stepping holds its read lock.
    struct ResetAfterUse
    {
        SqliteStatement& statement;
        ~ResetAfterUse() { statement.Reset(); }
    } reset { query };
    query.BindText(1, m_impl->key);
    query.BindText(2, ToUtf8(name));
    int rc = query.Step();
    if (rc == SQLITE_DONE) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (rc != SQLITE_ROW) {
        SetLastError(ErrorFromSqlite(rc));
        return false;
    }
    uint32_t valueType = uint32_t(query.ColumnInt(0));
    const void* blob = query.ColumnBlob(1);
    size_t bytes = query.ColumnBytes(1);
    if (type)
        *type = valueType;
    if (data) {
        if (*size < bytes) {
            *size = uint32_t(bytes);
            SetLastError(ERROR_MORE_DATA);
            return false;
        }
        if (bytes)
            std::memcpy(data, blob, bytes);
    }
    if (size)
        *size = uint32_t(bytes);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool RegistryKey::SetValue(std::u16string_view name, uint32_t type, const void* data, uint32_t size)
{
    if (!m_impl) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if ((!data && size != 0) || (type == REG_DWORD && size != 4)
        || (type == REG_SZ && size % 2 != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<unsigned char> bytes(
        static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    // A string is always stored with its terminating NUL, so every reader finds one.
    if (type == REG_SZ && (size < 2 || bytes[size - 1] != 0 || bytes[size - 2] != 0)) {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    if (!m_impl->Begin())
        return false;
    SqliteStatement upsert = m_impl->db.Prepare(
        "INSERT INTO value (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.BindText(1, m_impl->key);
    upsert.BindText(2, ToUtf8(name));
    upsert.BindInt(3, type);
    upsert.BindBlob(4, bytes.data(), bytes.size());
    int rc = upsert.Step();
    upsert = SqliteStatement();
    if (rc != SQLITE_DONE) {
        m_impl->Rollback();
        SetLastError(ErrorFromSqlite(rc));
        return false;
    }
    if (!m_impl->Commit())
        return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool RegistryKey::DeleteValue(std::u16string_view name)
{
    if (!m_impl) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!m_impl->Begin())
        return false;
    SqliteStatement erase = m_impl->db.Prepare("DELETE FROM value WHERE key = ?1 AND name = ?2");
    erase.BindText(1, m_impl->key);
    erase.BindText(2, ToUtf8(name));
    int rc = erase.Step();
    erase = SqliteStatement();
    if (rc != SQLITE_DONE) {
        m_impl->Rollback();
        SetLastError(ErrorFromSqlite(rc));
        return false;
    }
    if (m_impl->db.Changes() == 0) {
        m_impl->Rollback();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!m_impl->Commit())
        return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::string RegistryDatabasePath()
{
    return HostConfigHome() + "/vellu/registry.db";
}
