// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three folder walks of the repository. Each stops (or counts) on the first
// failure and leaves the code to report in Error(); nothing done before a stop is undone.
#include <string>
#include <string_view>
#include <vector>

#include "platform/LastError.h"
#include "store/DirectoryScanner.h"
#include "store/PendingRemovals.h"

class LocalFileRepository;

// Deletes every note and caret file and then every folder below the root, and the root
// itself, with our own staging leftovers and sync tools' temporary files. Any other
// file, and any hidden entry that is not one of those (".git"), refuses the whole
// delete before anything goes (0x24000002); a failed file delete gives 0x24000003, a
// failed folder removal 0x24000004.
class DeleteScanner : public DirectoryScanner
{
public:
    [[nodiscard]] bool Run(std::u16string_view folderPath);
    [[nodiscard]] ErrorCode Error() const { return m_error; }
    // After a refusal for files that are not notes: the first of them, as
    // URIOption::otherFiles gives them.
    [[nodiscard]] const std::vector<std::u16string>& OtherFiles() const { return m_others; }

protected:
    void InitialScan() override { m_baseLength = GetPath().size(); }
    void PostDirectory(std::u16string_view name) override;
    void FoundFile(std::u16string_view name) override;
    void FoundHidden(std::u16string_view name, bool isFolder) override;
    void OnWalkError(ErrorCode error) override { Fail(error); }

private:
    void Fail(ErrorCode code);
    // Removes a transient file of ours or of a sync tool; false when it is none.
    bool RemoveTransient(std::u16string_view name);
    // Something not ours is in the folder: the delete is refused, naming it.
    void FoundOther(bool isFolder);

    bool m_checking = false;
    ErrorCode m_error = ERROR_SUCCESS;
    size_t m_baseLength = 0;
    std::vector<std::u16string> m_others;
};

// Copies a folder with everything in it to `target` (a folder path ending in a
// backslash, which must not exist yet); files of the same name are overwritten.
class CopyScanner : public DirectoryScanner
{
public:
    [[nodiscard]] bool Run(std::u16string_view sourcePath, std::u16string_view targetPath);
    [[nodiscard]] ErrorCode Error() const { return m_error; }

protected:
    void InitialScan() override;
    void PreDirectory(std::u16string_view name) override;
    void FoundFile(std::u16string_view name) override;
    void OnWalkError(ErrorCode) override { Fail(); }

private:
    [[nodiscard]] std::u16string TargetOf(const std::u16string& sourcePath) const;
    void Fail();

    std::u16string m_target;
    size_t m_sourceLength = 0;
    ErrorCode m_error = ERROR_SUCCESS;
};

// Brings every note below a folder to one encryption state through the repository,
// skipping notes that are in it already and counting the ones that fail. The old files
// go after each folder, once its new files are flushed by one folder flush.
class EncryptionScanner : public DirectoryScanner
{
public:
    EncryptionScanner(LocalFileRepository& repository, bool encrypt);
    // `folderURI` ends in "/"; the walk goes on after a failed note.
    [[nodiscard]] bool Run(std::u16string_view folderPath, std::u16string_view folderURI);
    [[nodiscard]] unsigned FailureCount() const { return m_failures; }
    // The old notes that lost only their name (URIOption::textKeptElsewhere).
    [[nodiscard]] unsigned KeptElsewhereCount() const { return m_keptElsewhere; }
    [[nodiscard]] std::vector<std::u16string> TakeFinished()
    {
        return std::move(m_removals.Finished());
    }
    [[nodiscard]] ErrorCode FirstNoteError() const { return m_firstError; }

protected:
    void PreDirectory(std::u16string_view name) override;
    void PostDirectory(std::u16string_view name) override;
    void FoundFile(std::u16string_view name) override;
    void FoundHidden(std::u16string_view name, bool isFolder) override;
    // A folder that cannot be listed counts as failed; the walk goes on.
    void OnWalkError(ErrorCode) override { ++m_failures; }
    // Remembers the folder of one of our leftover files, to be cleaned after the walk.
    void NoteLeftover(std::u16string_view name);

private:
    LocalFileRepository& m_repository;
    bool m_encrypt;
    std::u16string m_uri;
    unsigned m_failures = 0;
    unsigned m_keptElsewhere = 0;
    ErrorCode m_firstError = ERROR_SUCCESS;
    std::vector<std::u16string> m_leftoverFolders;
    PendingRemovals m_removals;
};
