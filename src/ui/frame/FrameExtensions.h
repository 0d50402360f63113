// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seams through which the settings UI and the search UI plug into the main frame.
// MainFrame's owner fills a FrameExtensions before MainFrame::Create (InstallUiExtensions
// in apps/vellu/UiExtensions.h); a missing part leaves its commands without visible effect. The
// extensions see the frame only through the small interfaces below, never MainFrame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/panes/Pane.h"

class PasswordManager;
class QWidget;
class Repository;
class SearchEngine;
class SearchState;
class VFManager;

// The property sheet: the first-run sheet and the options sheet.
class SettingsExtension
{
public:
    virtual ~SettingsExtension() = default;
    // Shows the sheet with `currentNoteUri` as the current note ("" for none); true when
    // the user confirmed it. The modal-UI flag is already raised by the caller.
    virtual bool RunPropertySheet(QWidget* owner, std::u16string_view currentNoteUri, bool firstRun)
        = 0;
};

// One bookmark menu entry.
struct BookmarkEntry
{
    uint16_t id = 0;
    std::u16string headline;
};

// The bookmark list the frame owns (first command identifier 41000).
class BookmarkExtension
{
public:
    virtual ~BookmarkExtension() = default;
    // Replaces the list by the stored strings, numbering from 41000.
    virtual void Load(const std::vector<std::u16string>& stored) = 0;
    [[nodiscard]] virtual std::vector<BookmarkEntry> Entries() const = 0;
    // Adds the item of `uri`; the new entry, or nothing when it cannot be added.
    [[nodiscard]] virtual std::optional<BookmarkEntry> Add(std::u16string_view uri) = 0;
    // The URI of the bookmark with command `id`, nothing when the list does not own it.
    [[nodiscard]] virtual std::optional<std::u16string> UriOf(uint16_t id) const = 0;
    [[nodiscard]] virtual std::vector<std::u16string> Serialize() const = 0;
    // The bookmark dialog (134) over `owner`.
    virtual void RunEditDialog(QWidget* owner) = 0;
};

// What find, find again, the quick filter and the virtual folder dialog use of the frame:
// its panes, its search state (the current engine and the restart, started-in-tree and
// selection-moved flags) and its password manager.
class SearchHost
{
public:
    virtual ~SearchHost() = default;
    // The window the dialogs and message boxes are shown over.
    [[nodiscard]] virtual QWidget* Owner() = 0;
    [[nodiscard]] virtual Pane ActivePane() const = 0;
    virtual void ActivatePane(Pane pane) = 0;

    // The engine and the find flags, owned by the frame's memo manager.
    [[nodiscard]] virtual SearchState& Search() = 0;
    // Makes `engine` current and enables find again.
    virtual void SetSearchEngine(std::unique_ptr<SearchEngine> engine) = 0;

    // The detail pane's search in the open note (MemoDetailsView::FindInNote).
    virtual bool FindInNote(bool restart, bool forward, bool report) = 0;
    // The tree pane: the selected item's URI (false when none), showing an item by its
    // path, and adding the newest virtual folder under the virtual root.
    [[nodiscard]] virtual bool SelectedUri(std::u16string& uri) const = 0;
    virtual void ShowItemByPath(std::u16string_view path, bool select, bool open) = 0;
    [[nodiscard]] virtual bool InsertVirtualFolder() = 0;
    [[nodiscard]] virtual VFManager* VirtualFolders() = 0;
    // The note store the tree shows (searched from, filtered).
    [[nodiscard]] virtual Repository& Store() = 0;

    [[nodiscard]] virtual PasswordManager& Passwords() = 0;
    [[nodiscard]] virtual bool HasPassword() const = 0;
    virtual void StartPasswordTimer(int periodMs) = 0;
};

// Find, find again, quick filter and the virtual folder dialog.
class SearchExtension
{
public:
    virtual ~SearchExtension() = default;
    // 40051; `fromContextMenu` when the tree's context menu chose it (the item is selected).
    virtual void Find(SearchHost& host, bool fromContextMenu) = 0;
    // 40052 (forward = towards the end of the note) and 40053.
    virtual void FindAgain(SearchHost& host, bool forward) = 0;
    virtual void QuickFilter(SearchHost& host) = 0; // 40058
    // 40059, after the frame collapsed the virtual-folder root.
    virtual void VirtualFolderDialog(SearchHost& host) = 0;
};

struct FrameExtensions
{
    std::unique_ptr<SettingsExtension> settings;
    std::unique_ptr<BookmarkExtension> bookmarks;
    std::unique_ptr<SearchExtension> search;
};
