// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The detail pane: one note as editable plain text in one of two editors (101 wraps
// lines, 107 scrolls horizontally; one is active). Adds to the plain editor a read-only
// mode that filters input (page keys instead of edits, Ctrl+C, undo and date insertion
// still allowed), the date-insertion commands, tab stops and fonts from the settings, and
// the callback through which the frame follows focus, modification and read-only changes.
// Loading and saving is the memo manager's work.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SecureString.h"
#include "ui/panes/ShownNote.h"

class MemoDetailsView;
class MemoEditor;
class Property;
class QFont;
class QWidget;
class SearchEngine;

class MemoDetailsViewCallback
{
public:
    virtual ~MemoDetailsViewCallback() = default;
    virtual void OnGetFocus(MemoDetailsView& view) = 0;
    virtual void OnModifyChanged(MemoDetailsView& view) = 0;
    virtual void OnReadOnlyChanged(MemoDetailsView& view) = 0;
    virtual void SetSearchRestart(bool value) = 0;
    [[nodiscard]] virtual SearchEngine* GetSearchEngine() = 0;
    // The folder of the current note below the root, nothing when there is none.
    [[nodiscard]] virtual std::optional<std::u16string> GetCurrentFolderPath() = 0;
};

class MemoDetailsView : public QObject, public ShownNote
{
    Q_OBJECT

public:
    static constexpr int kWrapEditorId = 101;
    static constexpr int kNoWrapEditorId = 107;

    // `settings` (tab stops, keep caret, the editor options) are read as they are when
    // used.
    MemoDetailsView(std::unique_ptr<MemoDetailsViewCallback> callback, const Property& settings);
    ~MemoDetailsView() override;

    // Creates both editors (hidden) in `parent`; the wrapping one becomes active.
    [[nodiscard]] bool Create(QWidget* parent, const QFont* font);

    void SetTabStops();
    [[nodiscard]] bool SwitchWrap();
    void SetReadOnly(bool readOnly);
    [[nodiscard]] bool IsReadOnly() const { return m_readOnly; }
    void NotifyModifyStatus();
    void NotifyUserInput();
    void Show(bool show);
    [[nodiscard]] bool IsVisible() const { return m_visible; }
    void SetFocus();
    void SetFont(const QFont* font);
    void Move(int x, int y, int width, int height);
    // True when the command was handled (40056 acts but reports false).
    bool OnCommand(int commandId);
    bool OnHotKey(int hotKeyId);
    void OnGetFocus();

    void SetMemo(std::u16string_view text, int caret, bool readOnly);
    // The same for a note's text the view may wipe and release as soon as the editor
    // holds its own copy (a large note is then never in memory three times).
    void SetMemo(SecureWString&& text, int caret, bool readOnly);
    // Puts another version of the open note in place as one undo step (Ctrl+Z brings
    // the text before back), keeping the caret and the scroll position where it can;
    // the result counts as unmodified.
    void ReloadMemo(std::u16string_view text, bool readOnly);
    // The active editor's text in a wiping holder.
    [[nodiscard]] SecureWString GetMemo() const;
    [[nodiscard]] bool IsModify() const override;
    void ResetModify();
    [[nodiscard]] int GetCaretPos() const;
    [[nodiscard]] int GetInitialCaretPos() const { return m_initialCaret; }
    // Places the caret at a note character offset.
    void SetCaretPos(int noteChars);
    void SelectAll();
    void InsertDate(bool first);
    void Clear() override;

    // Find in the note: the search UI's hook. False when there is no engine or no match.
    [[nodiscard]] bool FindInNote(bool restart, bool forward, bool report);

    [[nodiscard]] const std::optional<std::u16string>& GetURI() const override { return m_uri; }
    void SetURI(std::optional<std::u16string> uri) override { m_uri = std::move(uri); }

    [[nodiscard]] MemoEditor* ActiveEditor() const { return m_active; }
    [[nodiscard]] MemoEditor* WrapEditor() const { return m_wrap; }
    [[nodiscard]] MemoEditor* NoWrapEditor() const { return m_noWrap; }
    [[nodiscard]] MemoDetailsViewCallback& Callback() { return *m_callback; }

    // Where "Return to list" is posted (the frame's queued command).
    void SetCommandPoster(std::function<void(int)> post) { m_postCommand = std::move(post); }

    // The editors' filters call these.
    void Cut();
    void Copy();
    void Paste();
    void Undo();

private:
    // SetMemo's work; `owner` (when given) holds `text` and is released once converted.
    void ShowMemo(std::u16string_view text, SecureWString* owner, int caret, bool readOnly);
    [[nodiscard]] int EditorPosition(int noteChars) const;

    std::unique_ptr<MemoDetailsViewCallback> m_callback;
    const Property& m_settings;
    std::function<void(int)> m_postCommand;
    std::u16string m_lineEnd = u"\r\n";
    std::optional<std::u16string> m_uri;
    MemoEditor* m_active = nullptr;
    MemoEditor* m_wrap = nullptr;
    MemoEditor* m_noWrap = nullptr;
    bool m_visible = false;
    bool m_readOnly = false;
    int m_initialCaret = 0;
};
