// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the live filter: every note below the root folder (or only the given
// candidates, when the query narrows the previous one) is tested on worker threads,
// and the matches reach the sink in the tree walk's order, in batches, while the run
// goes on. A run never blocks its caller: Start returns at once, Cancel only asks.
//
// The walk is the tree search's: each folder's subfolders first (each entirely), then
// its notes, each group by name ignoring case; linked folders are not entered. Notes
// are read one per worker at a time and dropped (wiped) after the test; no text is
// kept. Encrypted notes are tested by name, and by text only with the password given
// in the request: the run never asks for one.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/SecureString.h"

class LiveFilterQuery;
class KeyCache;
class PasswordManager;

struct LiveFilterHit
{
    std::u16string path; // relative to the root folder, backslashes
    std::u16string headline; // as the tree shows it
};

enum class LiveFilterOutcome { Complete, Cancelled, Failed };

// Receives a run's results. Called on the run's threads (or inside Start, for a run
// that is over at once), one call at a time.
class LiveFilterSink
{
public:
    virtual ~LiveFilterSink() = default;
    // The next matches in walk order (possibly none: progress only) and the number of
    // notes tested so far. Never called once the run is cancelled.
    virtual void OnBatch(std::vector<LiveFilterHit> hits, size_t searched) = 0;
    // Once, last. `unreadable` notes could not be read and count as not matched;
    // Failed: the folders could not be listed (`error` is the last error then).
    virtual void OnFinished(
        LiveFilterOutcome outcome, size_t searched, size_t unreadable, ErrorCode error)
        = 0;
};

struct LiveFilterRequest
{
    std::shared_ptr<const LiveFilterQuery> query; // parsed, not empty
    std::u16string root; // the root folder, no trailing backslash
    // Only these notes (paths relative to the root, in walk order) are tested.
    bool useCandidates = false;
    std::vector<std::u16string> candidates;
    // The held password (code-page bytes) or null: encrypted text is then not searched.
    SecureAString password;
    // The password manager's keys (SharedKeys), so that the run derives none the session
    // has; null: the run keeps its own.
    std::shared_ptr<KeyCache> keys;
    size_t threads = 0; // test threads; 0 picks by the processor count
};

class LiveFilterRun
{
public:
    // Starts the run. Null when no thread could be started (ERROR_NOT_ENOUGH_MEMORY);
    // the sink is not called then.
    [[nodiscard]] static std::unique_ptr<LiveFilterRun> Start(
        LiveFilterRequest request, std::shared_ptr<LiveFilterSink> sink);

    // Cancels (unless finished) and waits for the threads.
    ~LiveFilterRun();
    LiveFilterRun(const LiveFilterRun&) = delete;
    LiveFilterRun& operator=(const LiveFilterRun&) = delete;

    // Asks the threads to stop before their next note; no batch is delivered after it.
    void Cancel();
    // True once OnFinished has returned.
    [[nodiscard]] bool IsFinished() const;
    // Waits until the threads have ended.
    void Wait();

    class State;

private:
    LiveFilterRun() = default;
    std::shared_ptr<State> m_state;
};

// A copy of the password the manager holds, for a request: null when none is held (the
// person is never asked) or when it does not match the registered fingerprint.
[[nodiscard]] SecureAString HeldPasswordForSearch(PasswordManager* passwordManager);

// Runs to the end on the calling thread's behalf (the work is still spread over the
// worker threads), delivering to `sink`. For the terminal, which has nothing else to do.
[[nodiscard]] LiveFilterOutcome RunLiveFilter(LiveFilterRequest request, LiveFilterSink& sink);
