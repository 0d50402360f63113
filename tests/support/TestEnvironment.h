// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything a test needs to run against the real platform layer without touching
// the user's own files: a temporary folder with root/, config/, data/ and documents/,
// the XDG variables pointing into it, the system code page back at UTF-8, no test
// clock, and ports that fail the test on any question nobody scripted.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "messages/Notice.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/SecureString.h"
#include "support/PrintRow.h"
#include "support/TestStrings.h"

// RAII: creates the folder and sets the environment; restores every variable it
// changed, the previous port handlers and the code page, and deletes the folder.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    std::string HostDir() const; // host path of the temporary folder
    std::string HostRoot() const; // HostDir() + "/root"
    std::u16string DeviceRoot() const; // device path of root/, no trailing backslash
    // Paths below root/ use "/" as separator; parents are created as needed.
    void WriteHostFile(const std::string& relToRoot, std::string_view bytes);
    std::string ReadHostFile(const std::string& relToRoot) const; // fails the test if missing
    bool HostExists(const std::string& relToRoot) const;
    std::vector<std::string> ListHost(const std::string& relToRoot = "") const; // sorted names
    void MakeHostDir(const std::string& relToRoot); // with parents
    void SetCodePage(const char* name); // setenv VELLU_CODEPAGE + ResetCodePageForTests
    // Sets (nullptr: unsets) any environment variable until the environment ends.
    void SetVariable(const char* name, const char* value);

private:
    struct SavedVariable
    {
        std::string name;
        std::optional<std::string> value;
    };
    std::string m_dir;
    std::vector<SavedVariable> m_saved;
    MessageBoxHandler m_previousMessageBox;
    PasswordPromptHandler m_previousPrompt;
};

// Scripted message boxes: answers in order; each call is recorded. Thread-safe.
// A notice the core posted prints as its fields.
VELLU_PRINTABLE_ROW(Notice)

struct MessageBoxCall
{
    std::u16string text, caption;
    uint32_t style = 0;
};
class ScriptedMessageBoxes
{
public:
    ScriptedMessageBoxes(); // installs its handler
    ~ScriptedMessageBoxes(); // restores the previous one
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void Answer(int result); // queue the next answer
    // An unqueued call: ADD_FAILURE with the text, returns IDCANCEL.
    const std::vector<MessageBoxCall>& Calls() const;
    size_t PendingAnswers() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<MessageBoxCall> m_calls;
    MessageBoxHandler m_previous;
};

// Scripted password prompt: answers or cancels in order; each request is recorded.
// Thread-safe (the tree search asks from its worker thread). The port's mismatch
// question takes its own queue of answers.
class ScriptedPasswordPrompt
{
public:
    ScriptedPasswordPrompt();
    ~ScriptedPasswordPrompt();
    ScriptedPasswordPrompt(const ScriptedPasswordPrompt&) = delete;
    ScriptedPasswordPrompt& operator=(const ScriptedPasswordPrompt&) = delete;

    void Answer(std::u16string_view password); // queue
    void Cancel(); // queue a cancel
    // Queues the answer to the next mismatch question; an unqueued one is ADD_FAILURE
    // and refused.
    void AnswerMismatch(bool goOn);
    int MismatchCount() const;
    // An unqueued call: ADD_FAILURE, answers "cancelled".
    int CallCount() const;
    const std::vector<PasswordRequest>& Requests() const;
    // The thread each call came from, in order.
    std::vector<std::thread::id> Threads() const;
    size_t PendingAnswers() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<SecureWString>> m_answers; // nullopt = cancel
    std::vector<PasswordRequest> m_requests;
    std::vector<std::thread::id> m_threads;
    std::deque<bool> m_mismatchAnswers;
    int m_mismatchCount = 0;
    PasswordPromptHandler m_previous;
    PasswordMismatchHandler m_previousMismatch;
};
