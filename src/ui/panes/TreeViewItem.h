// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each item of the memo tree is: the kind-dependent operations (which operations are
// allowed; move, copy, rename, delete, encrypt, decrypt, open elsewhere; sort rank,
// picture, URI segment; opening a note; reading children). The tree view never asks what
// kind an item is beyond its container flag.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "store/NoteURI.h"

class MemoSelectViewCallback;
class MemoSelectView;
class QTreeWidgetItem;
class Repository;
class VFManager;

// Icon state flags.
namespace icon {
inline constexpr uint32_t FirstDisplay = 1;
inline constexpr uint32_t Marked = 2;
inline constexpr uint32_t Unmarked = 4;
inline constexpr uint32_t Expanding = 8;
inline constexpr uint32_t Collapsing = 16;
} // namespace icon

// Image indices of the tree's pictures.
namespace image {
inline constexpr int FolderClosed = 0;
inline constexpr int FolderOpen = 1;
inline constexpr int Note = 2;
inline constexpr int CryptedNote = 3;
inline constexpr int NoteMarked = 4;
inline constexpr int CryptedNoteMarked = 5;
inline constexpr int FolderClosedMarked = 6;
inline constexpr int FolderOpenMarked = 7;
inline constexpr int VFolderClosed = 8;
inline constexpr int VFolderOpen = 9;
} // namespace image

// Delete moves to the desktop trash unless the user asked for good (Shift+Delete).
enum class DeleteMode {
    ToTrash,
    ForGood,
};
// The URIOption flags of a delete in `mode`.
[[nodiscard]] uint32_t DeleteFlags(DeleteMode mode);
// After a delete with `flags` failed: true, and the trash flag dropped, when the file system
// has no trash and the user agreed to delete for good instead.
[[nodiscard]] bool FallBackToDeleteForGood(uint32_t& flags);
// A failed move to the trash, with the system's reason.
void ShowTrashFailed();
// After notes lost only their name (URIOption::textKeptElsewhere, a hard link): says that
// their plain text still exists under the other name. Nothing when `count` is 0.
void ShowTextKeptElsewhere(unsigned count);

class TreeViewItem
{
public:
    explicit TreeViewItem(bool container)
        : m_container(container)
    { }
    TreeViewItem(const TreeViewItem&) = delete;
    TreeViewItem& operator=(const TreeViewItem&) = delete;
    virtual ~TreeViewItem();

    virtual bool IsOperationEnabled(MemoSelectView& view, uint32_t operation);
    virtual bool Move(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error)
        = 0;
    virtual bool Copy(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error)
        = 0;
    virtual bool Rename(
        MemoSelectViewCallback& host, MemoSelectView& view, std::u16string_view name)
        = 0;
    virtual bool Delete(MemoSelectViewCallback& host, MemoSelectView& view, DeleteMode mode) = 0;
    virtual bool Encrypt(MemoSelectViewCallback& host, MemoSelectView& view) = 0;
    virtual bool Decrypt(MemoSelectViewCallback& host, MemoSelectView& view) = 0;
    // Mode 0 the system's handler (or the file manager for a folder), 1 and 2 the
    // external applications.
    virtual bool OpenExternally(MemoSelectViewCallback& host, MemoSelectView& view, int mode) = 0;
    [[nodiscard]] virtual int ItemOrder() const = 0;
    virtual int GetIcon(MemoSelectView& view, uint32_t flags) = 0;
    virtual bool GetLocationPath(MemoSelectView& view, std::u16string& segment) = 0;
    virtual bool OpenMemo(MemoSelectView& view, bool switchPane);
    virtual bool LoadMemo(MemoSelectView& view, bool force);
    [[nodiscard]] virtual bool IsNote() const { return false; }

    [[nodiscard]] bool IsContainer() const { return m_container; }
    [[nodiscard]] QTreeWidgetItem* ViewItem() const { return m_item; }
    void SetViewItem(QTreeWidgetItem* item) { m_item = item; }

private:
    bool m_container;
    QTreeWidgetItem* m_item = nullptr;
};

// A note in a real folder.
class TreeViewFileItem : public TreeViewItem
{
public:
    TreeViewFileItem()
        : TreeViewItem(false)
    { }

    // Takes the URI and caches whether the note is encrypted.
    [[nodiscard]] bool SetURI(Repository& repository, NoteURI uri);
    [[nodiscard]] const NoteURI& GetURI() const { return m_uri; }
    [[nodiscard]] bool IsEncrypted() const { return m_encrypted; }

    bool IsOperationEnabled(MemoSelectView& view, uint32_t operation) override;
    bool Move(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error) override;
    bool Copy(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error) override;
    bool Rename(
        MemoSelectViewCallback& host, MemoSelectView& view, std::u16string_view name) override;
    bool Delete(MemoSelectViewCallback& host, MemoSelectView& view, DeleteMode mode) override;
    bool Encrypt(MemoSelectViewCallback& host, MemoSelectView& view) override;
    bool Decrypt(MemoSelectViewCallback& host, MemoSelectView& view) override;
    bool OpenExternally(MemoSelectViewCallback& host, MemoSelectView& view, int mode) override;
    [[nodiscard]] int ItemOrder() const override { return 1; }
    int GetIcon(MemoSelectView& view, uint32_t flags) override;
    bool GetLocationPath(MemoSelectView& view, std::u16string& segment) override;
    bool OpenMemo(MemoSelectView& view, bool switchPane) override;
    bool LoadMemo(MemoSelectView& view, bool force) override;
    [[nodiscard]] bool IsNote() const override { return true; }

private:
    // Copies the note into the folder of the item at `selected`, as paste does.
    bool CopyInto(MemoSelectView& view, const std::u16string& selected);
    bool ChangeEncryption(MemoSelectViewCallback& host, MemoSelectView& view, bool encrypt);
    // Two-pane mode and the detail pane shows exactly this note.
    bool IsShownInTwoPanes(MemoSelectViewCallback& host) const;

    NoteURI m_uri;
    bool m_encrypted = false;
};

// A note listed inside a virtual folder.
class TreeViewFileLink : public TreeViewFileItem
{
public:
    bool IsOperationEnabled(MemoSelectView& view, uint32_t operation) override;
};

// A folder, and the root item.
class TreeViewFolderItem : public TreeViewItem
{
public:
    TreeViewFolderItem()
        : TreeViewItem(true)
    { }

    bool IsOperationEnabled(MemoSelectView& view, uint32_t operation) override;
    bool Move(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error) override;
    bool Copy(MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error) override;
    bool Rename(
        MemoSelectViewCallback& host, MemoSelectView& view, std::u16string_view name) override;
    bool Delete(MemoSelectViewCallback& host, MemoSelectView& view, DeleteMode mode) override;
    bool Encrypt(MemoSelectViewCallback& host, MemoSelectView& view) override;
    bool Decrypt(MemoSelectViewCallback& host, MemoSelectView& view) override;
    bool OpenExternally(MemoSelectViewCallback& host, MemoSelectView& view, int mode) override;
    [[nodiscard]] int ItemOrder() const override { return 0; }
    int GetIcon(MemoSelectView& view, uint32_t flags) override;
    bool GetLocationPath(MemoSelectView& view, std::u16string& segment) override;
    virtual bool Expand(MemoSelectView& view);
    // Why the last Expand could not list the folder (ERROR_SUCCESS when it could); the
    // view reports it once the expansion is over.
    [[nodiscard]] ErrorCode ListingError() const { return m_listingError; }

private:
    bool CopyOrMove(
        MemoSelectViewCallback& host, MemoSelectView& view, std::u16string& error, bool move);
    bool ChangeEncryption(MemoSelectViewCallback& host, MemoSelectView& view, bool encrypt);

    ErrorCode m_listingError = ERROR_SUCCESS;
};
