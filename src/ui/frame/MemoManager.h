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

#include "ui/panes/MemoSelectViewCallback.h"

class MainFrame;
class MemoDetailsView;
class MemoSelectView;
class PasswordManager;
class QTreeWidgetItem;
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

    MemoManager();
    ~MemoManager();

    void Init(MemoDetailsView* detailView, MemoSelectView* treeView, MainFrame* frame);
    void SetPasswordManager(PasswordManager* passwordManager)
    {
        m_passwordManager = passwordManager;
    }
    [[nodiscard]] PasswordManager* GetPasswordManager() const { return m_passwordManager; }

    [[nodiscard]] bool LoadMemo(std::u16string_view uri);
    // `answer` null: no question. `saveAsNew`: a new note of the open note's class.
    [[nodiscard]] bool SaveIfModified(int* answer, bool saveAsNew);
    [[nodiscard]] bool SaveNewMemo(std::u16string_view text, const std::u16string* templateUri);
    // Asks for a name (dialog 110) and creates the folder below `item` (or the selection).
    [[nodiscard]] bool MakeNewFolder(QWidget* owner, QTreeWidgetItem* item);
    // Creates the folder `name` below `item` (or the selection) without asking.
    [[nodiscard]] bool CreateFolder(QTreeWidgetItem* item, std::u16string name);
    bool ClearMemo();
    [[nodiscard]] bool StoreCaretPos();
    [[nodiscard]] bool GetCurrentSelectedPath(std::u16string& path) const;
    [[nodiscard]] bool IsCurrentNote(std::u16string_view uri) const;
    void CloseWithQuestion();
    void SelectAll();

    void SetSearchEngine(std::unique_ptr<SearchEngine> engine);
    [[nodiscard]] SearchEngine* GetSearchEngine() const { return m_searchEngine.get(); }
    [[nodiscard]] bool SelectionMoved() const { return m_selectionMoved; }
    void SetSelectionMoved(bool moved) { m_selectionMoved = moved; }

    [[nodiscard]] MemoDetailsView& DetailView() const { return *m_detailView; }
    [[nodiscard]] MemoSelectView& TreeView() const { return *m_treeView; }
    [[nodiscard]] MainFrame& Frame() const { return *m_frame; }

private:
    MemoDetailsView* m_detailView = nullptr;
    MemoSelectView* m_treeView = nullptr;
    MainFrame* m_frame = nullptr;
    PasswordManager* m_passwordManager = nullptr;
    std::unique_ptr<SearchEngine> m_searchEngine;
    bool m_selectionMoved = false;
};

// A name typed for a new folder that would leave the selected folder, or that no folder
// can carry: empty, ".", "..", or holding "\" or "/".
[[nodiscard]] bool IsAcceptableFolderName(std::u16string_view name);
