// SPDX-License-Identifier: GPL-3.0-or-later
// A folder encryption, decryption or password change killed at any rename, then run
// again, ends exactly as one run without a stop: the same notes under the same names,
// each text once, nothing of ours left behind. The work runs in a forked child that
// ends at its k-th rename, for every k.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "crypt/Fingerprint.h"
#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "passwords/PasswordChange.h"
#include "passwords/PasswordJournal.h"
#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "settings/Property.h"
#include "settings/StoreOptions.h"
#include "store/NoteFileNaming.h"
#include "store/StagingFiles.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "support/ProcessCheckValues.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // every file below the root -> text

constexpr std::string_view kPassword = "pw";
constexpr std::string_view kNewPassword = "pw2";
constexpr int kKilled = 77;

enum class Job { Encrypt, Decrypt, ChangePassword };

struct Row
{
    const char* name;
    Job job;
    bool randomNames = false; // encrypted notes have random names (".chs")
};

class FolderRerunCrashTest : public ::testing::TestWithParam<Row>
{
protected:
    static constexpr const char* kTexts[] = { "Alpha\r\none\r\n", "Beta\r\ntwo\r\n",
        "Alpha\r\nsame headline, other text\r\n", "Gamma\r\nthree\r\n" };
    static constexpr const char* kPaths[] = { "P/Alpha", "P/Beta", "P/Other", "P/s/Gamma" };

    std::unique_ptr<NoteStoreEnvironment> MakeStore() const
    {
        auto store = std::make_unique<NoteStoreEnvironment>();
        bool encrypted = GetParam().job != Job::Encrypt;
        const bool random = GetParam().randomNames;
        for (size_t i = 0; i < std::size(kTexts); ++i) {
            std::string path = std::string(kPaths[i]) + (encrypted ? ".chi" : ".txt");
            if (encrypted && random)
                path
                    = path.substr(0, path.rfind('/') + 1) + std::string(16, char('1' + i)) + ".chs";
            if (encrypted)
                store->WriteEncryptedFile(path, kTexts[i], kPassword);
            else
                store->env.WriteHostFile(path, kTexts[i]);
        }
        // Registered as a program leaves it: in the registry, read again at the next start.
        FingerprintBytes fingerprint;
        EXPECT_TRUE(MakeFingerprint(kPassword, fingerprint));
        EXPECT_TRUE(SaveFingerprint(fingerprint));
        RepositoryOptions options;
        options.fingerprint = fingerprint;
        options.useSafeFileName = random ? 1 : 0;
        store->Reopen(options);
        (void)store->passwords.HoldPassword(kPassword);
        return store;
    }

    static bool Run(NoteStoreEnvironment& store, Job job)
    {
        if (job == Job::ChangePassword) {
            if (CheckFingerprint(Property::Instance().fingerprint, kNewPassword))
                return true;
            PasswordChange change(ProcessCheckValues());
            std::optional<PasswordJournal> journal = ReadPasswordJournal();
            bool ready = journal ? change.Resume(*journal, kPassword, kNewPassword)
                                 : change.Prepare(store.env.DeviceRoot(),
                                     &Property::Instance().fingerprint, kPassword, kNewPassword);
            bool done = ready && change.Run(nullptr) == PasswordChange::Status::Done;
            change.Commit();
            return done;
        }
        URIOption option(URIOption::kEncryption);
        option.isEncrypted = job == Job::Encrypt;
        return store.Store().SetOption(NoteStoreEnvironment::NoteUri(u"P/"), option);
    }

    // Every file below the root (hidden ones too), encrypted ones opened. A random name is
    // drawn anew by every run, so such a note is known by its folder and its text.
    static Files State(const NoteStoreEnvironment& store)
    {
        Files files;
        fs::path root = store.env.HostRoot();
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::string relative = fs::relative(entry.path(), root).string();
            std::string name = entry.path().filename().string();
            if (GetNoteFileKind(std::u16string(name.begin(), name.end())) == NOTE_FILE_ENCRYPTED) {
                // Either format: a rerun writes in the one the settings name now.
                KeyCache keys;
                std::u16string path = FromHostPath(entry.path().string());
                SecureAString text = LoadNoteCipherFile(path, kNewPassword, keys);
                if (text.IsNull())
                    text = LoadNoteCipherFile(path, kPassword, keys);
                std::string shown = text.IsNull() ? "<unreadable>" : std::string(text.View());
                if (name.ends_with(".chs")) {
                    // A twin of the same text counts as a file of its own.
                    std::string known
                        = relative.substr(0, relative.size() - name.size()) + "*.chs " + shown;
                    relative = known;
                    for (int n = 2; files.count(relative); ++n)
                        relative = known + " #" + std::to_string(n);
                }
                files[relative] = shown;
            } else {
                files[relative] = store.env.ReadHostFile(relative);
            }
        }
        return files;
    }
};

TEST_P(FolderRerunCrashTest, KilledAtEveryRenameThenRunAgain_EndsAsOneRun)
{
    const Job job = GetParam().job;
    Files reference;
    uint64_t renames = 0;
    {
        auto store = MakeStore();
        ArmFileFault({ FileCallBit(FileCall::Rename) });
        ASSERT_TRUE(Run(*store, job));
        renames = FileCallsCounted();
        DisarmFileFault();
        reference = State(*store);
    }
    ASSERT_GT(renames, 0u);
    for (uint64_t k = 1; k <= renames; ++k) {
        auto store = MakeStore();
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ArmFileFault({ FileCallBit(FileCall::Rename), k, false, 0, kKilled });
            _exit(Run(*store, job) ? 0 : 1);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), kKilled) << "rename " << k << " was never reached";
        // The next start of a program: the settings are read again.
        if (job == Job::ChangePassword) {
            (void)Property::Instance().Load();
            store->Reopen(StoreOptionsFrom(Property::Instance()));
        }
        EXPECT_TRUE(Run(*store, job)) << "rerun after a kill at rename " << k;
        // The rerun's listing cleans what the kill left.
        (void)CleanStagingLeftovers(store->env.DeviceRoot() + u"\\P");
        (void)CleanStagingLeftovers(store->env.DeviceRoot() + u"\\P\\s");
        EXPECT_EQ(State(*store), reference) << "killed at rename " << k;
        if (HasFailure())
            return;
    }
    std::printf("%s: killed at each of %llu renames, then run again\n", GetParam().name,
        static_cast<unsigned long long>(renames));
}

INSTANTIATE_TEST_SUITE_P(Jobs, FolderRerunCrashTest,
    ::testing::Values(Row { "EncryptFolder", Job::Encrypt }, Row { "DecryptFolder", Job::Decrypt },
        Row { "PasswordChange", Job::ChangePassword },
        Row { "EncryptFolderRandomNames", Job::Encrypt, true },
        Row { "DecryptFolderRandomNames", Job::Decrypt, true }),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

} // namespace
