// Seeded random use of the real window. The fixed seeds run with the suite; the soak
// script runs new ones: VELLU_RANDOM_SEED=N [VELLU_RANDOM_STEPS=M] replays one.
#include <cstdlib>

#include "FrameFixture.h"
#include "RandomUseDriver.h"
#include "ui/frame/UiExtensions.h"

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
        InstallUiExtensions(extensions);
        Frame().SetExtensions(std::move(extensions));
        Pump();
    }
};

class RandomUseSeedTest : public RandomUseTest, public ::testing::WithParamInterface<uint64_t>
{
};

TEST_P(RandomUseSeedTest, SurvivesAndKeepsEveryText)
{
    Play(GetParam(), kSuiteSteps);
}

// Seeds that once found a fault stay here, with the seeds the suite always ran.
const uint64_t kSeeds[] = { 1, 2, 3, 4, 5, 6, 7, 8 };

INSTANTIATE_TEST_SUITE_P(Seeds, RandomUseSeedTest, ::testing::ValuesIn(kSeeds),
    [](const auto& seedInfo) { return "seed" + std::to_string(seedInfo.param); });

TEST_F(RandomUseTest, SeedFromTheEnvironment)
{
    const char* seed = std::getenv("VELLU_RANDOM_SEED");
    if (!seed || !*seed)
        GTEST_SKIP() << "VELLU_RANDOM_SEED is not set (scripts/soak.sh sets it)";
    const char* steps = std::getenv("VELLU_RANDOM_STEPS");
    Play(std::strtoull(seed, nullptr, 10), steps && *steps ? std::atoi(steps) : 400);
}

} // namespace
