// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SqliteDatabase.h"

#include <sqlite3.h>
#include <utility>

// Owns an SQLite connection and its prepared statements. SqliteDatabase::Prepare hands back a
// statement that is bound, stepped, read by column, then reset or destroyed. A failed prepare
// leaves a null handle, and Step then returns the saved error code, so callers can check for
// failure there alone. Bind indexes start at 1, column indexes at 0.
SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
{
    m_prepareResult = sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_stmt, nullptr);
    if (m_prepareResult != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_prepareResult(other.m_prepareResult)
{ }

// Finalizes the held statement first, so assigning an empty SqliteStatement ends a query and drops
// its locks before a COMMIT or ROLLBACK.
SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_prepareResult = other.m_prepareResult;
    }
    return *this;
}

void SqliteStatement::BindText(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may die before
    // Step.
    sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::BindInt(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void SqliteStatement::BindBlob(int index, const void* data, size_t size)
{
    // A zero-length blob must still be a blob, not NULL (the column is NOT NULL).
    static const char empty = 0;
    sqlite3_bind_blob(m_stmt, index, size ? data : &empty, int(size), SQLITE_TRANSIENT);
}

int SqliteStatement::Step()
{
    return m_stmt ? sqlite3_step(m_stmt) : m_prepareResult;
}

void SqliteStatement::Reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // sqlite3_reset keeps the old bindings; once cleared, a parameter not bound again reads as
        // NULL.
        sqlite3_clear_bindings(m_stmt);
    }
}

int64_t SqliteStatement::ColumnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string SqliteStatement::ColumnText(int column) const
{
    // Fetch the text before its byte count: this call may convert the value to UTF-8, which
    // changes the length.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    return text ? std::string(
               reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(m_stmt, column)))
                : std::string();
}

// The pointer lasts only until the next Step, Reset or destruction, and is null for a zero-length
// blob.
const void* SqliteStatement::ColumnBlob(int column) const
{
    return sqlite3_column_blob(m_stmt, column);
}

size_t SqliteStatement::ColumnBytes(int column) const
{
    return size_t(sqlite3_column_bytes(m_stmt, column));
}

SqliteDatabase::~SqliteDatabase()
{
    Close();
}

int SqliteDatabase::Open(const std::string& path)
{
    Close();
    int rc = sqlite3_open_v2(path.c_str(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually allocates a handle even when opening fails, and it must still be closed.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    return rc;
}

void SqliteDatabase::Close()
{
    // With statements still unfinalized, sqlite3_close_v2 puts off the real close until the last
    // one is finalized.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int SqliteDatabase::Execute(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) const
{
    return SqliteStatement(m_db, sql);
}

void SqliteDatabase::SetBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

int SqliteDatabase::Changes() const
{
    return sqlite3_changes(m_db);
}
