// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The note store over the file system below one root folder.
#include <string>
#include <string_view>

#include "store/RepositoryImpl.h"

struct RepositoryContext;
class MemoNote;
class PendingRemovals;
struct SaveReport;

class LocalFileRepository : public RepositoryImpl
{
public:
    // `context` (the facade's options and password manager) must outlive this object.
    LocalFileRepository(std::u16string_view rootFolder, const RepositoryContext* context);

    [[nodiscard]] bool Init() override { return true; }
    [[nodiscard]] bool Update(const NoteURI& uri, std::u16string_view text, NoteURI& newURI,
        std::u16string& headline, SaveReport* report) override;
    [[nodiscard]] bool Create(const NoteURI& uri, std::u16string_view text, NoteURI& newURI,
        std::u16string& headline) override;
    [[nodiscard]] bool NameNewNote(const NoteURI& folder, std::u16string_view text,
        const NoteURI* templateNote, NoteURI& uri, std::u16string& headline) const override;
    [[nodiscard]] bool CreateFolder(
        const NoteURI& parent, std::u16string_view name, NoteURI& newURI) override;
    [[nodiscard]] bool CopyFileInto(
        std::u16string_view sourcePath, const NoteURI& folder, std::u16string_view name) override;
    [[nodiscard]] bool Delete(const NoteURI& uri, URIOption& option) override;
    [[nodiscard]] bool Copy(
        const NoteURI& source, const NoteURI& destination, URIOption& option) override;
    [[nodiscard]] bool Move(
        const NoteURI& source, const NoteURI& destination, URIOption& option) override;
    [[nodiscard]] bool Rename(
        const NoteURI& uri, std::u16string_view newName, URIOption& option) override;
    [[nodiscard]] bool GetHeadline(const NoteURI& uri, std::u16string& headline) override;
    [[nodiscard]] bool HeadlineOfName(
        std::u16string_view name, bool isFolder, std::u16string_view& headline) const override;
    [[nodiscard]] bool GetOption(const NoteURI& uri, URIOption& option) override;
    [[nodiscard]] bool SetOption(const NoteURI& uri, URIOption& option) override;
    [[nodiscard]] bool GetPhysicalPath(const NoteURI& uri, std::u16string& path) override;

    [[nodiscard]] const std::u16string& RootFolder() const { return m_root; }

    // Encrypts (option.isEncrypted) or decrypts one note, as SetOption does; with
    // `removals` (a folder walk) the old file is handed to it instead of deleted at once.
    [[nodiscard]] bool SetNoteEncryption(
        std::u16string_view uriText, URIOption& option, PendingRemovals* removals);

private:
    [[nodiscard]] bool Trash(const NoteURI& uri, URIOption& option);
    [[nodiscard]] bool SaveInPlace(
        MemoNote& note, std::string_view bytes, std::u16string_view fullPath, SaveReport* report);
    // A note not on disk yet, placed at `fullPath` or, when someone else took that name
    // first, under the next free one (a random name draws again). The note's path and
    // `headline` (not for a random name) follow the name taken.
    // SaveNewNote, then `newURI` and `headline` for the name taken.
    [[nodiscard]] bool StoreNewNote(MemoNote& note, std::string_view bytes,
        std::u16string_view fullPath, bool randomName, std::u16string_view text, NoteURI& newURI,
        std::u16string& headline);
    [[nodiscard]] bool SaveNewNote(MemoNote& note, std::string_view bytes,
        std::u16string_view fullPath, bool randomName, std::u16string& headline);
    [[nodiscard]] bool SaveWithNewName(MemoNote& note, std::string_view bytes,
        std::u16string_view oldFullPath, std::u16string_view newHeadline, std::u16string& headline,
        SaveReport* report);
    [[nodiscard]] bool EncryptNote(
        std::u16string_view uriText, URIOption& option, PendingRemovals* removals);
    [[nodiscard]] bool DecryptNote(
        std::u16string_view uriText, URIOption& option, PendingRemovals* removals);
    [[nodiscard]] bool SetFolderEncryption(const NoteURI& uri, URIOption& option);

    std::u16string m_root;
    const RepositoryContext* m_context;
};
