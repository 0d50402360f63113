// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real vellu-cli binary against a temporary root folder and registry.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "CliRunner.h"
#include "crypt/CryptManager.h"
#include "crypt/Fingerprint.h"
#include "crypt/KeyCache.h"
#include "crypt/Xc01Check.h"
#include "passwords/PasswordChange.h"
#include "platform/DevicePath.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "settings/RecentNotes.h"
#include "store/Repository.h"
#include "support/ProcessCheckValues.h"
#include "support/TestEnvironment.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFNote.h"

namespace {

// Each test gets a fresh root and settings store in `env`. The real program reads the settings
// from that store, so a test prepares it before starting a command and reads it back afterwards to
// see what the command registered.
class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // File name and headline differ on purpose: listings show the name ("b"), while encryption
        // names its result after the first line, so b.txt becomes "b note.chi".
        env.WriteHostFile("b.txt", "b note\r\nmilk and honey\r\n");
        env.WriteHostFile("A.txt", "A note\r\nnothing here\r\n");
        env.WriteHostFile("work/plan.txt", "plan\r\nbuy MILK\r\nsell milk\r\n");
        // Neither this file nor other.bin is a note, and the exact listings below would show them
        // if they were taken for one.
        env.WriteHostFile("work/plan.tdt", "\x01\x02\x03\x04\x05");
        env.WriteHostFile("work/deep/x.txt", "x\r\n");
        env.WriteHostFile("other.bin", "not a note");
        // Settings from before XC01 existed, which keep encrypting in BF01.
        RegistryKey key;
        uint32_t bf01 = 0;
        // The stored 0 selects BF01 for every command in this fixture. CliXc01Test deletes the
        // value again to get the default.
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"CipherFormat", REG_DWORD, &bf01, sizeof bf01));
    }
    std::vector<std::string> Base() const { return { "--root", env.HostRoot() }; }
    CliResult Run(std::vector<std::string> args, const std::string& input = {},
        const std::optional<std::string>& password = std::nullopt)
    {
        // The root option goes ahead of the command. Tests that want another root, or none, call
        // RunCli directly.
        std::vector<std::string> all = Base();
        all.insert(all.end(), args.begin(), args.end());
        return RunCli(all, input, password);
    }

    TestEnvironment env;
};

TEST_F(CliTest, ListsInTreeOrderWithHeadlinesAndRecursion)
{
    CliResult flat = Run({ "ls" });
    EXPECT_EQ(flat.status, 0) << flat.err;
    // Folders come before notes and names sort without regard to case, so "A" stands before "b". A
    // folder's path ends in a slash.
    EXPECT_EQ(
        Lines(flat.out), (std::vector<std::string> { "work/\twork", "A.txt\tA", "b.txt\tb" }));

    CliResult deep = Run({ "ls", "-R", "work" });
    EXPECT_EQ(deep.status, 0) << deep.err;
    // A folder's contents follow directly after its own line, ahead of the notes beside it: deep/,
    // then deep/x.txt, then plan.txt.
    EXPECT_EQ(Lines(deep.out),
        (std::vector<std::string> {
            "work/deep/\tdeep", "work/deep/x.txt\tx", "work/plan.txt\tplan" }));

    CliResult missing = Run({ "ls", "nowhere" });
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Lines(missing.out).empty());
    // A path that leaves the root is an error like a missing folder, with status 2, even though
    // that folder exists on the host.
    EXPECT_EQ(Run({ "ls", "../.." }).status, 2);
}

// Names beyond ASCII and bytes that are not UTF-8 come out as the host has them, an
// encrypted note is marked, a linked folder is shown but not entered, and a listing
// longer than one write keeps its lines whole and in order.
TEST_F(CliTest, ListingOfManyAndUnusualNamesKeepsEveryLineInOrder)
{
    env.WriteHostFile("u/\xc3\x84pfel.txt", "x");
    env.WriteHostFile("u/\xc3\xa4pfel.txt", "x");
    env.WriteHostFile("u/bad\xff name.txt", "x");
    env.WriteHostFile("u/\xe6\x97\xa5\xe6\x9c\xac.txt", "x");
    env.WriteHostFile("u/secret.txt", "secret\r\n");
    env.MakeHostDir("u/Zed");
    ASSERT_EQ(
        ::symlink((env.HostRoot() + "/work").c_str(), (env.HostRoot() + "/u/linked").c_str()), 0);
    // The plain secret.txt is replaced by secret.chi, the name that the listing below expects.
    ASSERT_EQ(Run({ "encrypt", "u/secret.txt" }, {}, "pw").status, 0);
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        // Padding with zeros makes the name order equal the counting order, so `many` needs no
        // sorting. A line such as "u/Zed/Note 0000.txt", a tab, "Note 0000" and a line feed is 30
        // bytes, which makes about 90,000 bytes for the 3,000 notes.
        std::snprintf(name, sizeof name, "Note %04d", i);
        env.WriteHostFile(std::string("u/Zed/") + name + ".txt", "n");
        many.push_back(std::string("u/Zed/") + name + ".txt\t" + name);
    }
    // A random-named note in a folder listed ahead: its headline is read (with the
    // password) by the walk.
    {
        // The note is built in this process because the program would choose the random name
        // itself, and the expected listing needs a fixed one.
        CryptManager crypt;
        crypt.Init("pw");
        SecureAString image = crypt.EncryptBuffer("Random first\r\nr");
        ASSERT_FALSE(image.IsNull());
        env.WriteHostFile("u/Zed/1234123412341234.chs", image.View());
    }
    CliResult listed = Run({ "ls", "-R", "u" }, {}, "pw");
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Nothing of work/ may follow the line of the link. "linked" comes before "Zed" since case is
    // ignored, and the random-named note comes first in its folder because its name starts with a
    // digit.
    std::vector<std::string> expected = { "u/linked/\tlinked", "u/Zed/\tZed",
        "u/Zed/1234123412341234.chs\tRandom first\t(encrypted)" };
    expected.insert(expected.end(), many.begin(), many.end());
    for (const char* line :
        { "u/bad\xff name.txt\tbad\xff name", "u/secret.chi\tsecret\t(encrypted)",
            "u/\xc3\x84pfel.txt\t\xc3\x84pfel", "u/\xc3\xa4pfel.txt\t\xc3\xa4pfel",
            "u/\xe6\x97\xa5\xe6\x9c\xac.txt\t\xe6\x97\xa5\xe6\x9c\xac" })
        expected.push_back(line);
    // The whole listing is compared as one sequence, so a line torn, lost or swapped between two
    // writes fails here.
    EXPECT_EQ(Lines(listed.out), expected);
}

// Folders several levels deep, listed ahead of the walk: ls -R keeps the tree's order
// (folders first, names ignoring case) and grep the file system's, at every level.
TEST_F(CliTest, DeepTreesListAndSearchInWalkOrder)
{
    // The two expected orders are built separately: `make` writes the files and fills `listed`,
    // `walk` only fills `found`.
    std::vector<std::string> listed;
    std::vector<std::string> found;
    std::function<void(const std::string&, int)> make = [&](const std::string& at, int depth) {
        std::string prefix = at.empty() ? "" : at + "/";
        // Folders are made at depths 0 to 2, so there are 3 + 9 + 27 = 39 below "deep". With the
        // top one that makes 40 folders of two notes each: 80 notes, and 119 lines in `listed`.
        auto folders
            = depth < 3 ? std::vector<std::string> { "a", "B", "c" } : std::vector<std::string> {};
        for (std::string name : { "m", "Z" })
            env.WriteHostFile("deep/" + prefix + name + ".txt", "milk\r\n");
        // The tree's order
        for (const std::string& folder : folders) {
            // The folder's line is added before the recursion adds its contents, as ls -R prints
            // them.
            listed.push_back("deep/" + prefix + folder + "/\t" + folder);
            make(prefix + folder, depth + 1);
        }
        // "m" before "Z": without regard to case, and after all the folders of this level.
        for (std::string name : { "m", "Z" })
            listed.push_back("deep/" + prefix + name + ".txt\t" + name);
    };
    make("", 0);
    // The file system's order, as the host's code units sort: capitals first.
    std::function<void(const std::string&, int)> walk = [&](const std::string& at, int depth) {
        std::string prefix = at.empty() ? "" : at + "/";
        // Sorted by byte value with files and folders mixed: "B" and "Z.txt" come before "a", "c"
        // and "m.txt".
        for (std::string name : { "B", "Z.txt", "a", "c", "m.txt" }) {
            bool folder = name.find('.') == std::string::npos;
            // A name without a dot is a folder here. At depth 3 no folders were made, so those
            // names are passed over.
            if (!folder)
                found.push_back("deep/" + prefix + name);
            else if (depth < 3)
                walk(prefix + name, depth + 1);
        }
    };
    walk("", 0);

    CliResult ls = Run({ "ls", "-R", "deep" });
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(Lines(ls.out), listed);
    CliResult grep = Run({ "grep", "-l", "milk", "deep" });
    EXPECT_EQ(grep.status, 0) << grep.err;
    // Compared unsorted, because the order of the hits is what is tested.
    EXPECT_EQ(Lines(grep.out), found);
}

TEST_F(CliTest, CatPrintsUtf8WhateverTheCodePage)
{
    env.WriteHostFile("jp.txt", "\x82\xa0\x82\xa2\r\n"); // "あい" in Shift_JIS
    // Set before the command starts, since the child takes its environment from this process.
    env.SetVariable("VELLU_CODEPAGE", "CP932");
    CliResult result = Run({ "cat", "jp.txt" });
    EXPECT_EQ(result.status, 0) << result.err;
    // The two characters come out as three bytes of UTF-8 each, while the CR LF passes unchanged.
    EXPECT_EQ(result.out, "\xe3\x81\x82\xe3\x81\x84\r\n");

    CliResult missing = Run({ "cat", "nope.txt" });
    EXPECT_EQ(missing.status, 2);
    // The message has to carry the path as it was typed and the system's own reason.
    EXPECT_NE(missing.err.find("cannot open note: nope.txt: No such file or directory"),
        std::string::npos);
}

// The first line becomes the file name. plan.txt exists already, so the first new note gets
// "plan(1)" and the next "plan(2)"; an existing file is never taken over.
TEST_F(CliTest, NewNumbersAgainstExistingNamesAndConvertsLineEnds)
{
    CliResult first = Run({ "new", "work" }, "plan\nsecond line\n");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "work/plan(1).txt\n");
    EXPECT_EQ(env.ReadHostFile("work/plan(1).txt"), "plan\r\nsecond line\r\n");
    CliResult second = Run({ "new", "work" }, "plan\n");
    EXPECT_EQ(second.out, "work/plan(2).txt\n");
    // Without a folder the note goes into the root. The colon and the question mark do not make it
    // into the file name.
    CliResult root = Run({ "new" }, "Fresh: idea?\n");
    EXPECT_EQ(root.out, "Fresh idea.txt\n");
    // The old note is untouched.
    EXPECT_EQ(env.ReadHostFile("work/plan.txt"), "plan\r\nbuy MILK\r\nsell milk\r\n");
}

TEST_F(CliTest, GrepStatusLinesAndOptions)
{
    CliResult hits = Run({ "grep", "-l", "milk" });
    EXPECT_EQ(hits.status, 0) << hits.err;
    auto files = Lines(hits.out);
    // Sorted because only the set of files matters here; the order has tests of its own.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> { "b.txt", "work/plan.txt" }));

    CliResult numbered = Run({ "grep", "-n", "-i", "milk", "work" });
    EXPECT_EQ(numbered.status, 0);
    EXPECT_EQ(Lines(numbered.out),
        (std::vector<std::string> { "work/plan.txt:2:buy MILK", "work/plan.txt:3:sell milk" }));

    // With --names the pattern is held against the names, so "^pl" finds plan.txt by its name.
    CliResult names = Run({ "grep", "--names", "^pl" });
    EXPECT_EQ(Lines(names.out), (std::vector<std::string> { "work/plan.txt" }));

    // The statuses are those of grep: 0 for a hit, 1 for none, and 2 for an error such as the
    // pattern that does not compile below.
    CliResult none = Run({ "grep", "cheese" });
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.empty());

    // --not prints the notes without a match: plan.txt contains "plan" and drops out, which leaves
    // x.txt.
    CliResult inverted = Run({ "grep", "--not", "note|plan", "work" });
    EXPECT_EQ(Lines(inverted.out), (std::vector<std::string> { "work/deep/x.txt" }));

    CliResult bad = Run({ "grep", "(" });
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("Generate pattern failed"), std::string::npos) << bad.err;
}

TEST_F(CliTest, GrepRunawayPatternOnALongNote_SkipsThatNoteAndGoesOn)
{
    // The note holds no "needle", so a backtracking matcher tries the ways to share 9,000 letters
    // among four groups, a number that grows with about the fourth power of the length.
    env.WriteHostFile("long.txt", std::string(9000, 'l'));
    // This one does match: each of the four groups takes an "l", and the last one also takes the
    // space before "needle".
    env.WriteHostFile("work/hit.txt", "llll needle\r\n");
    CliResult result = Run({ "grep", "-l", "(?:l.*){4}needle" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string> { "work/hit.txt" }));
    // Giving up on a note is neither reported nor counted as an error, so the status above is 0.
    EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST_F(CliTest, GrepOnShiftJisTreeNeverMatchesAcrossCharacters)
{
    // "ア" is 83 41 in Shift_JIS: its trail byte is "A", which must not match.
    env.WriteHostFile("sjis/kana.txt", "\x83\x41\r\n");
    env.WriteHostFile("sjis/latin.txt", "A\r\n");
    // The code page tells the program to read the bytes 83 41 as one character. Taken byte by
    // byte, the second would be a hit for "A".
    env.SetVariable("VELLU_CODEPAGE", "CP932");
    CliResult result = Run({ "grep", "-l", "A", "sjis" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string> { "sjis/latin.txt" }));
    // The pattern arrives in UTF-8 and the file is in Shift_JIS, so the two can only meet after
    // both are converted; the hit is printed in UTF-8 again.
    CliResult kana = Run({ "grep", "-n", "\xe3\x82\xa2", "sjis" }); // "ア" typed in UTF-8
    EXPECT_EQ(Lines(kana.out), (std::vector<std::string> { "sjis/kana.txt:1:\xe3\x82\xa2" }));
}

TEST_F(CliTest, GrepFindsWhatTheQuickFilterFinds)
{
    // The same search runs twice, first in this process through a virtual folder and then through
    // the program. The singletons are reset before and after, so neither the previous test nor
    // this one leaves state behind.
    Property::Instance().ResetForTests();
    Property::Instance().rootFolder = env.DeviceRoot();
    ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), {}));
    VFManager manager;
    ASSERT_TRUE(manager.Init());
    const VFolderDef* def = manager.CreateGrepFolder(u"", u"milk|note", false, false, false, false);
    ASSERT_NE(def, nullptr);
    // Running the pipeline from its head is what fills the store whose results are read below.
    ASSERT_TRUE(RunPipeline(*def->head));
    std::vector<std::string> expected;
    for (const auto& result : def->store->Results()) {
        std::string path = Utf8(result->note->GetMemoPath());
        // Note paths have backslashes inside the program, whereas the command prints slashes.
        std::replace(path.begin(), path.end(), '\\', '/');
        expected.push_back(path);
    }
    Repository::Instance().ResetForTests();
    Property::Instance().ResetForTests();

    CliResult result = Run({ "grep", "-l", "-i", "milk|note" });
    // Not sorted on either side, so the command has to agree in order as well as in content.
    EXPECT_EQ(Lines(result.out), expected);
    // b.txt, A.txt and work/plan.txt. other.bin contains the word "note" too but is no note file,
    // and x.txt has neither word.
    EXPECT_EQ(expected.size(), 3u);
}

TEST_F(CliTest, RecentPrintsTheStoredNotesNewestFirst_LeavingOutTheGoneOnes)
{
    // Two of the four entries have to drop out: gone.txt does not exist and "work/" is a folder.
    // The rest keep their stored order.
    ASSERT_TRUE(SaveRecentNoteList(env.DeviceRoot(),
        { u"vellu://default/work/deep/x.txt", u"vellu://default/gone.txt", u"vellu://default/b.txt",
            u"vellu://default/work/" }));
    CliResult result = Run({ "recent" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string> { "work/deep/x.txt", "b.txt" }));
    result = Run({ "recent", "-0" });
    // The length is given because the text holds zero bytes: 15 for the first path, 5 for the
    // second and a zero after each make 22.
    EXPECT_EQ(result.out, std::string("work/deep/x.txt\0b.txt\0", 22));
    result = Run({ "recent", "extra" });
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty());
}

TEST_F(CliTest, RecentPrintsTheListOfTheRootItWorksOn_TheOlderSingleListIsTheSettingsRoots)
{
    // A list the window wrote before the lists were kept per root; the settings name no
    // root, so it belongs to the root asked about.
    ASSERT_TRUE(SaveStringList(u"RecentNotes", { u"vellu://default/b.txt" }));
    // Only the single list exists at this point, so it is the one that answers for the root.
    CliResult result = Run({ "recent" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), std::vector<std::string> { "b.txt" });

    // Once a list is stored for this root it takes the place of the single one: b.txt is no longer
    // printed, although it still exists.
    ASSERT_TRUE(SaveRecentNoteList(env.DeviceRoot(), { u"vellu://default/A.txt" }));
    // The same address means another file under another root: b.txt exists in the root above but
    // not below work, so only plan.txt is printed for work.
    ASSERT_TRUE(SaveRecentNoteList(
        env.DeviceRoot() + u"\\work", { u"vellu://default/plan.txt", u"vellu://default/b.txt" }));
    result = Run({ "recent" });
    EXPECT_EQ(Lines(result.out), std::vector<std::string> { "A.txt" });
    result = RunCli({ "--root", env.HostRoot() + "/work", "recent" });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Lines(result.out), std::vector<std::string> { "plan.txt" });
}

// The note goes the whole way round: encrypted, read, refused to a wrong password, searched and
// decrypted. Each step needs the file that the step before left.
TEST_F(CliTest, EncryptCatAndDecryptWithPasswordFromDescriptor)
{
    CliResult encrypted = Run({ "encrypt", "work/plan.txt" }, {}, "s3cret");
    EXPECT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, "work/plan.chi\n");
    EXPECT_FALSE(env.HostExists("work/plan.txt"));
    // The first four bytes name the format, and it is BF01 because the fixture stored that choice.
    EXPECT_EQ(env.ReadHostFile("work/plan.chi").substr(0, 4), "BF01");

    CliResult read = Run({ "cat", "work/plan.chi" }, {}, "s3cret");
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "plan\r\nbuy MILK\r\nsell milk\r\n");
    // The password must not turn up in what the program says.
    EXPECT_EQ(read.err.find("s3cret"), std::string::npos);

    CliResult wrong = Run({ "cat", "work/plan.chi" }, {}, "guess");
    EXPECT_EQ(wrong.status, 2);
    // A wrong password gives no partial or garbled text, only the status.
    EXPECT_TRUE(wrong.out.empty());

    // Skipped without --encrypted, found with it.
    EXPECT_EQ(Run({ "grep", "sell", "work" }).status, 1);
    CliResult found = Run({ "grep", "-l", "--encrypted", "sell", "work" }, {}, "s3cret");
    EXPECT_EQ(Lines(found.out), (std::vector<std::string> { "work/plan.chi" }));

    CliResult folder = Run({ "decrypt", "work" }, {}, "s3cret");
    EXPECT_EQ(folder.status, 0) << folder.err;
    // Only the note that was changed is printed: x.txt in the same tree was never encrypted and is
    // left alone without a word.
    EXPECT_EQ(folder.out, "work/plan.txt\n");
    EXPECT_EQ(env.ReadHostFile("work/plan.txt"), "plan\r\nbuy MILK\r\nsell milk\r\n");
    EXPECT_FALSE(env.HostExists("work/plan.chi"));
}

// A read-only note cannot be wiped after its encrypted copy is written: the user is
// told so, with the file that remains, and both files are there.
TEST_F(CliTest, EncryptReadOnlyNoteNamesTheFileThatRemains)
{
    env.WriteHostFile("Rn.txt", "Rn\r\nread only");
    // Mode 0444 takes away the right to write, while the folder still accepts the new file.
    ASSERT_EQ(::chmod((env.HostRoot() + "/Rn.txt").c_str(), 0444), 0);
    CliResult result = Run({ "encrypt", "Rn.txt" }, {}, "pw");
    EXPECT_EQ(result.status, 2);
    // The encrypted note is printed because it was written, even though the command as a whole
    // ends with status 2.
    EXPECT_EQ(result.out, "Rn.chi\n");
    EXPECT_EQ(result.err,
        "vellu-cli: Delete memo that before encrypted failed. Please delete manually.: Rn.txt\n");
    EXPECT_EQ(env.ReadHostFile("Rn.txt"), "Rn\r\nread only");
    EXPECT_TRUE(env.HostExists("Rn.chi"));
}

TEST_F(CliTest, WrongPasswordAgainstFingerprintIsRefused)
{
    // A fingerprint is laid out by hand: the version in byte 0, then a salt of 16 bytes, then the
    // check computed from that salt and the password "right". The largest salt value is 15 * 13 =
    // 195, which fits a byte.
    uint8_t fingerprint[kFingerprintSize] = { kFingerprintVersion };
    for (int i = 0; i < 16; ++i)
        fingerprint[kFingerprintSaltOffset + i] = uint8_t(i * 13);
    ComputeFingerprintCheck(
        fingerprint + kFingerprintSaltOffset, "right", fingerprint + kFingerprintCheckOffset);
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"FingerPrint", REG_BINARY, fingerprint, kFingerprintSize));
    }
    CliResult refused = Run({ "encrypt", "b.txt" }, {}, "wrong");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Password doesn't match."), std::string::npos) << refused.err;
    // The refusal has to come before any file is touched, so the plain note stays and no encrypted
    // one appears.
    EXPECT_TRUE(env.HostExists("b.txt"));
    EXPECT_FALSE(env.HostExists("b note.chi"));

    CliResult accepted = Run({ "encrypt", "b.txt" }, {}, "right");
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_TRUE(env.HostExists("b note.chi"));

    // Reading with a mismatching password is the question nobody answers on a terminal.
    CliResult unread = Run({ "cat", "b note.chi" }, {}, "wrong");
    // For reading, a mismatch is a question and not a refusal. RunCli starts the child in a
    // session without a terminal, so no answer can come and nothing of the note is printed.
    EXPECT_NE(unread.status, 0);
    EXPECT_NE(unread.err.find("Password doesn't match. Continue?"), std::string::npos)
        << unread.err;
    EXPECT_EQ(unread.out, "");
}

// The registered fingerprint, read from the registry the program wrote.
std::optional<std::array<uint8_t, kFingerprintSize>> StoredFingerprint()
{
    RegistryKey key;
    std::array<uint8_t, kFingerprintSize> bytes {};
    // `size` goes in as the room in the buffer.
    uint32_t type = 0, size = kFingerprintSize;
    if (!key.Create() || !key.QueryValue(u"FingerPrint", &type, bytes.data(), &size))
        return std::nullopt;
    return bytes;
}

bool StoredMatches(std::string_view password)
{
    auto stored = StoredFingerprint();
    // Without a registered fingerprint the answer is false for every password, so a false alone
    // does not prove that another one is stored.
    return stored && CheckFingerprint(*stored, password);
}

// Descriptor 3 carries two lines for passwd: the current password, then the new one. RunCli adds
// the last line feed, so "\nfirst" arrives as an empty line followed by "first".
TEST_F(CliTest, Passwd_RegistersAndRefusesAPasswordTheNotesDoNotHave)
{
    // No encrypted note: the current password line is empty.
    CliResult registered = Run({ "passwd" }, {}, std::string("\nfirst"));
    EXPECT_EQ(registered.status, 0) << registered.err;
    // Messages go to standard error, while standard output is kept for the paths of notes.
    EXPECT_NE(registered.err.find("Password has registered."), std::string::npos);
    EXPECT_TRUE(StoredMatches("first"));
    EXPECT_EQ(registered.err.find("first"), std::string::npos);

    // With encrypted notes, a new registration must name their password.
    {
        // This takes the program back to the state with no password registered, so that the next
        // passwd is a first registration again and not a change.
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.DeleteValue(u"FingerPrint"));
        // Registering also keeps the XC01 check value; without both nothing is registered.
        ASSERT_TRUE(key.DeleteValue(u"FingerPrintXC01"));
    }
    ASSERT_EQ(Run({ "encrypt", "work" }, {}, "s3cret").status, 0);
    // The notes were encrypted with "s3cret", so "other" is refused although nothing is registered
    // to compare it with: the notes themselves are the test.
    CliResult wrong = Run({ "passwd" }, {}, std::string("\nother"));
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("Password doesn't match."), std::string::npos) << wrong.err;
    // The refused password must not have been stored on the way.
    EXPECT_FALSE(StoredFingerprint());
    CliResult right = Run({ "passwd" }, {}, std::string("\ns3cret"));
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_TRUE(StoredMatches("s3cret"));

    // A note the registered password does not open is named, and the exit says so.
    {
        // This note is made in the test process because the password is one that the program has
        // no reason to accept beside the others.
        CryptManager crypt;
        crypt.Init("foreign");
        SecureAString image = crypt.EncryptBuffer("foreign\r\n");
        env.WriteHostFile("foreign.chi", image.View());
    }
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.DeleteValue(u"FingerPrint"));
        ASSERT_TRUE(key.DeleteValue(u"FingerPrintXC01"));
    }
    CliResult again = Run({ "passwd" }, {}, std::string("\ns3cret"));
    // Status 2 comes from the one note that does not open; its path is all there is on standard
    // output.
    EXPECT_EQ(again.status, 2) << again.err;
    EXPECT_EQ(Lines(again.out), (std::vector<std::string> { "foreign.chi" }));
}

TEST_F(CliTest, Passwd_ChangesEveryNoteAndListsTheOnesItLeaves)
{
    // The order matters: the notes are encrypted first, and "old" is then registered against them,
    // so the change below starts from a registered password and two notes.
    ASSERT_EQ(Run({ "encrypt", "work" }, {}, "old").status, 0);
    ASSERT_EQ(Run({ "passwd" }, {}, std::string("\nold")).status, 0);

    CliResult refused = Run({ "passwd" }, {}, std::string("guess\nnew"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Password doesn't match."), std::string::npos) << refused.err;
    // A refused change leaves the registration as it was.
    EXPECT_TRUE(StoredMatches("old"));

    CliResult changed = Run({ "passwd" }, {}, std::string("old\nnew"));
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(changed.out.empty()) << changed.out;
    // The two notes are work/plan.chi and work/deep/x.chi. b.txt and A.txt are plain and not
    // counted.
    EXPECT_NE(changed.err.find("notes done 2, left 0"), std::string::npos) << changed.err;
    EXPECT_TRUE(StoredMatches("new"));
    EXPECT_EQ(Run({ "cat", "work/deep/x.chi" }, {}, "new").out, "x\r\n");
    // The old password no longer opens a converted note.
    EXPECT_EQ(Run({ "cat", "work/plan.chi" }, {}, "old").status, 2);

    // A note under yet another password is left as it is and listed; the exit says so.
    ASSERT_EQ(Run({ "encrypt", "b.txt" }, {}, "new").status, 0);
    {
        CryptManager crypt;
        crypt.Init("foreign");
        SecureAString image = crypt.EncryptBuffer("foreign\r\n");
        env.WriteHostFile("foreign.chi", image.View());
    }
    // Kept to compare byte for byte: a note that cannot be converted must not even be rewritten.
    std::string foreign = env.ReadHostFile("foreign.chi");
    CliResult listed = Run({ "passwd" }, {}, std::string("new\nlast"));
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(Lines(listed.out), (std::vector<std::string> { "foreign.chi" }));
    EXPECT_NE(listed.err.find("foreign.chi"), std::string::npos);
    EXPECT_EQ(env.ReadHostFile("foreign.chi"), foreign);
    // The status of 2 does not mean that the change was undone: the new password is registered and
    // every note that opened has moved to it.
    EXPECT_TRUE(StoredMatches("last"));
    EXPECT_EQ(Run({ "cat", "b note.chi" }, {}, "last").status, 0);
    EXPECT_EQ(Run({ "cat", "work/plan.chi" }, {}, "last").status, 0);
}

// Runs `vellu-cli --root ROOT passwd` on a terminal of its own and answers each prompt
// that appears with the next line; the terminal's whole output and the exit status.
CliResult RunPasswdOnTerminal(const std::string& root, const std::vector<std::string>& answers)
{
    // The child's output and its messages both go to the terminal and arrive together in `out`, so
    // `err` stays empty. `signal` is not filled in either.
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::string cli = VELLU_CLI_PATH;
        // execv wants writable strings, so the constant arguments are copied first.
        std::string rootCopy = root;
        char* argv[] = { cli.data(), const_cast<char*>("--root"), rootCopy.data(),
            const_cast<char*>("passwd"), nullptr };
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    CliResult result;
    size_t answered = 0;
    for (;;) {
        pollfd fd { master, POLLIN, 0 };
        // Ten seconds without any output end the loop, so a prompt that nobody answers does not
        // wait for ever.
        if (::poll(&fd, 1, 10000) <= 0)
            break;
        char buffer[512];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        // On Linux the read fails with an error, and does not return 0, once the child has closed
        // its side of the terminal; both count as the end.
        if (n <= 0)
            break;
        // The prompt is looked for at the end of everything read so far, not of the last piece, so
        // one split over two reads is still recognised. Each answer waits for fresh output, since
        // the check runs only after a read.
        result.out.append(buffer, size_t(n));
        // A prompt ends in ": " and waits for its line.
        if (answered < answers.size() && result.out.size() >= 2
            && result.out.compare(result.out.size() - 2, 2, ": ") == 0) {
            // Answers are used up in order. When there are more prompts than answers, the rest get
            // nothing.
            std::string line = answers[answered++] + "\n";
            EXPECT_EQ(::write(master, line.data(), line.size()), ssize_t(line.size()));
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST_F(CliTest, Passwd_OnTheTerminalAsksTheNewPasswordTwiceWithoutEcho)
{
    ASSERT_EQ(Run({ "encrypt", "work" }, {}, "old").status, 0);
    ASSERT_EQ(Run({ "passwd" }, {}, std::string("\nold")).status, 0);

    // The third answer repeats the new password wrongly, so nothing may change and "old" stays
    // registered for the second run.
    CliResult mismatch = RunPasswdOnTerminal(env.HostRoot(), { "old", "new", "typo" });
    EXPECT_EQ(mismatch.status, 2) << mismatch.out;
    EXPECT_NE(mismatch.out.find("Password doesn't match."), std::string::npos) << mismatch.out;
    EXPECT_TRUE(StoredMatches("old"));

    CliResult changed = RunPasswdOnTerminal(env.HostRoot(), { "old", "new", "new" });
    EXPECT_EQ(changed.status, 0) << changed.out;
    // The prompts prove that the questions were asked on the terminal: no descriptor was given for
    // the password.
    EXPECT_NE(changed.out.find("Current password: "), std::string::npos) << changed.out;
    EXPECT_NE(changed.out.find("New password (again): "), std::string::npos) << changed.out;
    // Nothing typed is echoed.
    EXPECT_EQ(changed.out.find("old"), std::string::npos) << changed.out;
    // The answers must have arrived although nothing typed was shown.
    EXPECT_TRUE(StoredMatches("new"));
    EXPECT_EQ(Run({ "cat", "work/plan.chi" }, {}, "new").status, 0);
}

TEST_F(CliTest, Passwd_FinishesAnInterruptedChange)
{
    ASSERT_EQ(Run({ "encrypt", "work" }, {}, "old").status, 0);
    ASSERT_EQ(Run({ "passwd" }, {}, std::string("\nold")).status, 0);
    // A change stopped after its first note leaves its journal.
    {
        // The interrupted change runs in this process, where it can be stopped at an exact point.
        // The settings are loaded afresh because the fingerprint was registered by the program,
        // outside this process.
        Property::Instance().ResetForTests();
        ASSERT_TRUE(Property::Instance().Load());
        FingerprintBytes registered = Property::Instance().fingerprint;
        PasswordChange change(ProcessCheckValues());
        ASSERT_TRUE(change.Prepare(FromHostPath(env.HostRoot()), &registered, "old", "new"));
        // Cancels from inside the progress call as soon as one note is done. With two encrypted
        // notes that leaves one under the new password and one under the old. The pointer is null
        // until it is set below, so it has to be set before Run.
        struct StopAfterFirst : PasswordChangeProgress
        {
            PasswordChange* change = nullptr;
            void NoteDone(size_t done, size_t) override
            {
                if (done == 1)
                    change->Cancel();
            }
        } stop;
        stop.change = &change;
        // Cancelled, and not finished, is what makes the following runs find work left to do.
        ASSERT_EQ(change.Run(&stop), PasswordChange::Status::Cancelled);
        Property::Instance().ResetForTests();
    }
    // The registered password does not move while notes are left to convert, so it is still "old"
    // after the first note.
    EXPECT_TRUE(StoredMatches("old"));
    // A change already begun can be finished only with its own new password. Taking "other" now
    // would spread the notes over three passwords.
    CliResult wrong = Run({ "passwd" }, {}, std::string("old\nother"));
    EXPECT_EQ(wrong.status, 2);
    CliResult finished = Run({ "passwd" }, {}, std::string("old\nnew"));
    EXPECT_EQ(finished.status, 0) << finished.err;
    // The program has to say that it is finishing an earlier change, not starting one.
    EXPECT_NE(finished.err.find("Finishing"), std::string::npos) << finished.err;
    EXPECT_TRUE(StoredMatches("new"));
    // Both notes are read, because one was converted before the stop and the other after it, and
    // either half could have been lost.
    EXPECT_EQ(Run({ "cat", "work/plan.chi" }, {}, "new").status, 0);
    EXPECT_EQ(Run({ "cat", "work/deep/x.chi" }, {}, "new").status, 0);
}

TEST_F(CliTest, VirtualFoldersAreListedAndRun)
{
    Property::Instance().ResetForTests();
    Property::Instance().rootFolder = env.DeviceRoot();
    ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), {}));
    {
        // The definition is saved from this process and then run by the program, which finds it in
        // its data folder. The braces end the manager before the repository is reset.
        VFManager manager;
        ASSERT_TRUE(manager.Init());
        const VFolderDef* grep
            = manager.CreateGrepFolder(u"work", u"milk", false, false, false, false);
        ASSERT_NE(grep, nullptr);
        VFolderDef saved;
        // CreateGrepFolder hands out a constant definition, so it is copied before it gets a name
        // and the mark that it is to be saved.
        ASSERT_TRUE(grep->CloneInto(saved));
        saved.name = u"Milk";
        saved.saved = true;
        ASSERT_TRUE(manager.Save(&saved, 1));
    }
    Repository::Instance().ResetForTests();
    Property::Instance().ResetForTests();

    CliResult list = Run({ "vfolder" });
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(Lines(list.out), (std::vector<std::string> { "Milk" }));
    CliResult run = Run({ "vfolder", "Milk" });
    EXPECT_EQ(run.status, 0) << run.err;
    // The search starts in work, so b.txt, which contains "milk" as well, is not printed.
    EXPECT_EQ(Lines(run.out), (std::vector<std::string> { "work/plan.txt" }));
    // An unknown name is an error with status 2, not an empty result.
    EXPECT_EQ(Run({ "vfolder", "Nothing" }).status, 2);
}

// Each failure says what is wrong and exits 2, never silently 0 or with a bare code.
TEST_F(CliTest, Failures_SayWhatIsWrong)
{
    std::string program = env.HostDir() + "/data/vellu";
    // The folder may not exist yet, as no command has run in this test, and the file stream below
    // does not create folders.
    ASSERT_EQ(std::system(("mkdir -p '" + program + "'").c_str()), 0);
    // Each call replaces the whole file, so the second row does not see the malformed text of the
    // first.
    auto writeDefinitions = [&program](const std::string& xml) {
        std::ofstream(program + "/vfolder.xml", std::ios::binary) << xml;
    };
    // `prepare` sets up the failure just before the command runs, and `said` is the part of the
    // message that must appear on standard error.
    struct Row
    {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> args;
        std::optional<std::string> password;
        const char* said;
    };
    // The rows run in this order in one environment, so what a row wrote is still there for the
    // next. RunCli gives the child descriptors 0 to 3, which leaves 9 unopened. The 64 letters of
    // bad.chi start with neither BF01 nor XC01.
    const Row rows[] = {
        { "malformed vfolder.xml",
            [&] {
                writeDefinitions("<folders><vfolder name='a'><src folder=''/></vfolder>"
                                 "<vfolder name='b'><src");
            },
            { "vfolder", "a" }, std::nullopt, "not read completely" },
        { "missing source folder",
            [&] {
                writeDefinitions(
                    "<folders><vfolder name='gone'><src folder='\\nowhere'/></vfolder></folders>");
            },
            { "vfolder", "gone" }, std::nullopt, "not a folder: nowhere" },
        { "descriptor not open", [] {}, { "--password-fd", "9", "cat", "b.txt" }, std::nullopt,
            "--password-fd 9: the descriptor is not open" },
        { "decryption failure", [&] { env.WriteHostFile("bad.chi", std::string(64, 'x')); },
            { "decrypt", "bad.chi" }, std::string("pw"),
            "cannot decrypt: bad.chi: it does not decrypt" },
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since all rows share the same checks.
        SCOPED_TRACE(row.name);
        row.prepare();
        CliResult result = Run(row.args, {}, row.password);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(row.said), std::string::npos) << result.err;
        // The message must be in words; this code must not show through.
        EXPECT_EQ(result.err.find("error 1223"), std::string::npos) << result.err;
    }
}

TEST_F(CliTest, EncryptedNotesWithoutAPassword_SayHowToGiveOne)
{
    ASSERT_EQ(Run({ "encrypt", "work/plan.txt" }, {}, "s3cret").status, 0);
    // No password is given and the child has no terminal to ask on, so the command has to end with
    // a hint and not wait.
    CliResult result = Run({ "grep", "--encrypted", "sell", "work" });
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("A password is needed"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--password-fd"), std::string::npos) << result.err;
}

TEST_F(CliTest, EmptyStoredRoot_IsRefusedLikeTheWindowDoes)
{
    Property::Instance().ResetForTests();
    Property::Instance().rootFolder = u"";
    // Saved so that the program finds it: with no --root on the command line, the stored root is
    // the one in force.
    ASSERT_TRUE(Property::Instance().Save());
    Property::Instance().ResetForTests();
    CliResult result = RunCli({ "ls" });
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Can't set root folder as '/'"), std::string::npos) << result.err;
    // The refusal comes before any listing, or the host's top folder would be printed.
    EXPECT_TRUE(result.out.empty()) << result.out;
}

// Names that start with a dot are hidden everywhere: never listed, searched or walked
// into, by ls, grep and virtual folders alike.
TEST_F(CliTest, HiddenNamesAreNeverListedSearchedOrWalked)
{
    // The three hidden places are a folder in the root, a folder further down and a note. Each
    // holds "milk", so a search that entered one would show it.
    env.WriteHostFile(".git/milk.txt", "milk in git\r\n");
    env.WriteHostFile("work/.stversions/plan.txt", "plan\r\nold milk\r\n");
    env.WriteHostFile(".milk.txt", "hidden milk\r\n");
    // This name has dots inside but none at the start, so it is an ordinary note and has to be
    // found.
    env.WriteHostFile("work/plan.sync-conflict-20261222-101010-ABCDEFG.txt", "plan\r\nmilk\r\n");

    CliResult listed = Run({ "ls", "-R" });
    EXPECT_EQ(listed.status, 0) << listed.err;
    for (const std::string& line : Lines(listed.out))
        EXPECT_EQ(line.find("/."), std::string::npos) << line;
    EXPECT_NE(
        listed.out.find("work/plan.sync-conflict-20261222-101010-ABCDEFG.txt"), std::string::npos);
    // The "/." check above cannot see a hidden name directly in the root, which has no slash
    // before it.
    EXPECT_EQ(listed.out.find(".git"), std::string::npos);

    CliResult found = Run({ "grep", "-l", "-i", "milk" });
    // "plan.sync" comes before "plan.txt" because "s" sorts before "t".
    EXPECT_EQ(Lines(found.out),
        (std::vector<std::string> {
            "b.txt", "work/plan.sync-conflict-20261222-101010-ABCDEFG.txt", "work/plan.txt" }));

    // The third way to the notes, a saved virtual folder, is prepared in this process and then run
    // by the program like the other two.
    Property::Instance().ResetForTests();
    Property::Instance().rootFolder = env.DeviceRoot();
    ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), {}));
    {
        VFManager manager;
        ASSERT_TRUE(manager.Init());
        const VFolderDef* grep = manager.CreateGrepFolder(u"", u"milk", false, false, false, false);
        ASSERT_NE(grep, nullptr);
        VFolderDef saved;
        ASSERT_TRUE(grep->CloneInto(saved));
        saved.name = u"Milk";
        saved.saved = true;
        ASSERT_TRUE(manager.Save(&saved, 1));
    }
    Repository::Instance().ResetForTests();
    Property::Instance().ResetForTests();
    CliResult run = Run({ "vfolder", "Milk" });
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& line : Lines(run.out))
        EXPECT_EQ(line.find('.') == 0 || line.find("/.") != std::string::npos, false) << line;
    EXPECT_EQ(run.out.find("git"), std::string::npos);
}

// One damaged encrypted note is reported on its own; the plain and the readable
// encrypted matches still come out, and the exit status says something failed.
TEST_F(CliTest, GrepEncryptedWithOneDamagedNoteReportsItAndGoesOn)
{
    ASSERT_EQ(Run({ "encrypt", "work/plan.txt" }, {}, "s3cret").status, 0);
    // The text starts with the four letters of a real format, so the note is taken for an
    // encrypted one and fails only when it is decrypted.
    env.WriteHostFile("work/broken.chi", "BF01 and then nothing that decrypts");
    CliResult found = Run({ "grep", "-l", "-i", "--encrypted", "milk" }, {}, "s3cret");
    EXPECT_EQ(found.status, 2);
    // The damaged note takes nothing away from the others: the plain hit and the readable
    // encrypted one are both printed.
    EXPECT_EQ(Lines(found.out), (std::vector<std::string> { "b.txt", "work/plan.chi" }));
    // The full text is compared, so the damage is reported exactly once and nothing else is said.
    EXPECT_EQ(found.err, "vellu-cli: cannot open note: work/broken.chi: it does not decrypt\n");
}

TEST_F(CliTest, UsageAndVersion)
{
    CliResult help = RunCli({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vellu-cli"), std::string::npos);
    CliResult version = RunCli({ "--version" });
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 looks only at the start, so this means "begins with".
    EXPECT_EQ(version.out.rfind("vellu-cli ", 0), 0u);
    // An unknown command is an error with status 2, not a request for help with status 0.
    EXPECT_EQ(RunCli({ "frobnicate" }).status, 2);
}

} // namespace

namespace {

TEST_F(CliTest, FindPrintsTheLiveFilterListInTreeOrder)
{
    CliResult hits = Run({ "find", "MILK" });
    EXPECT_EQ(hits.status, 0) << hits.err;
    // The tree's order puts the folder's note first, unlike grep on the same files, which gives
    // b.txt first. Case is ignored: "MILK" finds b.txt, which has only "milk".
    EXPECT_EQ(Lines(hits.out), (std::vector<std::string> { "work/plan.txt\tplan", "b.txt\tb" }));
    // Words may be given as one argument or several; the name counts as much as the text.
    EXPECT_EQ(Lines(Run({ "find", "plan sell" }).out),
        (std::vector<std::string> { "work/plan.txt\tplan" }));
    // All the words must be met, but not all in the same place.
    EXPECT_EQ(Lines(Run({ "find", "honey", "b" }).out), (std::vector<std::string> { "b.txt\tb" }));
    // A leading slash makes the rest a regular expression. "^" matches at the start of any line,
    // as "buy MILK" is the second line of its note.
    EXPECT_EQ(
        Lines(Run({ "find", "/^buy" }).out), (std::vector<std::string> { "work/plan.txt\tplan" }));

    // Several notes have "milk" but none has "bread", so nothing is found and the status is 1, not
    // an error.
    CliResult none = Run({ "find", "milk", "bread" });
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.empty());
    CliResult broken = Run({ "find", "/(" });
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("Generate pattern failed"), std::string::npos) << broken.err;
    EXPECT_EQ(Run({ "find" }).status, 2);
}

// A settings store made now: notes are encrypted in XC01 unless a command says otherwise.
class CliXc01Test : public CliTest
{
protected:
    // The base class stores the BF01 choice, so its value is deleted after it has run; with no
    // value stored the program falls back to XC01.
    void SetUp() override
    {
        CliTest::SetUp();
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.DeleteValue(u"CipherFormat"));
    }
    // The first four bytes of an encrypted note name its format.
    std::string Magic(const std::string& path) const { return env.ReadHostFile(path).substr(0, 4); }
    // The XC01 check value the program stored, if any.
    std::optional<Xc01CheckBytes> StoredXc01Check() const
    {
        RegistryKey key;
        Xc01CheckBytes bytes {};
        // `size` is the room in the buffer on the way in. No stored value gives no result, which
        // the tests also use to see whether one was registered.
        uint32_t type = 0, size = kXc01CheckSize;
        if (!key.Create() || !key.QueryValue(u"FingerPrintXC01", &type, bytes.data(), &size))
            return std::nullopt;
        return bytes;
    }
    // Whether a note's bytes 0-27 are those of the stored check value: its salt and limits.
    bool CarriesCheckSalt(const std::string& path) const
    {
        // False when no check value is stored. The cast is there because the check holds unsigned
        // bytes and the note's text is chars.
        auto check = StoredXc01Check();
        return check
            && env.ReadHostFile(path).substr(0, kXc01ParamsSize)
            == std::string(reinterpret_cast<const char*>(check->data()), kXc01ParamsSize);
    }
};

TEST_F(CliXc01Test, EncryptUsesXc01InANewStoreAndTheFormatOptionChoosesPerCommand)
{
    CliResult made = Run({ "encrypt", "b.txt" }, {}, "s3cret");
    // The choice for one command is not remembered: A.txt is written in BF01 on request, and the
    // option is needed again for the next one. It may be joined with "=" or stand apart.
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(Magic("b note.chi"), "XC01");
    EXPECT_EQ(Run({ "encrypt", "--format", "bf01", "A.txt" }, {}, "s3cret").status, 0);
    EXPECT_EQ(Magic("A note.chi"), "BF01");
    EXPECT_EQ(Run({ "encrypt", "--format=xc01", "work" }, {}, "s3cret").status, 0);
    EXPECT_EQ(Magic("work/plan.chi"), "XC01");
    EXPECT_EQ(Magic("work/deep/x.chi"), "XC01");

    // Both formats read, in cat and in grep over the encrypted notes.
    EXPECT_EQ(Run({ "cat", "b note.chi" }, {}, "s3cret").out, "b note\r\nmilk and honey\r\n");
    EXPECT_EQ(Run({ "cat", "A note.chi" }, {}, "s3cret").out, "A note\r\nnothing here\r\n");
    CliResult grep = Run({ "grep", "-n", "--encrypted", "milk|nothing" }, {}, "s3cret");
    EXPECT_EQ(grep.status, 0) << grep.err;
    std::vector<std::string> lines = Lines(grep.out);
    // Sorted so that the lines can be compared whatever order the notes were searched in.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
        (std::vector<std::string> { "A note.chi:2:nothing here", "b note.chi:2:milk and honey",
            "work/plan.chi:3:sell milk" }));
    EXPECT_EQ(Run({ "cat", "b note.chi" }, {}, "wrong").status, 2);

    // An unknown format is refused by name, and the message offers the two that exist. The option
    // without a value below fails as well.
    CliResult bad = Run({ "encrypt", "--format", "aes", "b note.chi" }, {}, "s3cret");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("xc01 or bf01"), std::string::npos) << bad.err;
    EXPECT_EQ(Run({ "encrypt", "--format" }, {}, "s3cret").status, 2);
}

// find --encrypted checks the password beside the walk: the hits of the right one are
// printed, a wrong one prints no hit at all, not even of the plain notes.
TEST_F(CliXc01Test, FindWithEncryptedShowsNothingBeforeThePasswordIsKnownRight)
{
    // The password is registered before the notes are encrypted, so that they can take the salt
    // and limits of the stored check value. The assertion on plan.chi makes sure that they did.
    ASSERT_EQ(Run({ "passwd" }, {}, std::string("\nold")).status, 0);
    ASSERT_TRUE(StoredXc01Check());
    ASSERT_EQ(Run({ "encrypt", "work" }, {}, "old").status, 0);
    ASSERT_TRUE(CarriesCheckSalt("work/plan.chi"));

    CliResult right = Run({ "find", "--encrypted", "milk" }, {}, "old");
    EXPECT_EQ(right.status, 0) << right.err;
    std::vector<std::string> lines = Lines(right.out);
    // Sorted because the order of the hits is not what this test is about.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string> { "b.txt\tb", "work/plan.chi\tplan" }));

    CliResult wrong = Run({ "find", "--encrypted", "milk" }, {}, "guess");
    EXPECT_EQ(wrong.status, 2);
    // b.txt is plain and contains "milk", so it would appear here if hits were printed before the
    // password was checked.
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("Password doesn't match."), std::string::npos) << wrong.err;
}

TEST_F(CliXc01Test, PasswdFormatConvertsUnderTheSamePasswordAndDropsTheBf01CheckValue)
{
    // The format is given explicitly because this fixture would otherwise write XC01, and there
    // would be nothing to convert.
    ASSERT_EQ(Run({ "encrypt", "--format", "bf01", "work" }, {}, "old").status, 0);
    ASSERT_EQ(Run({ "encrypt", "--format", "bf01", "b.txt" }, {}, "old").status, 0);
    // Registered while BF01 notes exist: both check values are kept.
    ASSERT_EQ(Run({ "passwd" }, {}, std::string("\nold")).status, 0);
    EXPECT_TRUE(StoredMatches("old"));
    ASSERT_TRUE(StoredXc01Check());
    // The cache is a temporary on the heap and lives until the end of this statement, which is as
    // long as the check needs it.
    EXPECT_TRUE(CheckXc01Password(*StoredXc01Check(), "old", *std::make_unique<KeyCache>()));

    // The same password stands on both lines, so only the format changes.
    CliResult converted = Run({ "passwd", "--format", "xc01" }, {}, std::string("old\nold"));
    EXPECT_EQ(converted.status, 0) << converted.err;
    // Conversion has to reach every level: a note in a folder, one in a folder below it and one in
    // the root.
    for (const char* note : { "work/plan.chi", "work/deep/x.chi", "b note.chi" }) {
        SCOPED_TRACE(note);
        EXPECT_EQ(Magic(note), "XC01");
        EXPECT_TRUE(CarriesCheckSalt(note));
    }
    EXPECT_EQ(Run({ "cat", "work/plan.chi" }, {}, "old").out, "plan\r\nbuy MILK\r\nsell milk\r\n");
    // Nothing that tests a guess cheaply is left.
    EXPECT_FALSE(StoredFingerprint());
    // One cache serves the checks with the right password, a wrong one and later a new one, so
    // what it keeps from one must not make another pass.
    KeyCache keys;
    EXPECT_TRUE(CheckXc01Password(*StoredXc01Check(), "old", keys));
    // One letter more than the right password has to fail.
    EXPECT_FALSE(CheckXc01Password(*StoredXc01Check(), "olde", keys));

    // The XC01 check value alone still guards the notes and the next change.
    CliResult wrong = Run({ "encrypt", "A.txt" }, {}, "guess");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("Password doesn't match."), std::string::npos) << wrong.err;
    CliResult refused = Run({ "passwd" }, {}, std::string("guess\nnew"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("Password doesn't match."), std::string::npos) << refused.err;
    CliResult changed = Run({ "passwd" }, {}, std::string("old\nnew"));
    EXPECT_EQ(changed.status, 0) << changed.err;
    // The check value is read from the store again, because the change replaced it; the notes must
    // carry the new one's salt as well.
    EXPECT_TRUE(CheckXc01Password(*StoredXc01Check(), "new", keys));
    EXPECT_TRUE(CarriesCheckSalt("b note.chi"));
    EXPECT_EQ(Run({ "cat", "b note.chi" }, {}, "new").status, 0);
    EXPECT_EQ(Run({ "cat", "b note.chi" }, {}, "old").status, 2);
    // A change among XC01 notes must not bring the BF01 fingerprint back.
    EXPECT_FALSE(StoredFingerprint());

    // And back: BF01 chosen, the notes and the BF01 check value return.
    CliResult back = Run({ "passwd", "--format", "bf01" }, {}, std::string("new\nnew"));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(Magic("work/plan.chi"), "BF01");
    // Going back to BF01 restores the fingerprint that the conversion to XC01 had removed.
    EXPECT_TRUE(StoredMatches("new"));
}

} // namespace

namespace {

// rm: to the desktop trash (a home of the test's own), or for good.
class CliRemoveTest : public CliTest
{
protected:
    // HOME and XDG_DATA_HOME point into the test folder, so the trash lands in "data/Trash" below
    // it and the trash of whoever runs the tests is not touched.
    void SetUp() override
    {
        CliTest::SetUp();
        env.SetVariable("HOME", env.HostDir().c_str());
        env.SetVariable("XDG_DATA_HOME", (env.HostDir() + "/data").c_str());
        // A folder holding a file that is no note: it may go to the trash as a whole but not be
        // deleted for good.
        env.WriteHostFile("pics/a.png", "png");
    }
    std::vector<std::string> TrashInfos() const
    {
        std::vector<std::string> texts;
        std::string folder = env.HostDir() + "/data/Trash/info";
        std::vector<std::string> names;
        // No trash folder means that nothing was trashed, and the result is an empty list.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        // readdir gives names in no fixed order, so they are sorted before the files are read.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::ifstream file(folder + "/" + name, std::ios::binary);
            texts.emplace_back(
                std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return texts;
    }
};

// One call of rm with all that it may do: the status, what is gone, what is kept, what lies in the
// trash and the exact text on standard error.
struct RemoveRow
{
    const char* name;
    // What comes after the root option, with the command itself included.
    std::vector<std::string> args;
    int status;
    std::vector<std::string> gone; // below the root
    std::vector<std::string> kept;
    std::vector<std::string> trashed; // the info files' paths below the root, sorted
    // The reason is filled in when the test runs, so the row does not depend on the system's
    // wording.
    std::string err; // "%R" stands for strerror(ENOENT)
};

// A folder counts as one item in the trash, whatever it contains. A path that fails does not stop
// the ones after it: in the row with missing.txt, b.txt is still trashed and the status is 2. The
// option works before or after the paths, and on its own it is a missing operand.
const RemoveRow kRemoveRows[] = {
    { "NoteToTrash", { "rm", "work/plan.txt" }, 0, { "work/plan.txt" }, { "work/deep/x.txt" },
        { "work/plan.txt" }, "" },
    { "BackslashPath", { "rm", "work\\plan.txt" }, 0, { "work/plan.txt" }, {}, { "work/plan.txt" },
        "" },
    { "FolderWithOtherFilesToTrash", { "rm", "pics/" }, 0, { "pics" }, {}, { "pics" }, "" },
    { "SeveralPaths", { "rm", "b.txt", "work" }, 0, { "b.txt", "work" }, { "A.txt" },
        { "b.txt", "work" }, "" },
    { "ForGood", { "rm", "--for-good", "b.txt" }, 0, { "b.txt" }, { "A.txt" }, {}, "" },
    { "ForGoodAfterThePath", { "rm", "b.txt", "--for-good" }, 0, { "b.txt" }, { "A.txt" }, {}, "" },
    { "ForGoodRefusesAFolderWithOtherFiles", { "rm", "--for-good", "pics" }, 2, {},
        { "pics/a.png" }, {},
        "vellu-cli: cannot delete: pics: There are files that aren't memos.\n" },
    { "MissingNoteNamesItsLinuxPathAndWhy", { "rm", "work\\missing.txt", "b.txt" }, 2, { "b.txt" },
        {}, { "b.txt" }, "vellu-cli: cannot move to the trash: work/missing.txt: %R\n" },
    { "Root", { "rm", "/" }, 2, {}, { "A.txt" }, {},
        "vellu-cli: The root folder cannot be deleted.\n" },
    { "OutsideTheRoot", { "rm", "../x.txt" }, 2, {}, {}, {},
        "vellu-cli: cannot move to the trash: ../x.txt: %R\n" },
    { "NoPath", { "rm", "--for-good" }, 2, {}, { "A.txt" }, {},
        "vellu-cli: missing operand\nTry 'vellu-cli --help' for more information.\n" },
};

// Joins the trash set-up of CliRemoveTest with the rows as parameters, so the plain test below can
// use the same set-up without a row.
class CliRemoveRowTest : public CliRemoveTest, public ::testing::WithParamInterface<RemoveRow>
{
};

TEST_P(CliRemoveRowTest, Rm_MovesToTheTrashOrDeletesForGood)
{
    const RemoveRow& row = GetParam();
    CliResult result = Run(row.args);
    EXPECT_EQ(result.status, row.status) << result.err;
    std::string err = row.err;
    // Replaces the first "%R" only; no row has more than one.
    if (size_t at = err.find("%R"); at != std::string::npos)
        err.replace(at, 2, std::strerror(ENOENT));
    EXPECT_EQ(result.err, err);
    // rm prints nothing on success; the paths appear only in error messages.
    EXPECT_EQ(result.out, "");
    for (const std::string& path : row.gone)
        EXPECT_FALSE(env.HostExists(path)) << path;
    for (const std::string& path : row.kept)
        EXPECT_TRUE(env.HostExists(path)) << path;
    std::vector<std::string> paths;
    for (const std::string& info : TrashInfos()) {
        // The search includes the line feed before "Path=", so the key is found only at the start
        // of a line. The six characters are skipped, and the value runs to the end of its line.
        size_t at = info.find("\nPath=");
        ASSERT_NE(at, std::string::npos) << info;
        size_t end = info.find('\n', at + 6);
        paths.push_back(info.substr(at + 6, end - at - 6));
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected;
    for (const std::string& path : row.trashed)
        expected.push_back(env.HostRoot() + "/" + path);
    // Equal lists mean that nothing else was trashed either; a row that deletes for good or is
    // refused expects none. The paths are compared as written, so the names in the rows must need
    // no escaping in the info file.
    EXPECT_EQ(paths, expected);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Paths, CliRemoveRowTest, ::testing::ValuesIn(kRemoveRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CliRemoveTest, Rm_KeepsAnEncryptedNotesCipherBytesInTheTrash)
{
    // The length of 12 is given because the fifth byte is zero and would end the text there: four
    // letters and the bytes 0 to 7.
    env.WriteHostFile("1234567812345678.chs", std::string("BF01\0\1\2\3\4\5\6\7", 12));
    // No password is given, so moving the note must work without decrypting it.
    ASSERT_EQ(Run({ "rm", "1234567812345678.chs" }).status, 0);
    std::ifstream file(env.HostDir() + "/data/Trash/files/1234567812345678.chs", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The trashed file has to be the note's stored bytes, not a text made from them, or the secret
    // would lie readable in the trash.
    EXPECT_EQ(bytes, std::string("BF01\0\1\2\3\4\5\6\7", 12));
}

} // namespace
