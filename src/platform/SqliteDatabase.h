// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the platform layer: the one owner of an SQLite connection and its
// prepared statements. Failures return false and keep SQLite's result code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement
{
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    [[nodiscard]] bool IsValid() const { return m_stmt != nullptr; }
    [[nodiscard]] int PrepareResult() const { return m_prepareResult; }
    void BindText(int index, std::string_view text);
    void BindInt(int index, int64_t value);
    void BindBlob(int index, const void* data, size_t size);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    void Reset();
    [[nodiscard]] int64_t ColumnInt(int column) const;
    [[nodiscard]] std::string ColumnText(int column) const;
    [[nodiscard]] const void* ColumnBlob(int column) const;
    [[nodiscard]] size_t ColumnBytes(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepareResult = 0;
};

class SqliteDatabase
{
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens read-write, creating the file when missing; returns SQLite's result code.
    int Open(const std::string& path);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_db != nullptr; }
    [[nodiscard]] sqlite3* Handle() const { return m_db; }

    // Runs statements without results; returns SQLite's result code.
    int Execute(const char* sql);
    [[nodiscard]] SqliteStatement Prepare(std::string_view sql) const;
    void SetBusyTimeout(int milliseconds);
    // Rows changed by the last statement.
    [[nodiscard]] int Changes() const;

private:
    sqlite3* m_db = nullptr;
};
