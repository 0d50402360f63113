// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ties the detail pane, the tree pane and the note store together: opens a note into the
// detail pane, saves the pane's text back (asking first when the user should be asked),
// names new notes in the folder selected in the tree, creates folders, clears the pane
// and keeps a note's caret position in its caret file. Failures return false with the
// last error; the callers choose the messages.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/NoteFileState.h"
#include "ui/panes/MemoSelectViewCallback.h"
#include "ui/search/SearchState.h"

class FrameIndicators;
class FrameNoteHost;
class FramePanes;
class NoteURI;
struct SaveReport;
class QFileSystemWatcher;
class QTimer;
class MemoDetailsView;
class MemoSelectView;
class PasswordManager;
class Property;
class QTreeWidgetItem;
class Repository;
class QWidget;
class SearchEngine;

class MemoManager
{
public:
    // The answers of the save question, as stored for the caller.
    static constexpr int kAnswerGoOn = MemoSelectViewCallback::kAnswerGoOn;
    static constexpr int kAnswerYes = MemoSelectViewCallback::kAnswerYes;
    static constexpr int kAnswerNo = MemoSelectViewCallback::kAnswerNo;
    static constexpr int kAnswerCancel = MemoSelectViewCallback::kAnswerCancel;

    // `settings` (the root folder and the options it reads) and `store` stay the caller's.
    MemoManager(const Property& settings, Repository& store);
    ~MemoManager();

    // The panes it ties together and what it tells the window; all stay the caller's.
    void Init(MemoDetailsView* detailView, MemoSelectView* treeView, FramePanes& panes,
        FrameIndicators& indicators, FrameNoteHost& notes);
    void SetPasswordManager(PasswordManager* passwordManager)
    {
        m_passwordManager = passwordManager;
    }
    [[nodiscard]] PasswordManager* GetPasswordManager() const { return m_passwordManager; }

    // Who is there to answer when the open note's file was changed by another program:
    // a person (asked: keep both, overwrite, reload), or nobody (the save at exit and
    // at the password time-out: keep both, silently).
    enum class SaveOccasion { Interactive, Unattended };

    [[nodiscard]] bool LoadMemo(std::u16string_view uri);
    // Before a save a person asked for: when the code page of the notes cannot hold some
    // of the edited text's characters, says which; false when the user goes back to the
    // note instead.
    [[nodiscard]] bool ConfirmCodePageLoss();
    // `answer` null: no question. `saveAsNew`: a new note of the open note's class.
    // A file another program changed since it was loaded is never written over
    // silently (see SaveOccasion).
    [[nodiscard]] bool SaveIfModified(
        int* answer, bool saveAsNew, SaveOccasion occasion = SaveOccasion::Interactive);
    // The open note against its file: an unmodified note follows the disk (a reload
    // that is one undo step); a modified one is asked about only when `activated` (the
    // window got the focus back), never in the middle of typing. False when a save the
    // user chose failed (the last error says why).
    [[nodiscard]] bool FollowDisk(bool activated);
    [[nodiscard]] bool SaveNewMemo(std::u16string_view text, const std::u16string* templateUri);
    // Asks for a name (dialog 110) and creates the folder below `item` (or the selection).
    [[nodiscard]] bool MakeNewFolder(QWidget* owner, QTreeWidgetItem* item);
    // Creates the folder `name` below `item` (or the selection) without asking.
    [[nodiscard]] bool CreateFolder(QTreeWidgetItem* item, std::u16string name);
    bool ClearMemo();
    [[nodiscard]] bool StoreCaretPos();
    [[nodiscard]] bool GetCurrentSelectedPath(std::u16string& path) const;
    [[nodiscard]] bool IsCurrentNote(std::u16string_view uri) const;
    // Closes the open note, asking to save it; false when it stays open (Cancel).
    bool CloseWithQuestion();
    void SelectAll();

    // The search state: the one owner of the engine and the find flags.
    [[nodiscard]] SearchState& Search() { return m_search; }
    void SetSearchEngine(std::unique_ptr<SearchEngine> engine)
    {
        m_search.SetEngine(std::move(engine));
    }
    [[nodiscard]] SearchEngine* GetSearchEngine() const { return m_search.Engine(); }
    [[nodiscard]] bool SelectionMoved() const { return m_search.selectionMoved; }
    void SetSelectionMoved(bool moved) { m_search.selectionMoved = moved; }

    [[nodiscard]] MemoDetailsView& DetailView() const { return *m_detailView; }
    [[nodiscard]] MemoSelectView& TreeView() const { return *m_treeView; }

private:
    // Creates the new note of the template's class in `folderUri` (a folder URI) through
    // the store, and shows it in the tree and the pane.
    [[nodiscard]] bool SaveNewMemoIn(
        std::u16string_view text, const std::u16string* templateUri, std::u16string_view folderUri);
    [[nodiscard]] bool ConfirmCodePageLoss(std::u16string_view text);
    // Tells what a save of the note now at `saved` did beside storing the text: another
    // program's file kept as a note, an old file that could not be deleted.
    void ReportSaveSideEffects(const SaveReport& report, const NoteURI& saved);
    // What the open note's file looked like when it was loaded or saved (`state`, taken
    // with the text; none: nothing to compare with); watches it.
    void RememberDiskState(const std::optional<NoteFileState>& state);
    // After a save of `written` (the note's code-page bytes): the file read back, so that
    // only what this save wrote is remembered, not what another program wrote just after.
    void RememberSavedState(std::string_view written);
    void ForgetDiskState();
    [[nodiscard]] std::optional<DiskCheck> CheckDisk() const;
    // The outside-change question; IDKEEPBOTH, IDOVERWRITE, IDRELOAD or IDCANCEL.
    [[nodiscard]] int AskAboutDiskChange(const DiskCheck& check) const;
    // Shows the disk version of the note (or of its twin) as one undo step.
    [[nodiscard]] bool ReloadFromDisk(const DiskCheck& check);

    [[nodiscard]] const std::u16string& RootFolder() const;
    // The window the questions are asked over.
    [[nodiscard]] QWidget* Owner() const;

    const Property& m_settings;
    Repository& m_store;
    MemoDetailsView* m_detailView = nullptr;
    MemoSelectView* m_treeView = nullptr;
    FramePanes* m_panes = nullptr;
    FrameIndicators* m_indicators = nullptr;
    FrameNoteHost* m_notes = nullptr;
    PasswordManager* m_passwordManager = nullptr;
    SearchState m_search;

    std::optional<NoteFileState> m_loaded; // the open note's file as loaded or saved
    std::optional<NoteFileState> m_askedAbout; // the disk state a focus question was about
    int m_presetDiskAnswer = 0; // an answer given before the save that needs it
    bool m_lossless = true; // the open note's bytes survive a save (see LoadMemo)
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_followTimer;
};

// A name typed for a new folder that would leave the selected folder, or that no folder
// can carry: empty, ".", "..", or holding "\" or "/".
[[nodiscard]] bool IsAcceptableFolderName(std::u16string_view name);
