// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"

namespace {

// Exercises RegistryKey against a real SQLite file and checks the outcome from two sides: through
// the key's own calls, and through a separate read-only connection or the raw file bytes. The
// fixture's environment decides where RegistryDatabasePath() points, so a test starts with no
// database unless it plants one itself. The usual path is Create(), then SetValue, then QueryValue
// or RowsInFile(). Failing calls are judged by their false result, mostly together with
// GetLastError(), which has to be read before another call can replace it.
class RegistryTest : public testing::Test
{
protected:
    // Built before the test body and destroyed after it, so keys local to a body are closed before
    // their folder goes away.
    TestEnvironment env;

    // Gives the stored form of a REG_SZ value: UTF-16 with the low byte first, ending in a
    // two-byte zero. u"abc" becomes 61 00 62 00 63 00 00 00, which is 8 bytes.
    static std::vector<unsigned char> Sz(std::u16string_view text)
    {
        std::vector<unsigned char> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }

    // Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives
    // an empty string.
    static std::string FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Reads the rows straight from the file, as a user's script would.
    static std::vector<std::string> RowsInFile()
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        // Read-only mode will not create a missing file, so looking cannot change what is being
        // tested. An empty result therefore means either no rows or no database that could be
        // opened.
        if (sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails, and it still has to
            // be closed.
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* stmt = nullptr;
        // hex() turns the blob into text, so zero bytes survive being read as a C string. Sorting
        // by name makes the result independent of the order of the writes.
        sqlite3_prepare_v2(
            db, "SELECT key, name, type, hex(data) FROM value ORDER BY name", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            // Joins the four columns as key|name|type|hex, for example "...|WrapText|4|2A000000".
            for (int c = 0; c < 4; ++c) {
                if (c)
                    row += "|";
                row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }
};

TEST_F(RegistryTest, StoresEachTypeWithTheBytesAQueryReturns)
{
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    auto sz = Sz(u"\\My Documents\\VelluRoot");
    const unsigned char dword[4] = { 0x2A, 0, 0, 0 };
    const unsigned char binary[3] = { 0xDE, 0xAD, 0x00 };
    ASSERT_TRUE(key.SetValue(u"TopDir", REG_SZ, sz.data(), uint32_t(sz.size())));
    ASSERT_TRUE(key.SetValue(u"WrapText", REG_DWORD, dword, 4));
    ASSERT_TRUE(key.SetValue(u"FingerPrint", REG_BINARY, binary, 3));

    struct Row
    {
        std::u16string_view name;
        uint32_t type;
        std::vector<unsigned char> bytes;
    };
    const Row rows[] = {
        { u"TopDir", REG_SZ, sz },
        { u"WrapText", REG_DWORD, { 0x2A, 0, 0, 0 } },
        { u"FingerPrint", REG_BINARY, { 0xDE, 0xAD, 0x00 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.name));
        uint32_t type = 0;
        // The buffer is larger than any of the values and filled with 0xCC. QueryValue must lower
        // size from 100 to the real length, and only that many bytes are compared.
        std::vector<unsigned char> buffer(100, 0xCC);
        uint32_t size = uint32_t(buffer.size());
        ASSERT_TRUE(key.QueryValue(row.name, &type, buffer.data(), &size));
        EXPECT_EQ(type, row.type);
        ASSERT_EQ(size, row.bytes.size());
        buffer.resize(size);
        EXPECT_EQ(buffer, row.bytes);
    }
    // The rows come back sorted by name, not in the order they were set. The type column holds the
    // plain number: 3 for REG_BINARY, 1 for REG_SZ, 4 for REG_DWORD. TopDir has 23 characters plus
    // the terminator, so 48 bytes or 96 hex digits.
    EXPECT_EQ(RowsInFile(),
        (std::vector<std::string> {
            "HKEY_CURRENT_USER\\Software\\Quorvanx\\Vellu|FingerPrint|3|DEAD00",
            "HKEY_CURRENT_USER\\Software\\Quorvanx\\Vellu|TopDir|1|"
            "5C004D007900200044006F00630075006D0065006E00740073005C00560065006C006C0075005200"
            "6F006F0074000000",
            "HKEY_CURRENT_USER\\Software\\Quorvanx\\Vellu|WrapText|4|2A000000",
        }));
}

TEST_F(RegistryTest, NamesIgnoreCaseAndAnOverwriteKeepsOneRow)
{
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    const unsigned char one[4] = { 1, 0, 0, 0 };
    const unsigned char two[4] = { 2, 0, 0, 0 };
    ASSERT_TRUE(key.SetValue(u"OpenReadOnly", REG_DWORD, one, 4));
    // Another spelling of the same name must replace the first value. The query below uses a third
    // spelling and has to see 2, and the file must hold one row, not two.
    ASSERT_TRUE(key.SetValue(u"OPENREADONLY", REG_DWORD, two, 4));
    unsigned char out[4] = {};
    uint32_t size = 4;
    ASSERT_TRUE(key.QueryValue(u"openreadonly", nullptr, out, &size));
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(RowsInFile().size(), 1u);
}

TEST_F(RegistryTest, QuerySizesAndMissingValues)
{
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    auto sz = Sz(u"abc");
    ASSERT_TRUE(key.SetValue(u"S", REG_SZ, sz.data(), uint32_t(sz.size())));

    uint32_t size = 0;
    uint32_t type = 0;
    // Without a buffer the call succeeds and reports just the type and the size needed, here 3
    // characters and a terminator at 2 bytes each.
    ASSERT_TRUE(key.QueryValue(u"S", &type, nullptr, &size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, REG_SZ);

    unsigned char small[4] = { 0xCC, 0xCC, 0xCC, 0xCC };
    // size goes in as the room available and comes out as the room needed. With 4 bytes offered
    // for an 8-byte value the call fails, but the 8 it leaves lets a caller allocate and retry.
    size = sizeof small;
    EXPECT_FALSE(key.QueryValue(u"S", &type, small, &size));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);

    // The failed call above left 8 in size, so it is set back to the real size of the buffer
    // before reuse.
    size = 4;
    EXPECT_FALSE(key.QueryValue(u"Nothing", &type, small, &size));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, StringWithoutTerminatorIsStoredWithOne)
{
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    const char16_t text[] = u"ab";
    // The array holds three units, but 4 bytes cover only 'a' and 'b'. The stored value must gain
    // the missing terminator and measure 6 bytes.
    ASSERT_TRUE(key.SetValue(u"S", REG_SZ, text, 4));
    uint32_t size = 0;
    ASSERT_TRUE(key.QueryValue(u"S", nullptr, nullptr, &size));
    EXPECT_EQ(size, 6u);
}

TEST_F(RegistryTest, RejectsMalformedValues)
{
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    const unsigned char bytes[5] = {};
    // A REG_DWORD must be exactly 4 bytes, so 5 are refused. The 3 bytes of the string below would
    // end in half a UTF-16 unit.
    EXPECT_FALSE(key.SetValue(u"D", REG_DWORD, bytes, 5));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(key.SetValue(u"S", REG_SZ, bytes, 3));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A refused value must leave no row behind, not even a shortened one.
    EXPECT_TRUE(RowsInFile().empty());
}

TEST_F(RegistryTest, ValuesSurviveReopenAndDeleteRemovesThem)
{
    const unsigned char dword[4] = { 7, 0, 0, 0 };
    {
        // The inner scope destroys the first key, so the values read below come from the file and
        // not from a key that is still open.
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"A", REG_DWORD, dword, 4));
        ASSERT_TRUE(key.SetValue(u"B", REG_DWORD, dword, 4));
    }
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    unsigned char out[4] = {};
    uint32_t size = 4;
    ASSERT_TRUE(key.QueryValue(u"A", nullptr, out, &size));
    EXPECT_EQ(out[0], 7);
    // Deleting ignores case as well: "a" removes "A". The second delete then finds nothing and
    // must say so, while "B" stays.
    ASSERT_TRUE(key.DeleteValue(u"a"));
    EXPECT_FALSE(key.DeleteValue(u"A"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    size = 4;
    EXPECT_FALSE(key.QueryValue(u"A", nullptr, out, &size));
    EXPECT_TRUE(key.QueryValue(u"B", nullptr, out, &size));
}

// Between BeginRead and EndRead a key reads one state; its own write ends that, so the
// write lands and later reads see what others wrote meanwhile.
TEST_F(RegistryTest, ReadScopeSeesOneStateUntilItsOwnWrite)
{
    // The array is a temporary that lives until the end of the full expression, so its data()
    // pointer stays valid during the SetValue call it is passed to.
    auto dword = [](unsigned char v) { return std::array<unsigned char, 4> { v, 0, 0, 0 }; };
    auto read = [](RegistryKey& key) {
        unsigned char out[4] = {};
        uint32_t size = 4;
        EXPECT_TRUE(key.QueryValue(u"A", nullptr, out, &size));
        return int(out[0]);
    };
    // Two keys on the same database stand for two independent users of it, so each has its own
    // view of the data.
    RegistryKey reader;
    RegistryKey writer;
    ASSERT_TRUE(reader.Create());
    ASSERT_TRUE(writer.Create());
    ASSERT_TRUE(writer.SetValue(u"A", REG_DWORD, dword(1).data(), 4));

    reader.BeginRead();
    // This first read fixes the state the scope shows. The writer then stores 2, yet the next read
    // through the reader must still give 1.
    EXPECT_EQ(read(reader), 1);
    ASSERT_TRUE(writer.SetValue(u"A", REG_DWORD, dword(2).data(), 4)); // not blocked
    EXPECT_EQ(read(reader), 1);
    // Writing "B" through the reader ends its scope, so the following read of "A" gives the
    // writer's 2 even though EndRead has not been called yet.
    ASSERT_TRUE(reader.SetValue(u"B", REG_DWORD, dword(3).data(), 4));
    EXPECT_EQ(read(reader), 2);
    reader.EndRead();

    // A scope without any read in it must also end cleanly and leave the key usable for the read
    // below.
    reader.BeginRead();
    reader.EndRead();
    reader.EndRead(); // a second end does nothing
    EXPECT_EQ(read(reader), 2);
}

TEST_F(RegistryTest, ClosedKeyFailsWithInvalidHandle)
{
    RegistryKey key;
    // A valid size pointer is passed, so the closed key is the one reason left for the failure.
    // The test covers a key that was never opened and one that was closed again.
    uint32_t size = 0;
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(key.QueryValue(u"A", nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    ASSERT_TRUE(key.Create());
    key.Close();
    EXPECT_FALSE(key.SetValue(u"A", REG_BINARY, "x", 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DatabaseLivesBelowConfigHomeAndIsPrivate)
{
    EXPECT_EQ(RegistryDatabasePath(), env.HostDir() + "/config/vellu/registry.db");
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    struct stat st
    {
    };
    ASSERT_EQ(stat(RegistryDatabasePath().c_str(), &st), 0);
    // The octal mask 077 picks the permission bits of group and others. Mode 0600 gives 0 and
    // passes, while 0644 would leave 044 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(RegistryTest, CorruptDatabaseFailsToOpenAndIsLeftUntouched)
{
    std::string path = RegistryDatabasePath();
    // Create() has not run yet, so the folder must be made by hand before a file can be planted in
    // it.
    ASSERT_EQ(system(("mkdir -p '" + env.HostDir() + "/config/vellu'").c_str()), 0);
    std::string garbage;
    // Fills the file with repeatable bytes from 0 to 250 that do not form an SQLite header: i = 0
    // gives 13, i = 1 gives 7932 % 251 = 151.
    for (int i = 0; i < 8192; ++i)
        garbage += char((i * 7919 + 13) % 251);
    {
        // The inner scope flushes and closes the stream, so the whole garbage is on disk before
        // Create() looks at it.
        std::ofstream out(path, std::ios::binary);
        out << garbage;
    }
    RegistryKey key;
    EXPECT_FALSE(key.Create());
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(FileBytes(path), garbage);
    // A second attempt must fail too: the first one may not have repaired or replaced the file.
    // The listing below also rules out a backup or journal left beside it.
    EXPECT_FALSE(key.Create());
    EXPECT_EQ(FileBytes(path), garbage);
    EXPECT_EQ(env.ListHost("../config/vellu"), (std::vector<std::string> { "registry.db" }));
}

TEST_F(RegistryTest, UnreadableDatabaseFailsToOpenAndIsNotReplaced)
{
    // A folder where the database should be cannot be read even by root, so this
    // holds whoever runs the tests.
    std::string path = RegistryDatabasePath();
    // The database path itself becomes a folder, and "keep" inside it makes it non-empty, so a
    // plain remove could not clear it away.
    ASSERT_EQ(system(("mkdir -p '" + path + "/keep'").c_str()), 0);
    RegistryKey key;
    EXPECT_FALSE(key.Create());
    // Only some error is required here, not a particular one, unlike the corrupt file, which must
    // give ERROR_BADDB.
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(key.IsOpen());
    struct stat info
    {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ASSERT_EQ(stat((path + "/keep").c_str(), &info), 0);
    EXPECT_EQ(env.ListHost("../config/vellu"), (std::vector<std::string> { "registry.db" }));
}

TEST_F(RegistryTest, DatabaseWithAForeignValueTableIsRefused)
{
    std::string path = RegistryDatabasePath();
    ASSERT_EQ(system(("mkdir -p '" + env.HostDir() + "/config/vellu'").c_str()), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The file is a valid database, but its table "value" has just a column x and none of the key,
    // name, type and data columns. It must be refused and not altered to fit.
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE value (x INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing before the snapshot makes sure that the bytes compared later are the finished file.
    sqlite3_close(db);
    std::string before = FileBytes(path);
    RegistryKey key;
    EXPECT_FALSE(key.Create());
    EXPECT_EQ(GetLastError(), ERROR_BADDB);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLeaveAConsistentDatabase)
{
    {
        // The scope closes this key before the forks, because an SQLite connection must not be
        // carried into a child process. Each child opens its own.
        RegistryKey key;
        ASSERT_TRUE(key.Create()); // both start from an existing database
    }
    constexpr int kValues = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        // The child leaves through _exit, so it never returns into the test runner or runs the
        // parent's exit handlers. The codes 10, 20 and 30 tell which step failed.
        if (children[c] == 0) {
            RegistryKey key;
            if (!key.Create())
                _exit(10);
            for (int i = 0; i < kValues; ++i) {
                std::u16string name = U16("P" + std::to_string(c) + "_" + std::to_string(i));
                // The two children write separate ranges, 0 to 149 and 100000 to 100149, so a
                // value also shows who wrote it. Child 1 with i = 5 stores 100005, as bytes A5 86
                // 01 00.
                uint32_t v = uint32_t(c * 100000 + i);
                unsigned char bytes[4]
                    = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
                if (!key.SetValue(name, REG_DWORD, bytes, 4))
                    _exit(20);
                // Both children keep overwriting this one row, so they compete for the same value
                // as well as for the file.
                if (!key.SetValue(u"Shared", REG_DWORD, bytes, 4))
                    _exit(30);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so this is checked before the code is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    RegistryKey key;
    ASSERT_TRUE(key.Create());
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kValues; ++i) {
            std::u16string name = U16("P" + std::to_string(c) + "_" + std::to_string(i));
            uint32_t value = 0;
            uint32_t size = 4;
            ASSERT_TRUE(key.QueryValue(name, nullptr, &value, &size)) << Utf8(name);
            EXPECT_EQ(value, uint32_t(c * 100000 + i));
        }
    }
    // 2 * 150 names of their own plus the one "Shared" row make 301. More would mean a duplicate,
    // fewer a lost write.
    EXPECT_EQ(RowsInFile().size(), size_t(2 * kValues + 1));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // SQLite answers with the single row "ok" when it finds no damage, and with descriptions of
    // the problems otherwise.
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace
