// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RepositoryScanners.h"

#include <algorithm>
#include <new>

#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "store/LocalFileRepository.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/StagingFiles.h"
#include "store/StorePath.h"
#include "store/URIOption.h"

// ---- DeleteScanner ----

bool DeleteScanner::Run(std::u16string_view folderPath)
{
    m_error = ERROR_SUCCESS;
    m_others.clear();
    // A first walk only looks, so that a folder holding something not ours is refused
    // before any note of it is gone.
    for (bool checking : { true, false }) {
        m_checking = checking;
        if (!Init(folderPath, 0))
            return false;
        if (!Scan() || m_error != ERROR_SUCCESS) {
            SetLastError(m_error);
            return false;
        }
    }
    if (!RemoveDirectory(WithoutTrailingBackslashes(folderPath))) {
        SetLastError(VELLU_ERR_REMOVE_DIRECTORY);
        return false;
    }
    return true;
}

void DeleteScanner::Fail(ErrorCode code)
{
    m_error = code;
    StopScan();
}

void DeleteScanner::PostDirectory(std::u16string_view)
{
    if (!m_checking && !RemoveDirectory(WithoutTrailingBackslashes(GetPath())))
        Fail(VELLU_ERR_REMOVE_DIRECTORY);
}

bool DeleteScanner::RemoveTransient(std::u16string_view name)
{
    bool staging = IsStagingFileName(name);
    if (!staging && !IsSyncToolTempName(name))
        return false;
    if (!m_checking) {
        // Our leftovers may hold decrypted text; a sync tool's are copies of notes.
        bool removed = staging ? RemoveStagingLeftover(GetPath()) : DeleteFile(GetPath());
        if (!removed && GetFileAttributes(GetPath()) != INVALID_FILE_ATTRIBUTES)
            Fail(VELLU_ERR_REMOVE_FILE);
    }
    return true;
}

void DeleteScanner::FoundOther(bool isFolder)
{
    // The looking walk goes on to find a few more to name.
    if (m_checking && m_others.size() <= URIOption::kNamedOtherFiles) {
        try {
            m_others.push_back(GetPath().substr(std::min(m_baseLength, GetPath().size())));
            if (isFolder)
                m_others.back() += u'\\';
        } catch (const std::bad_alloc&) { }
    }
    m_error = VELLU_ERR_FOLDER_HAS_OTHER_FILES;
    if (!m_checking || m_others.size() > URIOption::kNamedOtherFiles)
        StopScan();
}

void DeleteScanner::FoundFile(std::u16string_view name)
{
    if (GetNoteFileKind(name) == NOTE_FILE_NONE) {
        if (!RemoveTransient(name))
            FoundOther(false);
        return;
    }
    if (!m_checking && !DeleteFile(GetPath()))
        Fail(VELLU_ERR_REMOVE_FILE);
}

void DeleteScanner::FoundHidden(std::u16string_view name, bool isFolder)
{
    // What hides in a folder is not ours to wipe, unless it is a transient file.
    if (isFolder || !RemoveTransient(name))
        FoundOther(isFolder);
}

// ---- CopyScanner ----

bool CopyScanner::Run(std::u16string_view sourcePath, std::u16string_view targetPath)
{
    m_error = ERROR_SUCCESS;
    m_target.assign(targetPath);
    if (!Init(sourcePath, 0))
        return false;
    m_sourceLength = GetPath().size();
    if (!Scan()) {
        SetLastError(m_error);
        return false;
    }
    return true;
}

std::u16string CopyScanner::TargetOf(const std::u16string& sourcePath) const
{
    return m_target + sourcePath.substr(m_sourceLength);
}

void CopyScanner::Fail()
{
    m_error = GetLastError();
    StopScan();
}

void CopyScanner::InitialScan()
{
    if (!CreateDirectory(WithoutTrailingBackslashes(m_target)))
        Fail();
}

void CopyScanner::PreDirectory(std::u16string_view)
{
    if (!CreateDirectory(WithoutTrailingBackslashes(TargetOf(GetPath()))))
        Fail();
}

void CopyScanner::FoundFile(std::u16string_view)
{
    if (!CopyFile(GetPath(), TargetOf(GetPath()), false))
        Fail();
}

// ---- EncryptionScanner ----

EncryptionScanner::EncryptionScanner(LocalFileRepository& repository, bool encrypt)
    : m_repository(repository)
    , m_encrypt(encrypt)
{ }

bool EncryptionScanner::Run(std::u16string_view folderPath, std::u16string_view folderURI)
{
    m_failures = 0;
    m_uri.assign(folderURI);
    if (!Init(folderPath, 0))
        return false;
    bool walked = Scan();
    m_failures += m_removals.Finish();
    m_keptElsewhere = m_removals.KeptElsewhereCount();
    // What a killed run left (a half-wiped note may hold plain text) goes once every
    // successor is in place.
    for (const std::u16string& folder : m_leftoverFolders)
        (void)CleanStagingLeftovers(folder);
    return walked;
}

void EncryptionScanner::PreDirectory(std::u16string_view name)
{
    m_uri.append(name);
    m_uri += u'/';
}

void EncryptionScanner::PostDirectory(std::u16string_view name)
{
    m_uri.resize(m_uri.size() - name.size() - 1);
    m_failures += m_removals.Finish();
}

void EncryptionScanner::NoteLeftover(std::u16string_view name)
{
    if (!IsStagingFileName(name))
        return;
    std::u16string folder(FolderPrefix(GetPath()));
    if (m_leftoverFolders.empty() || m_leftoverFolders.back() != folder)
        m_leftoverFolders.push_back(std::move(folder));
}

void EncryptionScanner::FoundHidden(std::u16string_view name, bool isFolder)
{
    if (!isFolder)
        NoteLeftover(name);
}

void EncryptionScanner::FoundFile(std::u16string_view name)
{
    NoteLeftover(name);
    NoteURI uri;
    if (!uri.Init(m_uri + std::u16string(name))) {
        ++m_failures;
        return;
    }
    URIOption state(URIOption::kEncryption | URIOption::kValidity);
    (void)m_repository.GetOption(uri, state);
    if (!state.isValid || state.isFolder || state.isEncrypted == m_encrypt)
        return;
    // Another run over the same folder (a second process) takes turns note by note; a
    // note it finished meanwhile is gone and is nothing to do.
    FileHandle turn = LockFolder(FolderPrefix(GetPath()));
    if (!turn.IsValid()) {
        ++m_failures;
        return;
    }
    if (GetFileAttributes(GetPath()) == INVALID_FILE_ATTRIBUTES
        && GetLastError() == ERROR_FILE_NOT_FOUND)
        return;
    URIOption change(URIOption::kEncryption);
    change.isEncrypted = m_encrypt;
    if (!m_repository.SetNoteEncryption(uri.GetFullURI(), change, &m_removals)) {
        if (m_failures++ == 0)
            m_firstError = GetLastError();
    }
}
