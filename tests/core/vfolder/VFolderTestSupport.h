// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the virtual folder tests share: a temporary root folder with notes whose times
// can be set, running a pipeline, and a listener that keeps what it is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "messages/MessageManager.h"
#include "platform/Time.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFStore.h"

// FILETIME units between 1601-01-01 and 1970-01-01.
inline constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

inline uint64_t UnixSecondsToFileTime(int64_t seconds)
{
    return kUnixEpochAsFileTime + uint64_t(seconds) * 10000000ull;
}

// Keeps every definition it is handed, in order.
class CollectingListener : public VFListener
{
public:
    struct Entry
    {
        std::u16string name;
        bool saved = false;
        std::unique_ptr<VFDirectoryGenerator> head;
        VFStore* store = nullptr;
    };

    bool AddFolder(std::u16string_view name, bool saved, std::unique_ptr<VFDirectoryGenerator> head,
        VFStore* store) override
    {
        entries.push_back(Entry { std::u16string(name), saved, std::move(head), store });
        return answer;
    }

    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> names;
        for (const Entry& e : entries)
            names.push_back(e.name);
        return names;
    }

    // Moves the entries into definition records (for VFManager::Save).
    std::vector<VFolderDef> TakeDefinitions()
    {
        std::vector<VFolderDef> defs;
        for (Entry& e : entries)
            defs.push_back(VFolderDef { e.name, e.saved, std::move(e.head), e.store });
        entries.clear();
        return defs;
    }

    bool answer = true;
    std::vector<Entry> entries;
};

class VFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
        MessageManager::Instance().ResetForTests();
        Property::Instance().rootFolder = env.DeviceRoot();
    }
    void TearDown() override
    {
        Repository::Instance().ResetForTests();
        Property::Instance().ResetForTests();
    }

    // A note below the root ("/" separates folders) with its last write time in Unix
    // seconds (0: leave the time as it is).
    void WriteNote(const std::string& relative, std::string_view text, int64_t mtime = 0)
    {
        env.WriteHostFile(relative, text);
        if (mtime != 0)
            SetMTime(relative, mtime);
    }
    void SetMTime(const std::string& relative, int64_t mtime)
    {
        struct timespec times[2] = { { mtime, 0 }, { mtime, 0 } };
        std::string path = env.HostRoot() + "/" + relative;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // Runs the pipeline and returns the display names in result order; nullopt-like
    // failure is reported through `ok`.
    std::vector<std::u16string> Run(VFDirectoryGenerator& head, VFStore& store, bool* ok = nullptr)
    {
        bool result = RunPipeline(head);
        if (ok)
            *ok = result;
        else
            EXPECT_TRUE(result);
        std::vector<std::u16string> names;
        for (const auto& note : store.Results())
            names.push_back(note->displayName);
        return names;
    }

    TestEnvironment env;
};

// generator -> stages... -> store.
struct BuiltPipeline
{
    std::unique_ptr<VFDirectoryGenerator> head;
    VFStore* store = nullptr;
};
inline BuiltPipeline BuildPipeline(
    std::u16string_view folder, bool checkEncrypt, std::vector<std::unique_ptr<VFStream>> stages)
{
    BuiltPipeline p;
    p.head = std::make_unique<VFDirectoryGenerator>(folder, checkEncrypt);
    VFStream* last = p.head.get();
    for (auto& stage : stages) {
        VFStream* next = stage.get();
        last->SetSuccessor(std::move(stage));
        last = next;
    }
    auto store = std::make_unique<VFStore>();
    p.store = store.get();
    last->SetSuccessor(std::move(store));
    return p;
}

template <typename... Kinds>
std::vector<std::unique_ptr<VFStream>> Stages(std::unique_ptr<Kinds>... stages)
{
    std::vector<std::unique_ptr<VFStream>> list;
    (list.push_back(std::move(stages)), ...);
    return list;
}
