#pragma once
// The seams through which the settings UI and the search UI plug into the main frame.
// MainFrame's owner fills a FrameExtensions before MainFrame::Create; a missing part
// leaves its commands without visible effect.
//
// To plug in, provide in your own folder:
//   settings/ui/SettingsUi.h:  void InstallSettingsUi(FrameExtensions& extensions);
//   search/ui/SearchUi.h:      void InstallSearchUi(FrameExtensions& extensions);
// InstallUiExtensions (UiExtensions.h) calls whichever of them exists.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MainFrame;
class QWidget;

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

// Find, find again, quick filter and the virtual folder dialog.
class SearchExtension
{
public:
    virtual ~SearchExtension() = default;
    // 40051; `fromContextMenu` when the tree's context menu chose it (the item is selected).
    virtual void Find(MainFrame& frame, bool fromContextMenu) = 0;
    // 40052 (forward = towards the end of the note) and 40053.
    virtual void FindAgain(MainFrame& frame, bool forward) = 0;
    virtual void QuickFilter(MainFrame& frame) = 0; // 40058
    // 40059, after the frame collapsed the virtual-folder root.
    virtual void VirtualFolderDialog(MainFrame& frame) = 0;
};

struct FrameExtensions
{
    std::unique_ptr<SettingsExtension> settings;
    std::unique_ptr<BookmarkExtension> bookmarks;
    std::unique_ptr<SearchExtension> search;
};
