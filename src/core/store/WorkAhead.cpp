// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/WorkAhead.h"

#include <algorithm>
#include <cassert>
#include <system_error>

#include "platform/Process.h"

namespace {

// Listing folders is mostly the kernel's work: a few helpers keep a walk fed, more
// would only take cores from the readers of the notes.
constexpr unsigned kDefaultHelpers = 3;

// One processor is left for the walk: with nothing asked, 8 processors give 3 helpers, 2 give 1,
// and 1 gives none.
unsigned HelperCount(unsigned asked, unsigned processors)
{
    if (processors == 0)
        processors = UsableProcessorCount();
    if (processors <= 1)
        return 0;
    return std::min(asked ? asked : kDefaultHelpers, processors - 1);
}

} // namespace

WorkAhead::WorkAhead(unsigned threads, size_t most, unsigned processors)
    : m_threads(HelperCount(threads, processors))
    , m_most(most)
{ }

WorkAhead::~WorkAhead()
{
    {
        // Set under the mutex, so a helper cannot test m_stop, miss the notification and then
        // sleep for good.
        std::lock_guard lock(m_mutex);
        assert(m_outstanding == 0);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

size_t WorkAhead::Submit(std::span<Task* const> tasks)
{
    std::unique_lock lock(m_mutex);
    // Room left under the bound: with 64 allowed and 60 outstanding, 10 tasks give 4. The inner
    // min keeps the unsigned subtraction from wrapping.
    size_t count = std::min(tasks.size(), m_most - std::min(m_most, m_outstanding));
    if (count == 0 || m_threads == 0)
        return 0;
    if (m_helpers.empty()) {
        try {
            while (m_helpers.size() < m_threads)
                m_helpers.emplace_back([this] { Helper(); });
        } catch (const std::system_error&) {
            m_threads = unsigned(m_helpers.size()); // fewer helpers is not a failure
            if (m_helpers.empty())
                return 0;
        }
    }
    // Queued first: if that runs out of memory, nothing has changed.
    m_queue.insert(m_queue.begin(), tasks.begin(), tasks.begin() + ptrdiff_t(count));
    // Still under the lock that covered the insert, so no helper can pop a task before it is
    // marked Queued.
    for (size_t i = 0; i < count; ++i)
        tasks[i]->m_state = Task::State::Queued;
    m_outstanding += count;
    lock.unlock();
    if (count == 1)
        m_work.notify_one();
    else
        m_work.notify_all();
    return count;
}

void WorkAhead::Take(Task& task)
{
    std::unique_lock lock(m_mutex);
    Finish(task, lock, true);
}

void WorkAhead::Drop(Task& task)
{
    std::unique_lock lock(m_mutex);
    Finish(task, lock, false);
}

// Shared by Take and Drop, entered with the mutex held. A Fresh task that is run returns with it
// released; the caller's unique_lock copes with either.
void WorkAhead::Finish(Task& task, std::unique_lock<std::mutex>& lock, bool run)
{
    switch (task.m_state) {
    case Task::State::Taken:
        return;
    // Never queued, so never counted: it returns before the decrement of m_outstanding. When
    // dropped it stays Fresh.
    case Task::State::Fresh:
        if (run) {
            task.m_state = Task::State::Taken;
            lock.unlock();
            task.Run(false);
        }
        return;
    case Task::State::Queued:
        // Wanted now and nobody has started it: cheaper to do here than to wait.
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &task));
        if (run) {
            // Off the queue and marked before unlocking, so no helper can start it as well; the
            // mutex is free while Run works.
            task.m_state = Task::State::Running;
            lock.unlock();
            task.Run(false);
            lock.lock();
        }
        break;
    case Task::State::Running:
        // A drop waits too, because the helper is still using the task and the caller may destroy
        // it next.
        m_done.wait(lock, [&task] { return task.m_state == Task::State::Done; });
        break;
    case Task::State::Done:
        break;
    }
    task.m_state = Task::State::Taken;
    --m_outstanding;
}

void WorkAhead::Helper()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Tested before the queue, so stopping does not start what is still queued.
        if (m_stop)
            return;
        Task* task = m_queue.front();
        m_queue.pop_front();
        task->m_state = Task::State::Running;
        lock.unlock();
        // Runs without the mutex, so the walk can submit and take meanwhile. An exception leaving
        // Run here would end the process.
        task->Run(true);
        lock.lock();
        // The helper's last touch of the task: once the taker sees Done, it may be destroyed.
        task->m_state = Task::State::Done;
        m_done.notify_all();
    }
}
