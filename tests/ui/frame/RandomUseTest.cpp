// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random use of the real window. The fixed seeds run with the suite; the soak
// script runs new ones: VELLU_RANDOM_SEED=N [VELLU_RANDOM_STEPS=M] replays one.
#include <cstdlib>

#include "apps/vellu/UiExtensions.h"
#include "FrameFixture.h"
#include "RandomUseDriver.h"
#include "settings/Property.h"
#include "store/Repository.h"

namespace {

constexpr int kSuiteSteps = 60;

class RandomUseTest : public FrameFixture
{
protected:
    void Play(uint64_t seed, int steps)
    {
        RandomUseDriver::Hooks hooks;
        hooks.restart = [this] { StartWithExtensions(true); };
        hooks.frame = [this]() -> MainFrame& { return Frame(); };
        hooks.item = [this](const QString& path) { return Item(path); };
        hooks.click = [this](QTreeWidgetItem* item) { ClickItem(item); };
        hooks.doubleClick = [this](QTreeWidgetItem* item) { DoubleClickItem(item); };
        hooks.key = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) { Key(key, modifiers); };
        hooks.type = [this](const QString& text) { Type(text); };
        RandomUseDriver driver(seed, env, std::move(hooks));
        driver.MakeStartingTree();
        StartWithExtensions(false);
        driver.Run(steps);
        RecordProperty("actions", driver.StepsDone());
        std::printf(
            "seed %llu: %d actions\n", static_cast<unsigned long long>(seed), driver.StepsDone());
    }

    // The window with the options sheet, bookmarks and search plugged in, as the
    // program starts it.
    void StartWithExtensions(bool restart)
    {
        if (restart)
            RestartFrame();
        else
            StartFrame([](Property& p) { p.passTimeOut = 5; });
        FrameExtensions extensions;
        InstallUiExtensions(extensions, Property::Instance(), Repository::Instance());
        Frame().SetExtensions(std::move(extensions));
        Pump();
    }
};

struct SeedRow
{
    uint64_t seed;
    int steps;
};

class RandomUseSeedTest : public RandomUseTest, public ::testing::WithParamInterface<SeedRow>
{
};

TEST_P(RandomUseSeedTest, SurvivesAndKeepsEveryText)
{
    Play(GetParam().seed, GetParam().steps);
}

// The seeds the suite always ran, then each seed that once found a fault (with the steps
// it needed).
const SeedRow kSeeds[] = {
    { 1, kSuiteSteps }, { 2, kSuiteSteps },
    { 3, kSuiteSteps }, // a deleted folder left a neighbouring note selected beside another
    { 4, kSuiteSteps }, { 5, kSuiteSteps }, { 6, kSuiteSteps },
    { 7, kSuiteSteps }, // the save question's save moved the row the click had chosen
    { 8, kSuiteSteps },
    { 68184400828384, 300 }, // cut note saved under a new headline: its item was freed
    { 160797760771620, 300 }, // encrypting the open, edited note freed its own item
    { 4704976307689, 300 }, // two panes again with the open note in a closed folder
    { 144754324109137, 300 }, // siblings sharing a headline: the save updated the wrong item
    { 107975076090735, 300 }, // a decrypted note stayed selected beside another note's text
    { 124578691952809, 100 }, // two panes again with the root closed kept a link selected
    { 259660791397114, 220 }, // a note saved through a link left the link on its old name
    { 112863454764254, 100 }, // a new note's item went under a folder named like its own
    { 50477062098479, 190 }, // a new note beside a link whose folder was gone
    { 151967779937463, 130 }, // a label edit ended by a selection change freed the new item
    { 238071587250166, 170 }, // a bookmark opened its note after Cancel at the save question
    { 224858675690272, 220 }, // the driver looked for a non-UTF-8 folder under its label
    { 91760843608058, 300 }, // a decrypt that found its finished successor listed it twice
    { 88148136612536, 140 }, // a label edit the view's own step ended freed the new item
};

INSTANTIATE_TEST_SUITE_P(Seeds, RandomUseSeedTest, ::testing::ValuesIn(kSeeds),
    [](const auto& seedInfo) { return "seed" + std::to_string(seedInfo.param.seed); });

TEST_F(RandomUseTest, SeedFromTheEnvironment)
{
    const char* seed = std::getenv("VELLU_RANDOM_SEED");
    if (!seed || !*seed)
        GTEST_SKIP() << "VELLU_RANDOM_SEED is not set (scripts/soak.sh sets it)";
    const char* steps = std::getenv("VELLU_RANDOM_STEPS");
    Play(std::strtoull(seed, nullptr, 10), steps && *steps ? std::atoi(steps) : 400);
}

} // namespace
