// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

#include "platform/LastError.h"

namespace {

// Moves files to the desktop trash through GIO and puts them back with plain renames. The GIO call
// returns only success or failure, so MoveToTrash lists the info files of each candidate folder
// beforehand, and FindNewEntry then looks for a name that was not there and whose recorded path
// matches. The resulting TrashEntry is what RestoreFromTrash works from, without asking GIO. The
// small deleter types tie GLib's release functions to unique_ptr, so early returns free what GLib
// handed over.
struct GObjectFree
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
// unique_ptr does not call its deleter on null, so a GErrorPtr may wrap an error pointer that was
// never set.
struct GErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
struct GKeyFileFree
{
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct GCharFree
{
    void operator()(gchar* text) const { g_free(text); }
};
using GFilePtr = std::unique_ptr<GFile, GObjectFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GCharFree>;

constexpr std::string_view kInfoSuffix = ".trashinfo";

void SetLastErrorFromGio(const GError* error)
{
    // Error codes are numbered per domain, so the code can be read as a G_IO_ERROR value only
    // after this check.
    if (!error || error->domain != G_IO_ERROR) {
        SetLastError(ERROR_GEN_FAILURE);
        return;
    }
    switch (error->code) {
    case G_IO_ERROR_NOT_SUPPORTED:
        SetLastError(ERROR_NOT_SUPPORTED);
        break;
    case G_IO_ERROR_NOT_FOUND:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    case G_IO_ERROR_PERMISSION_DENIED:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    case G_IO_ERROR_NO_SPACE:
        SetLastError(ERROR_DISK_FULL);
        break;
    default:
        SetLastError(ERROR_GEN_FAILURE);
        break;
    }
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives
// ".".
std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The top folder of the file system that holds `path` (the highest folder on its device).
std::string TopFolderOf(const std::string& path, dev_t device)
{
    std::string top = ParentOf(path);
    // Climbs while the parent is on the same device. With a volume mounted at /mnt/usb,
    // /mnt/usb/notes/a.txt starts at /mnt/usb/notes, moves up to /mnt/usb and stops, because /mnt
    // has another device number. The path must be absolute so that the climb can end at "/".
    while (top != "/") {
        std::string up = ParentOf(top);
        struct stat info
        {
        };
        if (::stat(up.c_str(), &info) != 0 || info.st_dev != device)
            break;
        top = std::move(up);
    }
    return top;
}

// A trash folder that may receive `path`, with the folder a relative Path= is taken from.
struct TrashFolder
{
    std::string folder;
    std::string base; // empty: Path= is absolute
};

// The folders GIO may choose for `path`: we look for the new info file in each rather
// than guessing its choice.
std::vector<TrashFolder> CandidateTrashFolders(const std::string& path, dev_t device)
{
    std::vector<TrashFolder> folders;
    folders.push_back({ std::string(g_get_user_data_dir()) + "/Trash", {} });
    std::string top = TopFolderOf(path, device);
    std::string uid = std::to_string(::getuid());
    // The empty prefix avoids a double slash at the root: user 1000 gets /.Trash-1000 there, and
    // /mnt/usb/.Trash-1000 on a volume mounted at /mnt/usb.
    std::string prefix = top == "/" ? std::string() : top;
    folders.push_back({ prefix + "/.Trash/" + uid, top });
    folders.push_back({ prefix + "/.Trash-" + uid, top });
    return folders;
}

// A folder that cannot be opened gives an empty set, so if the move itself creates the trash
// folder, its names all count as new.
std::set<std::string> InfoNames(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = ::opendir((folder + "/info").c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.size() > kInfoSuffix.size() && name.ends_with(kInfoSuffix))
            names.emplace(name);
    }
    ::closedir(dir);
    return names;
}

bool ReadSmallFile(const std::string& path, std::string& text)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    // An info file is a few lines; a huge one is not ours.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
        text.append(buffer, got);
        // The limit is 65536 bytes, tested after each block of up to 4096 is appended.
        if (text.size() > 1 << 16)
            return false;
    }
    return true;
}

// Finds the info file GIO just wrote for `original` among the names new since `before`.
bool FindNewEntry(const std::vector<TrashFolder>& folders,
    const std::vector<std::set<std::string>>& before, const std::string& original,
    TrashEntry& entry)
{
    for (size_t i = 0; i < folders.size(); ++i) {
        const TrashFolder& trash = folders[i];
        for (const std::string& name : InfoNames(trash.folder)) {
            // before[i] is the earlier listing of folders[i], so the two vectors must keep the
            // same order.
            if (before[i].count(name))
                continue;
            std::string text, path;
            std::string infoPath = trash.folder + "/info/" + name;
            if (!ReadSmallFile(infoPath, text) || !ParseTrashInfoPath(text, path))
                continue;
            // A relative path is joined to its volume: "notes/a.txt" under /mnt/usb becomes
            // /mnt/usb/notes/a.txt, and under "/" it becomes /notes/a.txt.
            if (!trash.base.empty() && !path.empty() && path.front() != '/') {
                std::string full = trash.base == "/" ? std::string() : trash.base;
                full += '/';
                full += path;
                path = std::move(full);
            }
            // Another program may trash something at the same moment, so a new name alone proves
            // nothing.
            if (path != original)
                continue;
            entry.originalPath = original;
            // The name in the trash can differ from the original one, so it is taken from the info
            // file: a.txt.trashinfo, 15 characters less the suffix's 10, gives a.txt.
            entry.trashedPath
                = trash.folder + "/files/" + name.substr(0, name.size() - kInfoSuffix.size());
            entry.infoPath = std::move(infoPath);
            return true;
        }
    }
    return false;
}

} // namespace

bool ParseTrashInfoPath(std::string_view text, std::string& path)
{
    std::unique_ptr<GKeyFile, GKeyFileFree> file(g_key_file_new());
    GError* raw = nullptr;
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &raw)) {
        GErrorPtr error(raw);
        return false;
    }
    GCharPtr value(g_key_file_get_string(file.get(), "Trash Info", "Path", &raw));
    GErrorPtr error(raw);
    if (!value)
        return false;
    // Turns My%20note.txt into "My note.txt"; a malformed escape gives null and leaves the
    // caller's path unchanged.
    GCharPtr decoded(g_uri_unescape_string(value.get(), nullptr));
    if (!decoded || !*decoded)
        return false;
    path.assign(decoded.get());
    return true;
}

bool MoveToTrash(const std::string& hostPath, TrashEntry& entry)
{
    entry = {};
    GFilePtr file(g_file_new_for_path(hostPath.c_str()));
    // GIO records the path it made canonical; we compare against the same.
    std::string original(g_file_peek_path(file.get()));
    struct stat info
    {
    };
    // lstat looks at a symbolic link itself, not its target, so the device is that of the item
    // being moved.
    if (::lstat(original.c_str(), &info) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    std::vector<TrashFolder> folders = CandidateTrashFolders(original, info.st_dev);
    // These listings must be taken before g_file_trash runs, or the new info file could not be
    // told from the old ones.
    std::vector<std::set<std::string>> before;
    before.reserve(folders.size());
    for (const TrashFolder& trash : folders)
        before.push_back(InfoNames(trash.folder));

    GError* raw = nullptr;
    if (!g_file_trash(file.get(), nullptr, &raw)) {
        GErrorPtr error(raw);
        SetLastErrorFromGio(error.get());
        return false;
    }
    (void)FindNewEntry(folders, before, original, entry);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool RestoreFromTrash(const TrashEntry& entry)
{
    // MoveToTrash can succeed and still leave the entry empty; such an entry stops here.
    if (entry.trashedPath.empty() || entry.originalPath.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // RENAME_NOREPLACE: a note made meanwhile under the same name is never overwritten.
    if (::renameat2(AT_FDCWD, entry.trashedPath.c_str(), AT_FDCWD, entry.originalPath.c_str(),
            RENAME_NOREPLACE)
        != 0) {
        int err = errno;
        if (err != EINVAL) {
            SetLastError(ErrorFromErrno(err));
            return false;
        }
        // A file system without RENAME_NOREPLACE: look first, then rename.
        struct stat info
        {
        };
        // rename would silently replace an existing file, hence the look first; lstat also counts
        // a dangling link as occupying the place.
        if (::lstat(entry.originalPath.c_str(), &info) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (::rename(entry.trashedPath.c_str(), entry.originalPath.c_str()) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
    }
    // The file is back; a stale info file only shows as an empty entry in the trash.
    (void)::unlink(entry.infoPath.c_str());
    SetLastError(ERROR_SUCCESS);
    return true;
}
