// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a seeded random sequence of what a person does with the real window (the command
// ids, keys and clicks the other window tests use) and checks after every step that
// nothing was lost or mixed up: note files hold a text the person had, encrypted notes
// are never plain on disk, no temporary file is left, the tree shows what is on disk and
// the detail pane the selected note. The same seed plays the same sequence.
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "platform/MessageBox.h"

class RandomUseDriver
{
public:
    // `fixture` services: start and restart the window, clicks and keys.
    struct Hooks
    {
        std::function<void()> restart;
        std::function<MainFrame&()> frame;
        std::function<QTreeWidgetItem*(const QString&)> item;
        std::function<void(QTreeWidgetItem*)> click;
        std::function<void(QTreeWidgetItem*)> doubleClick;
        std::function<void(Qt::Key, Qt::KeyboardModifiers)> key;
        std::function<void(const QString&)> type;
    };

    RandomUseDriver(uint64_t seed, TestEnvironment& env, Hooks hooks);
    ~RandomUseDriver();

    // Lays out a random starting tree below the root (before the window starts).
    void MakeStartingTree();
    // Runs `steps` actions; stops at the first broken invariant (a test failure that
    // names the seed, the step and the action).
    void Run(int steps);
    [[nodiscard]] int StepsDone() const { return m_steps; }
    [[nodiscard]] const std::vector<std::string>& Log() const { return m_log; }

private:
    using Action = void (RandomUseDriver::*)();
    struct NamedAction
    {
        const char* name;
        Action action;
        int weight;
    };

    // Answers for the ports and for modal dialogs.
    int AnswerMessageBox(std::u16string_view text, uint32_t style);
    bool AnswerPassword(SecureWString& out);
    void AnswerModal();

    // Actions.
    void NewNote();
    void TypeWords();
    void TypeReturn();
    void Save();
    void ClickRandomItem();
    void OpenRandomItem();
    void ExpandOrCollapse();
    void ReturnToList();
    void DeleteSelected();
    void RenameSelected();
    void CutCopyPaste();
    void EncryptOrDecrypt();
    void ErasePassword();
    void PasswordTimeOut();
    void SwitchPanes();
    void ToggleReadOnly();
    void PasteText();
    void UndoOrSelectAll();
    void NewFolder();
    void FindInNote();
    void QuickFilter();
    void ExpandVirtualFolders();
    void Bookmark();
    void Options();
    void Restart();

    // Invariants.
    void CheckInvariants(const char* action);
    void CheckFiles();
    void CheckTree(QTreeWidgetItem* container, const std::string& relative);
    void CheckDetailPane();
    void Remember();

    // Helpers.
    [[nodiscard]] int Below(int n) { return int(m_random() % uint64_t(n)); }
    [[nodiscard]] bool Chance(int percent) { return Below(100) < percent; }
    [[nodiscard]] QString NewWord();
    [[nodiscard]] QString ModalWord();
    [[nodiscard]] std::vector<QTreeWidgetItem*> VisibleItems() const;
    [[nodiscard]] QTreeWidgetItem* RandomItem();
    // For the log: an item's URI, and the window's state after a step.
    [[nodiscard]] std::string Describe(QTreeWidgetItem* item);
    [[nodiscard]] std::string State();
    void Note(std::string line);
    void FocusTree();
    void FocusDetail();
    MainFrame& Frame() { return m_hooks.frame(); }

    uint64_t m_seed;
    std::mt19937_64 m_random;
    std::mt19937_64 m_modalRandom;
    int m_modalWords = 0;
    TestEnvironment& m_env;
    Hooks m_hooks;
    int m_steps = 0;
    int m_words = 0;
    std::vector<std::string> m_log;
    std::set<std::string> m_allowedTexts; // normalised to "\n" line ends
    std::set<std::string> m_words_typed;
    QTimer m_modalTimer;
    int m_modalTicks = 0;
    MessageBoxHandler m_previousBoxes;
    PasswordPromptHandler m_previousPrompt;
    // The selected encrypted note the pane may leave unshown (see CheckDetailPane).
    std::u16string m_unshownEncrypted;
    bool m_failed = false;
    bool m_trace = false; // every log line to standard error (a crash shows where)
};
