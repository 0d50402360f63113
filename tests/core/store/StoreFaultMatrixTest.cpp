// SPDX-License-Identifier: GPL-3.0-or-later
// Every file call of a store operation fails in turn, once or from then on, with a full
// disk, an I/O error or a refused permission. Afterwards no note holds damaged text,
// every text is still in some note, a reported success is the whole job, and running
// the operation again (as a person would) ends with each text in exactly one note.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "crypt/Fingerprint.h"
#include "crypt/Sodium.h"
#include "passwords/PasswordChange.h"
#include "passwords/PasswordJournal.h"
#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "settings/Property.h"
#include "store/NoteFileNaming.h"
#include "store/Repository.h"
#include "store/StagingFiles.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "support/ProcessCheckValues.h"

namespace {

namespace fs = std::filesystem;
using Notes = std::map<std::string, std::string>; // relative path -> text

constexpr std::string_view kPassword = "pw";
constexpr std::string_view kNewPassword = "pw2";
constexpr const char* kUnreadable = "<unreadable>";

// The visible notes below the root with their texts (encrypted ones opened with
// either password); our leftovers and hidden names are no notes.
Notes VisibleNotes(const NoteStoreEnvironment& store)
{
    Notes notes;
    fs::path root = store.env.HostRoot();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        std::string name = it->path().filename().string();
        if (name[0] == '.') {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        std::string relative = fs::relative(it->path(), root).string();
        std::u16string wide(name.begin(), name.end());
        int kind = GetNoteFileKind(wide);
        if (kind == NOTE_FILE_PLAIN) {
            notes[relative] = store.env.ReadHostFile(relative);
        } else if (kind == NOTE_FILE_ENCRYPTED) {
            SecureAString text = store.ReadEncryptedFile(relative, kPassword);
            if (text.IsNull())
                text = store.ReadEncryptedFile(relative, kNewPassword);
            notes[relative] = text.IsNull() ? kUnreadable : std::string(text.View());
        }
    }
    return notes;
}

// Our own files still there after every folder was cleaned as a listing cleans it.
std::vector<std::string> LeftoversAfterCleaning(const NoteStoreEnvironment& store)
{
    std::vector<std::string> left;
    fs::path root = store.env.HostRoot();
    std::vector<fs::path> folders { root };
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            folders.push_back(entry.path());
    for (const fs::path& folder : folders)
        (void)CleanStagingLeftovers(FromHostPath(folder.string()));
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        std::u16string wide(name.begin(), name.end());
        if (IsStagingFileName(wide))
            left.push_back(fs::relative(entry.path(), root).string());
    }
    return left;
}

struct Operation
{
    const char* name;
    Notes before; // the notes the operation starts from
    Notes goal; // what one whole run leaves
    bool passwordChange = false;
    // Runs the operation; true when it reports success.
    std::function<bool(NoteStoreEnvironment&)> run;
};

NoteURI U(std::string_view path)
{
    return NoteStoreEnvironment::NoteUri(std::u16string(path.begin(), path.end()));
}

bool SetEncryption(NoteStoreEnvironment& store, std::string_view path, bool encrypt)
{
    URIOption option(URIOption::kEncryption);
    option.isEncrypted = encrypt;
    return store.Store().SetOption(U(path), option);
}

bool ChangePassword()
{
    if (CheckFingerprint(Property::Instance().fingerprint, kNewPassword))
        return true; // done already
    PasswordChange change(ProcessCheckValues());
    // The smallest limits Argon2id takes: each trial derives keys in microseconds, and the
    // fault points are the same whatever the limits.
    change.SetXc01Limits(kArgon2idMinOps, kArgon2idMinMemKiB);
    std::optional<PasswordJournal> journal = ReadPasswordJournal();
    bool ready = journal ? change.Resume(*journal, kPassword, kNewPassword)
                         : change.Prepare(Property::Instance().rootFolder,
                             &Property::Instance().fingerprint, kPassword, kNewPassword);
    if (!ready)
        return false;
    bool done = change.Run(nullptr) == PasswordChange::Status::Done;
    change.Commit();
    return done;
}

std::vector<Operation> Operations()
{
    const std::string a = "Alpha\r\nfirst text\r\n";
    const std::string b = "Beta\r\nsecond text\r\n";
    const std::string c = "Gamma\r\nthird text\r\n";
    std::vector<Operation> ops;
    ops.push_back({ "SaveInPlace", { { "Alpha.txt", a } }, { { "Alpha.txt", a + "more" } }, false,
        [a](NoteStoreEnvironment& store) {
            NoteURI uri;
            std::u16string headline;
            std::string text = a + "more";
            return store.Store().Update(
                U("Alpha.txt"), std::u16string(text.begin(), text.end()), uri, headline);
        } });
    ops.push_back({ "NewNote", {}, { { "Alpha.txt", a } }, false, [a](NoteStoreEnvironment& store) {
                       UniqueFileName name;
                       if (!GetUniqueFileName(store.env.DeviceRoot(), u"", u"Alpha", u".txt", name))
                           return false;
                       NoteURI uri;
                       NoteURI newURI;
                       std::u16string headline;
                       return uri.InitByNotePath(name.relativePath)
                           && store.Store().Update(
                               uri, std::u16string(a.begin(), a.end()), newURI, headline);
                   } });
    ops.push_back(
        { "CreateNote", {}, { { "Alpha.txt", a } }, false, [a](NoteStoreEnvironment& store) {
             std::u16string text(a.begin(), a.end());
             NoteURI uri;
             NoteURI newURI;
             std::u16string headline;
             return store.Store().NameNewNote(
                        NoteStoreEnvironment::NoteUri(u""), text, nullptr, uri, headline)
                 && store.Store().Create(uri, text, newURI, headline);
         } });
    ops.push_back({ "EncryptNote", { { "Alpha.txt", a } }, { { "Alpha.chi", a } }, false,
        [](NoteStoreEnvironment& store) {
            return !store.env.HostExists("Alpha.txt") || SetEncryption(store, "Alpha.txt", true);
        } });
    ops.push_back({ "DecryptNote", { { "Alpha.chi", a } }, { { "Alpha.txt", a } }, false,
        [](NoteStoreEnvironment& store) {
            return !store.env.HostExists("Alpha.chi") || SetEncryption(store, "Alpha.chi", false);
        } });
    ops.push_back(
        { "EncryptFolder", { { "P/Alpha.txt", a }, { "P/Beta.txt", b }, { "P/s/Gamma.txt", c } },
            { { "P/Alpha.chi", a }, { "P/Beta.chi", b }, { "P/s/Gamma.chi", c } }, false,
            [](NoteStoreEnvironment& store) { return SetEncryption(store, "P/", true); } });
    ops.push_back(
        { "DecryptFolder", { { "P/Alpha.chi", a }, { "P/Beta.chi", b }, { "P/s/Gamma.chi", c } },
            { { "P/Alpha.txt", a }, { "P/Beta.txt", b }, { "P/s/Gamma.txt", c } }, false,
            [](NoteStoreEnvironment& store) { return SetEncryption(store, "P/", false); } });
    ops.push_back({ "MoveNote", { { "Alpha.txt", a }, { "D/Beta.txt", b } },
        { { "D/Alpha.txt", a }, { "D/Beta.txt", b } }, false, [](NoteStoreEnvironment& store) {
            // The tree moves a note as a copy into the folder and a delete of the original;
            // a move that got as far as the copy finishes with the delete.
            URIOption option;
            if (!store.env.HostExists("D/Alpha.txt")
                && !store.Store().Copy(U("Alpha.txt"), U("D/"), option))
                return false;
            URIOption removed;
            return !store.env.HostExists("Alpha.txt")
                || store.Store().Delete(U("Alpha.txt"), removed);
        } });
    ops.push_back({ "PasswordChange", { { "Alpha.chi", a }, { "s/Beta.chi", b } },
        { { "Alpha.chi", a }, { "s/Beta.chi", b } }, true,
        [](NoteStoreEnvironment&) { return ChangePassword(); } });
    return ops;
}

class StoreFaultMatrixTest : public ::testing::TestWithParam<Operation>
{
protected:
    // A fresh store holding the operation's starting notes.
    std::unique_ptr<NoteStoreEnvironment> MakeStore() const
    {
        auto store = std::make_unique<NoteStoreEnvironment>();
        for (const auto& [path, text] : GetParam().before) {
            if (path.ends_with(".chi"))
                store->WriteEncryptedFile(path, text, kPassword);
            else
                store->env.WriteHostFile(path, text);
        }
        store->env.MakeHostDir("D");
        store->env.MakeHostDir("P");
        store->RegisterFingerprint(kPassword);
        // A failed cipher write shows its debug box; nobody is there to read it.
        for (int i = 0; i < 8; ++i)
            store->boxes.Answer(IDOK);
        (void)store->passwords.HoldPassword(kPassword);
        return store;
    }

    // What is wrong with the notes after a run (empty when nothing is).
    std::string Judge(const NoteStoreEnvironment& store, bool succeeded, bool final) const
    {
        const Operation& op = GetParam();
        Notes notes = VisibleNotes(store);
        std::set<std::string> texts;
        for (const auto& [path, text] : op.before)
            texts.insert(text);
        for (const auto& [path, text] : op.goal)
            texts.insert(text);
        for (const auto& [path, text] : notes)
            if (!texts.count(text))
                return "damaged note " + path + ": " + text.substr(0, 40);
        if ((succeeded || final) && notes != op.goal) {
            std::string names;
            for (const auto& [path, text] : notes)
                names += path + " ";
            return std::string(final ? "rerun" : "reported success") + " left: " + names;
        }
        // Nothing lost: each starting text (or what replaced it) is in some note.
        for (const auto& [path, text] : op.before) {
            bool kept = false;
            for (const auto& [p, t] : notes)
                kept = kept || t == text || op.goal.count(p);
            if (!kept)
                return "text of " + path + " lost";
        }
        if (op.passwordChange && final) {
            for (const auto& [path, text] : notes)
                if (store.ReadEncryptedFile(path, kNewPassword).IsNull())
                    return "after the rerun " + path + " is not under the new password";
        }
        if (op.passwordChange && !final) {
            bool pending = ReadPasswordJournal().has_value();
            for (const auto& [path, text] : notes)
                if (!pending && !succeeded && store.ReadEncryptedFile(path, kPassword).IsNull())
                    return "notes changed with no journal left to finish: " + path;
        }
        return {};
    }
};

TEST_P(StoreFaultMatrixTest, EveryFailingCallTellsTheTruthAndARerunFinishes)
{
    const Operation& op = GetParam();
    uint64_t calls = 0;
    {
        auto store = MakeStore();
        ArmFileFault({});
        bool done = op.run(*store);
        calls = FileCallsCounted();
        DisarmFileFault();
        ASSERT_TRUE(done) << op.name;
        ASSERT_EQ(Judge(*store, true, true), "");
    }
    ASSERT_GT(calls, 0u);
    unsigned trials = 0;
    for (int error : { ENOSPC, EIO, EACCES }) {
        for (bool persistent : { false, true }) {
            for (uint64_t at = 1; at <= calls; ++at) {
                auto store = MakeStore();
                ArmFileFault({ kEveryFileCall, at, persistent, error });
                bool done = op.run(*store);
                DisarmFileFault();
                ++trials;
                SCOPED_TRACE(std::string(op.name) + " call " + std::to_string(at) + " errno "
                    + std::to_string(error) + (persistent ? " from then on" : " once"));
                EXPECT_EQ(Judge(*store, done, false), "");
                // As a person would: once more after a failure.
                bool again = done || op.run(*store);
                EXPECT_TRUE(again);
                EXPECT_EQ(Judge(*store, again, true), "");
                EXPECT_EQ(LeftoversAfterCleaning(*store), std::vector<std::string> {});
                if (HasFailure())
                    return;
            }
        }
    }
    std::printf("%s: %u trials over %llu file calls\n", op.name, trials,
        static_cast<unsigned long long>(calls));
}

INSTANTIATE_TEST_SUITE_P(Operations, StoreFaultMatrixTest, ::testing::ValuesIn(Operations()),
    [](const ::testing::TestParamInfo<Operation>& row) { return std::string(row.param.name); });

} // namespace
