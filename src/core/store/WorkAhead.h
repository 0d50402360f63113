// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few helper threads that do a walk's next pieces of work (the listings of the
// folders it is about to enter) while the walk goes on with the current one. The walk
// stays a single thread that takes each piece in its own order: a piece not started
// when it is wanted is done on the walk's thread, one being done is waited for, so the
// walk never depends on the helpers and sees exactly what doing the pieces itself in
// order would give (the pieces must only read, and be safe to do on another thread).
//
//   WorkAhead ahead;
//   ahead.Submit(tasks);    // those wanted soonest first; they go before what is queued
//   ...
//   ahead.Take(task);       // the task's Run has finished when this returns
//   ahead.Drop(task);       // for one that will not be taken (before destroying it)
//
// A depth-first walk that submits a folder's subfolders when it enters the folder
// keeps the queue in walk order: everything queued before belongs after that folder.
// The tasks stay the caller's; each submitted one is taken or dropped before it is
// destroyed. At most a bounded number are outstanding (submitted, neither taken nor
// dropped), as each may hold a folder open.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class WorkAhead
{
public:
    class Task
    {
    public:
        Task() = default;
        virtual ~Task() = default;
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;

    protected:
        // Once, on a helper (`ahead`) or on the thread that takes the task.
        virtual void Run(bool ahead) = 0;

    private:
        friend class WorkAhead;
        enum class State { Fresh, Queued, Running, Done, Taken };
        State m_state = State::Fresh;
    };

    // `threads` helpers at most (0: a few, fewer on a small machine, none on a single
    // processor), started with the first submitted task. `processors` is the machine's
    // count (0: the ones this process may run on).
    explicit WorkAhead(unsigned threads = 0, size_t most = 64, unsigned processors = 0);
    // Joins the helpers; every submitted task must have been taken or dropped.
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Whether tasks can be queued at all: without helpers a walk need not make them.
    [[nodiscard]] bool HasHelpers() const { return m_threads > 0; }
    // Queues the leading tasks, in their order, ahead of everything queued; as many as
    // the bound leaves room for (none without helpers). Returns how many were queued:
    // the rest are done when taken.
    size_t Submit(std::span<Task* const> tasks);
    // Once per task: when this returns its Run has finished, here unless a helper had
    // taken it up (then it is waited for).
    void Take(Task& task);
    // Gives up a task that will not be taken: off the queue when no helper has started
    // it, else waited for. Harmless for a task never submitted or already taken.
    void Drop(Task& task);

private:
    void Helper();
    void Finish(Task& task, std::unique_lock<std::mutex>& lock, bool run);

    unsigned m_threads;
    size_t m_most;
    size_t m_outstanding = 0;
    bool m_stop = false;
    std::deque<Task*> m_queue;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_work; // helpers wait for tasks
    std::condition_variable m_done; // the taker waits for a running task
};
