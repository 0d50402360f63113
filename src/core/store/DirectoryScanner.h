// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recursive walk over a folder tree that calls overridable hooks for every folder and
// file, in the order the file system lists them (not sorted). A hook stops the walk with
// StopScan(); the walk then ends at every level (only PostDirectory of the folders already
// entered and AfterScan still run) and Scan() returns false. Nothing a hook did is undone.
// Path lengths are not limited.
//
// A symbolic link to a folder is reported (PreDirectory, PostDirectory) but never walked
// into, so that no hook reaches what lies outside the walked tree through a link and a
// link loop cannot hang a walk; a start folder that is itself a link is not walked either
// unless kWalkLinkedStart says so. A link to a file is reported as the file.
//
// Names that start with a dot are hidden, as everywhere on Linux: they belong to other
// programs (".git", ".stversions") or are our own staging files, and are reported only
// through FoundHidden.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/WorkAhead.h"

class DirectoryScanner
{
public:
    // Flags
    static constexpr uint32_t kSkipFolders = 1; // subfolders are neither reported nor walked
    static constexpr uint32_t kSkipFiles = 2; // files are not reported
    // A start folder that is a symbolic link is walked (links below it are still not);
    // for walks that only read.
    static constexpr uint32_t kWalkLinkedStart = 4;
    // Entries are reported as the folder listing gives them (FindDetail::KindOnly): a
    // plain file or folder carries only its kind, no size, times or read-only bit (a
    // link is still looked at); for walks that fetch what they need later.
    static constexpr uint32_t kKindOnly = 8;
    // Subfolders are listed on helper threads ahead of the walk entering them, for walks
    // that only read: a listing made ahead queues its own subfolders' listings, so the
    // helpers run ahead through the tree level after level, within bounds (listings and
    // entries held). The hooks then see each folder as listed a little earlier (the
    // order and everything reported stay as without).
    static constexpr uint32_t kListAhead = 16;

    DirectoryScanner() = default;
    virtual ~DirectoryScanner() = default;
    DirectoryScanner(const DirectoryScanner&) = delete;
    DirectoryScanner& operator=(const DirectoryScanner&) = delete;

    // Takes the root folder's full path (trailing backslashes are dropped and one is
    // added) and the flags. Always true unless memory runs out.
    [[nodiscard]] bool Init(std::u16string_view rootPath, uint32_t flags);
    // InitialScan, the walk (unless stopped already), AfterScan; the continue flag.
    [[nodiscard]] bool Scan();
    void StopScan() { m_continue = false; }
    // The error of a folder that could not be listed, when the default OnWalkError
    // stopped the walk for it.
    [[nodiscard]] ErrorCode WalkError() const { return m_walkError; }
    [[nodiscard]] bool IsContinue() const { return m_continue; }

    // The path of the item being visited: a folder's with a trailing backslash, a file's
    // full path.
    [[nodiscard]] const std::u16string& GetPath() const { return m_path; }
    // The listing entry of the folder or file being reported (attributes, size, times).
    [[nodiscard]] const FindData& GetCurrentEntry() const { return m_entry; }

protected:
    // Once before the walk; the path holds the root with its trailing backslash.
    virtual void InitialScan() { }
    // Once after the walk, also when it was stopped.
    virtual void AfterScan() { }
    // On entering a subfolder; the path holds it with a trailing backslash. For a link to
    // a folder, GetCurrentEntry() has FILE_ATTRIBUTE_REPARSE_POINT and nothing inside it
    // is reported.
    virtual void PreDirectory(std::u16string_view name) { (void)name; }
    // After the subfolder's contents; the path holds it with a trailing backslash.
    virtual void PostDirectory(std::u16string_view name) { (void)name; }
    // For each file; the path holds the file's full path.
    virtual void FoundFile(std::u16string_view name) { (void)name; }
    // A folder on the way could not be listed (GetPath() holds it with a trailing
    // backslash): by default the walk stops with the error in WalkError().
    virtual void OnWalkError(ErrorCode error);
    // For each hidden entry (a name starting with a dot, IsHiddenName), file or folder;
    // the path holds its full path without a trailing backslash. Hidden folders are
    // never walked into and hidden entries are never reported as files or folders.
    virtual void FoundHidden(std::u16string_view name, bool isFolder)
    {
        (void)name;
        (void)isFolder;
    }

private:
    class Listing;
    // `listed`: the folder's listing made ahead, or null to list it here.
    void WalkFolder(Listing* listed);

    std::u16string m_path;
    FindData m_entry;
    uint32_t m_flags = 0;
    bool m_continue = true;
    ErrorCode m_walkError = ERROR_SUCCESS;
    std::unique_ptr<WorkAhead> m_ahead; // during a walk with kListAhead
    std::atomic<size_t> m_aheadEntries { 0 }; // entries of the listings made ahead
};
