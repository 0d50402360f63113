// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/DevicePath.h"
#include "platform/Time.h"

namespace fs = std::filesystem;

namespace {

// Isolates a test from the user's files and dialogs, and undoes that afterwards. TestEnvironment
// creates the folder, redirects environment variables through SetVariable, which remembers the old
// values, and installs handlers that turn a question into a test failure. ScriptedMessageBoxes and
// ScriptedPasswordPrompt put their own handlers on top and answer from queues that the test fills
// beforehand. Handlers are saved and put back like a stack, so these objects must be destroyed in
// the reverse order of their creation.
std::string TempBase()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return tmp && *tmp ? tmp : "/tmp";
}

// Gives the owner full access again so that a test that made something read-only or
// unlistable cannot keep the folder from being deleted.
void MakeDeletable(const fs::path& dir)
{
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator enters a folder when it is incremented, after the body has restored that
    // folder's permissions, so a folder made unlistable can still be walked.
    for (auto it
         = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Setting permissions follows links, so a link could otherwise change a file outside the
        // temporary folder.
        if (it->is_symlink(ignored))
            continue;
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

} // namespace

TestEnvironment::TestEnvironment()
{
    std::string templ = TempBase() + "/vellu-test-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer.
    if (!mkdtemp(templ.data())) {
        ADD_FAILURE() << "cannot create a temporary folder below " << TempBase();
        return;
    }
    // Set only once the folder exists: the destructor takes an empty m_dir to mean that there is
    // nothing to delete.
    m_dir = templ;
    for (const char* sub : { "root", "config", "data", "documents" })
        fs::create_directories(m_dir + "/" + sub);

    SetVariable("XDG_CONFIG_HOME", (m_dir + "/config").c_str());
    SetVariable("XDG_DATA_HOME", (m_dir + "/data").c_str());
    SetVariable("XDG_DOCUMENTS_DIR", (m_dir + "/documents").c_str());
    // Unset first, then reset, so that a value from the user's shell does not decide the code
    // page.
    SetVariable("VELLU_CODEPAGE", nullptr);
    ResetCodePageForTests();
    SetTestClock(std::nullopt);

    m_previousMessageBox = SetMessageBoxHandler(
        [](OwnerWindow, std::u16string_view text, std::u16string_view caption, uint32_t style) {
            ADD_FAILURE() << "unexpected message box \"" << Utf8(caption) << "\": \"" << Utf8(text)
                          << "\" (style 0x" << std::hex << style << ")";
            return IDCANCEL;
        });
    m_previousPrompt = SetPasswordPromptHandler([](const PasswordRequest& request, SecureWString&) {
        ADD_FAILURE() << "unexpected password prompt (confirm=" << request.confirm << ")";
        return false;
    });
}

TestEnvironment::~TestEnvironment()
{
    SetMessageBoxHandler(std::move(m_previousMessageBox));
    SetPasswordPromptHandler(std::move(m_previousPrompt));
    SetTestClock(std::nullopt);
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        // A variable that did not exist before is removed again, not left behind as an empty
        // string.
        if (it->value)
            setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            unsetenv(it->name.c_str());
    }
    ResetCodePageForTests();
    if (!m_dir.empty()) {
        MakeDeletable(m_dir);
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

void TestEnvironment::SetVariable(const char* name, const char* value)
{
    // Only the first change of a name saves its value. The constructor already saved
    // VELLU_CODEPAGE, so later SetCodePage calls add no entry and the destructor brings back the
    // value from before the test.
    bool known = std::any_of(
        m_saved.begin(), m_saved.end(), [&](const SavedVariable& v) { return v.name == name; });
    if (!known) {
        const char* old = std::getenv(name);
        m_saved.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

std::string TestEnvironment::HostDir() const
{
    return m_dir;
}

std::string TestEnvironment::HostRoot() const
{
    return m_dir + "/root";
}

std::u16string TestEnvironment::DeviceRoot() const
{
    return FromHostPath(HostRoot());
}

void TestEnvironment::WriteHostFile(const std::string& relToRoot, std::string_view bytes)
{
    fs::path path = fs::path(HostRoot()) / relToRoot;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::string TestEnvironment::ReadHostFile(const std::string& relToRoot) const
{
    fs::path path = fs::path(HostRoot()) / relToRoot;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream content;
    // Inserting the buffer of an empty file sets failbit on content, but str() still gives the
    // correct empty string.
    content << in.rdbuf();
    return content.str();
}

bool TestEnvironment::HostExists(const std::string& relToRoot) const
{
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(fs::path(HostRoot()) / relToRoot, ec));
}

std::vector<std::string> TestEnvironment::ListHost(const std::string& relToRoot) const
{
    std::vector<std::string> names;
    std::error_code ec;
    // On an error the iterator starts out equal to the end, so a missing folder gives an empty
    // list and no test failure.
    for (const auto& entry : fs::directory_iterator(fs::path(HostRoot()) / relToRoot, ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void TestEnvironment::MakeHostDir(const std::string& relToRoot)
{
    std::error_code ec;
    fs::create_directories(fs::path(HostRoot()) / relToRoot, ec);
    // A folder that already exists is not an error.
    if (ec)
        ADD_FAILURE() << "cannot create " << relToRoot << ": " << ec.message();
}

void TestEnvironment::SetCodePage(const char* name)
{
    SetVariable("VELLU_CODEPAGE", name);
    ResetCodePageForTests();
}

// --- ScriptedMessageBoxes

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    m_previous = SetMessageBoxHandler(
        [this](OwnerWindow, std::u16string_view text, std::u16string_view caption, uint32_t style) {
            std::lock_guard lock(m_mutex);
            // Recorded before the queue is looked at, so Calls also holds the unscripted boxes.
            m_calls.push_back({ std::u16string(text), std::u16string(caption), style });
            if (m_answers.empty()) {
                ADD_FAILURE() << "unscripted message box \"" << Utf8(caption) << "\": \""
                              << Utf8(text) << "\"";
                return IDCANCEL;
            }
            int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    SetMessageBoxHandler(std::move(m_previous));
}

void ScriptedMessageBoxes::Answer(int result)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(result);
}

// The lock ends with the return. Read the reference when no other thread can still raise a box,
// since a new call may reallocate the vector.
const std::vector<MessageBoxCall>& ScriptedMessageBoxes::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

size_t ScriptedMessageBoxes::PendingAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

// --- ScriptedPasswordPrompt

ScriptedPasswordPrompt::ScriptedPasswordPrompt()
{
    m_previous
        = SetPasswordPromptHandler([this](const PasswordRequest& request, SecureWString& out) {
              std::lock_guard lock(m_mutex);
              m_requests.push_back(request);
              m_threads.push_back(std::this_thread::get_id());
              if (m_answers.empty()) {
                  ADD_FAILURE() << "unscripted password prompt (confirm=" << request.confirm << ")";
                  return false;
              }
              std::optional<SecureWString> answer = std::move(m_answers.front());
              m_answers.pop_front();
              // A queued cancel leaves out untouched and does not fail the test, unlike the empty
              // queue above.
              if (!answer)
                  return false;
              out = std::move(*answer);
              return true;
          });
    m_previousMismatch = SetPasswordMismatchHandler([this](OwnerWindow) {
        std::lock_guard lock(m_mutex);
        // Counted before the queue is checked, so MismatchCount includes unscripted questions.
        ++m_mismatchCount;
        if (m_mismatchAnswers.empty()) {
            ADD_FAILURE() << "unscripted password mismatch question";
            return false;
        }
        bool goOn = m_mismatchAnswers.front();
        m_mismatchAnswers.pop_front();
        return goOn;
    });
}

ScriptedPasswordPrompt::~ScriptedPasswordPrompt()
{
    SetPasswordMismatchHandler(std::move(m_previousMismatch));
    SetPasswordPromptHandler(std::move(m_previous));
}

void ScriptedPasswordPrompt::AnswerMismatch(bool goOn)
{
    std::lock_guard lock(m_mutex);
    m_mismatchAnswers.push_back(goOn);
}

int ScriptedPasswordPrompt::MismatchCount() const
{
    std::lock_guard lock(m_mutex);
    return m_mismatchCount;
}

void ScriptedPasswordPrompt::Answer(std::u16string_view password)
{
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(SecureWString(password));
}

void ScriptedPasswordPrompt::Cancel()
{
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(std::nullopt);
}

int ScriptedPasswordPrompt::CallCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

const std::vector<PasswordRequest>& ScriptedPasswordPrompt::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Returns a copy made under the lock, so the result stays unchanged while a worker thread goes on
// asking.
std::vector<std::thread::id> ScriptedPasswordPrompt::Threads() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

// Counts queued passwords and cancels; unused mismatch answers are not included.
size_t ScriptedPasswordPrompt::PendingAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}
