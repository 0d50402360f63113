// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/WorkAhead.h"

namespace {

// What the tasks did, in the order they did it.
struct Journal
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> ran;
    // Guarded by mutex and never set back, so a blocking task that starts after Release passes
    // straight through.
    bool released = false;

    void Add(const std::string& name)
    {
        std::lock_guard lock(mutex);
        ran.push_back(name);
        changed.notify_all();
    }
    // Has no timeout: a count that is never reached hangs the test. Tasks log from inside Run, so
    // the last one counted may still be running.
    void WaitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ran.size() >= count; });
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class NamedTask : public WorkAhead::Task
{
public:
    NamedTask(Journal& journal, std::string name, bool blocks = false)
        : m_journal(journal)
        , m_name(std::move(name))
        , m_blocks(blocks)
    { }

    std::thread::id ranOn;
    bool ranAhead = false;
    int runs = 0;

protected:
    void Run(bool ahead) override
    {
        // The results are written before Add, whose lock publishes them to a thread that has seen
        // the entry through WaitFor.
        ranAhead = ahead;
        ranOn = std::this_thread::get_id();
        ++runs;
        m_journal.Add(m_name);
        // The name is already logged, so WaitFor can see a blocking task start while it is still
        // held.
        if (m_blocks) {
            std::unique_lock lock(m_journal.mutex);
            m_journal.changed.wait(lock, [this] { return m_journal.released; });
        }
    }

private:
    Journal& m_journal;
    std::string m_name;
    bool m_blocks;
};

// Copies the pointers up to the base type; the tasks stay owned by the caller.
std::vector<WorkAhead::Task*> Tasks(std::initializer_list<NamedTask*> tasks)
{
    return std::vector<WorkAhead::Task*>(tasks.begin(), tasks.end());
}

// One helper, held up by a first task, so that the queue's order decides what it does.
class WorkAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ahead.Submit(Tasks({ &blocker })), 1u);
        // Without this wait the helper might not have started the blocker yet, and a test's later
        // submission could run ahead of it.
        journal.WaitFor(1);
    }
    void TearDown() override
    {
        // Comes first because the blocker cannot leave Run until released is set. It also covers a
        // test that stopped at a failed ASSERT before its own Release; a second call changes
        // nothing.
        journal.Release();
        ahead.Drop(blocker);
    }

    // Declared first so that it is destroyed last, after the blocker that refers to it.
    Journal journal;
    // Told of two processors, so the helper runs on a single one too.
    WorkAhead ahead { 1, 8, 2 };
    NamedTask blocker { journal, "blocker", true };
};

TEST_F(WorkAheadTest, LaterSubmissionsRunFirst_InTheirOwnOrder)
{
    NamedTask a(journal, "a"), b(journal, "b"), c(journal, "c"), d(journal, "d");
    ASSERT_EQ(ahead.Submit(Tasks({ &a, &b })), 2u);
    ASSERT_EQ(ahead.Submit(Tasks({ &c, &d })), 2u);
    journal.Release();
    // Five entries are the blocker and the four tasks. Taking a task that is still queued would
    // run it on this thread and break the ranOn check.
    journal.WaitFor(5);
    for (NamedTask* task : { &a, &b, &c, &d }) {
        ahead.Take(*task);
        EXPECT_EQ(task->runs, 1);
        EXPECT_NE(task->ranOn, std::this_thread::get_id());
        EXPECT_TRUE(task->ranAhead);
    }
    EXPECT_EQ(journal.ran, (std::vector<std::string> { "blocker", "c", "d", "a", "b" }));
}

TEST_F(WorkAheadTest, TakeRunsAQueuedTaskHereAndDropNeverRunsIt)
{
    NamedTask wanted(journal, "wanted"), unwanted(journal, "unwanted");
    ASSERT_EQ(ahead.Submit(Tasks({ &unwanted, &wanted })), 2u);
    ahead.Take(wanted); // the helper is still held up
    EXPECT_EQ(wanted.runs, 1);
    EXPECT_EQ(wanted.ranOn, std::this_thread::get_id());
    EXPECT_FALSE(wanted.ranAhead);
    ahead.Drop(unwanted);
    // Taking a finished task again does not run it again, so runs stays 1.
    ahead.Take(wanted);
    journal.Release();
    ahead.Take(blocker);
    EXPECT_EQ(unwanted.runs, 0);
    EXPECT_EQ(wanted.runs, 1);
    EXPECT_EQ(journal.ran, (std::vector<std::string> { "blocker", "wanted" }));
}

// Past the bound (counting the blocker) tasks are not queued; taking them runs them here.
TEST_F(WorkAheadTest, TasksPastTheBoundRunWhenTaken)
{
    std::vector<std::unique_ptr<NamedTask>> tasks;
    std::vector<WorkAhead::Task*> queue;
    for (int i = 0; i < 10; ++i) {
        tasks.push_back(std::make_unique<NamedTask>(journal, std::to_string(i)));
        queue.push_back(tasks.back().get());
    }
    // The bound is 8 and the blocker fills one place, so tasks 0 to 6 are queued and 7 to 9 are
    // not.
    EXPECT_EQ(ahead.Submit(queue), 7u);
    journal.Release();
    // Lets the helper finish its seven before the loop below, which then runs just the last three
    // here.
    journal.WaitFor(8);
    for (auto& task : tasks)
        ahead.Take(*task);
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i]->runs, 1) << i;
        EXPECT_EQ(tasks[i]->ranOn == std::this_thread::get_id(), i >= 7) << i;
        EXPECT_EQ(tasks[i]->ranAhead, i < 7) << i;
    }
}

TEST(WorkAheadWithoutHelpersTest, TakeRunsEachTaskOnceOnTheCallingThread)
{
    Journal journal;
    WorkAhead ahead(1, 0); // no room: nothing is ever queued
    NamedTask task(journal, "only");
    EXPECT_EQ(ahead.Submit(Tasks({ &task })), 0u);
    ahead.Take(task);
    ahead.Take(task);
    ahead.Drop(task);
    EXPECT_EQ(task.runs, 1);
    EXPECT_EQ(task.ranOn, std::this_thread::get_id());
}

// A single processor gets no helpers whatever is asked; two or more get them.
TEST(WorkAheadHelperCountTest, HelpersFollowTheProcessorsGiven)
{
    struct Row
    {
        unsigned asked, processors;
        bool helpers;
    };
    // Asking for 0 helpers still gives some on four processors, while asking for 1 on a single
    // processor gives none.
    for (const Row& row :
        { Row { 1, 1, false }, Row { 0, 1, false }, Row { 1, 2, true }, Row { 0, 4, true } }) {
        Journal journal;
        WorkAhead ahead(row.asked, 8, row.processors);
        EXPECT_EQ(ahead.HasHelpers(), row.helpers) << row.asked << " on " << row.processors;
        NamedTask task(journal, "only");
        EXPECT_EQ(ahead.Submit(Tasks({ &task })), row.helpers ? 1u : 0u);
        // The task is destroyed before ahead, so it has to be finished by then, whether a helper
        // or this thread ran it.
        ahead.Take(task);
        EXPECT_EQ(task.runs, 1);
    }
}

} // namespace
