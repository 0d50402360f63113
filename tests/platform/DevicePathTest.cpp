// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

namespace {

// Maps device paths, which are UTF-16 with backslashes, to host paths, which are bytes with
// slashes, and back. A first part named "My Documents" stands for the user's documents folder,
// taken from XDG_DOCUMENTS_DIR, else from the user-dirs.dirs file, else from Documents below HOME.
// Tests of the later sources must therefore clear the variable first. Host names that are not
// UTF-8 travel as escaped units, so that they still lead to the same file. Paths typed by the user
// and paths shown to the user have their own conversions.
class DevicePathTest : public testing::Test
{
protected:
    TestEnvironment env;
    // Written in lower case, unlike the Documents fallback below HOME, so a result shows which of
    // the two was used.
    std::string Documents() const { return env.HostDir() + "/documents"; }
};

struct PathRow
{
    const char* name;
    std::u16string_view device;
    // Holds only the part below the documents folder, whose full path is known at run time. A lone
    // "/" means the folder itself, without a trailing slash.
    std::string hostBelowDocuments; // empty: see `host`
    std::string host;
};

TEST_F(DevicePathTest, MapsDevicePathsToHostPaths)
{
    // "My Documents" matches in any letter case, but only as the whole first part: "My Documents2"
    // and "\tmp\My Documents" stay ordinary folders.
    const PathRow rows[] = {
        { "Root", u"\\", "", "/" },
        { "PlainFolders", u"\\home\\ann\\Notes", "", "/home/ann/Notes" },
        { "MyDocumentsAlone", u"\\My Documents", "/", "" },
        { "MyDocumentsBelow", u"\\My Documents\\VelluRoot", "/VelluRoot", "" },
        { "MyDocumentsLowerCase", u"\\my documents\\VelluRoot\\a.txt", "/VelluRoot/a.txt", "" },
        { "MyDocumentsUpperCase", u"\\MY DOCUMENTS\\x", "/x", "" },
        { "MyDocumentsOnlyAsFirstPart", u"\\tmp\\My Documents", "", "/tmp/My Documents" },
        { "LongerFirstPartIsNotDocuments", u"\\My Documents2\\x", "", "/My Documents2/x" },
        { "NonAscii", u"\\tmp\\メモ\\é.txt", "", "/tmp/\xE3\x83\xA1\xE3\x83\xA2/\xC3\xA9.txt" },
        { "Relative", u"a\\b.txt", "", "a/b.txt" },
    };
    for (const PathRow& row : rows) {
        SCOPED_TRACE(row.name);
        // With "/VelluRoot" the expected path is Documents() + "/VelluRoot"; an empty field takes
        // `host` as it stands.
        std::string expected = row.hostBelowDocuments.empty() ? row.host
            : row.hostBelowDocuments == "/"                   ? Documents()
                                            : Documents() + row.hostBelowDocuments;
        EXPECT_EQ(ToHostPath(row.device), expected);
    }
}

TEST_F(DevicePathTest, MapsHostPathsBackLiterally)
{
    EXPECT_EQ(FromHostPath("/"), u"\\");
    EXPECT_EQ(FromHostPath("/home/ann/Notes"), u"\\home\\ann\\Notes");
    // Doubled and trailing slashes vanish, so one folder has one device path.
    EXPECT_EQ(FromHostPath("/home//ann/Notes/"), u"\\home\\ann\\Notes");
    EXPECT_EQ(FromHostPath(env.HostRoot()), env.DeviceRoot());
    EXPECT_EQ(ToHostPath(env.DeviceRoot()), env.HostRoot());
}

TEST_F(DevicePathTest, DocumentsFolderComesFromUserDirsFileWithoutTheVariable)
{
    // The variable wins over the file, so it has to go before the file is consulted.
    env.SetVariable("XDG_DOCUMENTS_DIR", nullptr);
    env.SetVariable("HOME", env.HostDir().c_str());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // lookup. The comment and the desktop entry must be passed over.
    std::ofstream(env.HostDir() + "/config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(HostDocumentsFolder(), env.HostDir() + "/Dokumente");
    EXPECT_EQ(ToHostPath(u"\\My Documents\\VelluRoot"), env.HostDir() + "/Dokumente/VelluRoot");
}

TEST_F(DevicePathTest, DocumentsFolderAcceptsAnAbsoluteValueInUserDirs)
{
    env.SetVariable("XDG_DOCUMENTS_DIR", nullptr);
    // An absolute value needs no HOME, and its trailing slash is dropped.
    std::ofstream(env.HostDir() + "/config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n";
    EXPECT_EQ(HostDocumentsFolder(), "/srv/docs");
}

TEST_F(DevicePathTest, DocumentsFolderFallsBackToHomeDocuments)
{
    env.SetVariable("XDG_DOCUMENTS_DIR", nullptr);
    env.SetVariable("HOME", env.HostDir().c_str());
    // No user-dirs.dirs file is written here, so the last source decides.
    EXPECT_EQ(HostDocumentsFolder(), env.HostDir() + "/Documents");
}

TEST_F(DevicePathTest, NormalizeExternalPathTurnsSlashesIntoBackslashes)
{
    EXPECT_EQ(NormalizeExternalPath(u"/home/ann/Notes"), u"\\home\\ann\\Notes");
    EXPECT_EQ(NormalizeExternalPath(u"\\My Documents/VelluRoot"), u"\\My Documents\\VelluRoot");
    EXPECT_EQ(NormalizeExternalPath(u""), u"");
    // A tilde means home only when alone or before a separator; "~notes" is an ordinary name.
    EXPECT_EQ(NormalizeExternalPath(u"~notes/a"), u"~notes\\a");
}

TEST_F(DevicePathTest, HostNameThatIsNotUtf8RoundTripsToTheSameFile)
{
    const std::string badName = "memo\xFF.txt";
    env.WriteHostFile(badName, "content");
    // FF cannot occur in UTF-8. The byte is kept as 0xDC00 + 0xFF = 0xDCFF, a lone low surrogate
    // that valid UTF-8 never produces.
    std::u16string wide = HostNameToWide(badName);
    EXPECT_EQ(wide, u"memo\xDCFF.txt");
    EXPECT_EQ(WideToHostName(wide), badName);

    std::u16string device = env.DeviceRoot() + u"\\" + wide;
    // Opening through the device path shows that the escaped unit reaches the file with the
    // original byte in its name.
    FileHandle file = OpenFile(device, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(file.IsValid()) << GetLastError();
    char buffer[16] = {};
    uint32_t read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "content");
}

TEST_F(DevicePathTest, HostNameConversionRejectsOverlongAndSurrogateForms)
{
    // Each ill-formed byte escapes on its own, so the bytes come back unchanged.
    for (std::string bytes : { std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
             std::string("\xF4\x90\x80\x80"), std::string("\xE3\x81") }) {
        // The four inputs are an overlong slash, an encoded surrogate, a value above U+10FFFF and
        // a cut-off sequence.
        std::u16string wide = HostNameToWide(bytes);
        // One unit for each byte; a replacement character would lose the bytes and the way back to
        // the file.
        EXPECT_EQ(wide.size(), bytes.size());
        EXPECT_EQ(WideToHostName(wide), bytes);
    }
    EXPECT_EQ(HostNameToWide("\xF0\x9F\x93\x9D"), u"\U0001F4DD");
}

// Long ASCII runs are copied in pieces; whatever the mix of runs, letters beyond ASCII,
// surrogate pairs, lone surrogates and escaped bytes, each piece comes out as its bytes.
TEST_F(DevicePathTest, HostNamesOfMixedRunsConvertPieceByPiece)
{
    // Runs of 7, 8, 9 and 70 letters lie around and well beyond a block of eight. Units DC80 and
    // DCFF turn back into the bytes 80 and FF, while the lone surrogate DFFF becomes U+FFFD.
    // Pieces are joined in changing order, so each must convert the same whatever stands next to
    // it.
    const std::vector<std::pair<std::u16string, std::string>> pieces = {
        { u"a", "a" },
        { u"0123456", "0123456" },
        { u"01234567", "01234567" },
        { u"012345678", "012345678" },
        { std::u16string(70, u'x'), std::string(70, 'x') },
        { u"\u00e9", "\xc3\xa9" },
        { u"\u65e5", "\xe6\x97\xa5" },
        { u"\U0001F4DD", "\xf0\x9f\x93\x9d" },
        { u"\xD800-", "\xef\xbf\xbd-" }, // a lone high surrogate
        { u"\xDFFF", "\xef\xbf\xbd" }, // a lone low one (no piece ends in a high one)
        { u"\xDCFF", "\xff" }, // escaped bytes of a name that is not UTF-8
        { u"\xDC80", "\x80" },
    };
    // A fixed start value makes a failing round repeat in the next run.
    uint32_t state = 7;
    for (int round = 0; round < 300; ++round) {
        std::u16string name;
        std::string expected = "kept:";
        for (int k = 0; k < 12; ++k) {
            state = state * 1103515245u + 12345u;
            // The upper bits choose the piece, since the low bits of such a generator repeat after
            // a few steps.
            const auto& piece = pieces[(state >> 16) % pieces.size()];
            name += piece.first;
            expected += piece.second;
        }
        std::string out = "kept:";
        // Text already in `out` must survive, as AppendHostName only adds to it.
        AppendHostName(out, name);
        ASSERT_EQ(out, expected) << round;
        // Drops the five characters of "kept:", which WideToHostName does not produce.
        ASSERT_EQ(WideToHostName(name), expected.substr(5)) << round;
    }
}

TEST_F(DevicePathTest, ProgramFolderIsCreatedBelowDataHome)
{
    std::u16string folder = ProgramFolder();
    // The result ends in a backslash, so a file name can be added directly.
    EXPECT_EQ(folder, FromHostPath(env.HostDir() + "/data/vellu") + u"\\");
    struct stat st;
    ASSERT_EQ(stat((env.HostDir() + "/data/vellu").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

} // namespace

namespace {

struct DisplayRow
{
    const char* name;
    std::u16string device;
    std::string hostBelowTemp; // "" when `shown` is given literally
    std::u16string shown;
};

} // namespace

TEST_F(DevicePathTest, ToDisplayPath_ShowsLinuxPaths_TildeIsReadAsHome)
{
    env.SetVariable("HOME", env.HostDir().c_str());
    // A path below "My Documents" is shown at its real place on the host, and a relative path
    // stays relative.
    const DisplayRow rows[] = {
        { "Absolute", u"\\home\\ann\\Notes", "", u"/home/ann/Notes" },
        { "DocumentsFolder", u"\\My Documents\\VelluRoot", "/documents/VelluRoot", u"" },
        { "RelativeNote", u"Work\\plan.txt", "", u"Work/plan.txt" },
        { "DeviceRoot", u"\\", "", u"/" },
    };
    for (const DisplayRow& row : rows) {
        std::u16string expected = row.hostBelowTemp.empty()
            ? row.shown
            : HostNameToWide(env.HostDir() + row.hostBelowTemp);
        EXPECT_EQ(ToDisplayPath(row.device), expected) << row.name;
    }
    // HOME was set above, so the tilde has a known value; it is replaced when alone and before
    // either kind of separator.
    EXPECT_EQ(NormalizeExternalPath(u"~"), FromHostPath(env.HostDir()));
    EXPECT_EQ(NormalizeExternalPath(u"~/Notes/a"), FromHostPath(env.HostDir()) + u"\\Notes\\a");
    EXPECT_EQ(NormalizeExternalPath(u"~\\Notes"), FromHostPath(env.HostDir()) + u"\\Notes");
}
