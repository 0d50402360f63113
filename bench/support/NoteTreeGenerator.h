// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes realistic note trees for benchmarks, deterministically by seed: notes of 1-4 KB
// of English-like text with CR LF lines, named after their first line as Vellu names them
// (numbered when a headline repeats). Files are written through the platform layer, so
// paths are device paths (platform/DevicePath.h).
//
//   TemporaryRoot root;                       // a fresh folder, removed afterwards
//   NoteTree tree;
//   if (!GenerateNoteTree(root.DeviceRoot(), NoteTreeSpec {}, &tree)) ...   // 10,000 notes
//   if (!GenerateFlatFolder(root.DeviceRoot() + u"\\flat", 10000, 1, &tree)) ...
//
// Every function returns false with the last error set when a file cannot be written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NoteTreeSpec
{
    uint32_t seed = 1;
    size_t noteCount = 10000;
    // Notes go into topFolders x subfoldersEach folders two levels deep ("Area 03\Topic 07"),
    // spread evenly; nothing is stored in the top folders or the root itself.
    size_t topFolders = 10;
    size_t subfoldersEach = 10;
    size_t minBytes = 1024;
    size_t maxBytes = 4096;
    // Encrypt about every tenth note (chosen by the seed) into a ".chi" cipher file with
    // `password` (code-page bytes). Needs the cipher engine; fails loudly without it.
    bool encryptTenth = false;
    std::string_view password;
};

struct NoteTree
{
    std::vector<std::u16string> folders; // relative folder prefixes ("Area 00\Topic 00\")
    std::vector<std::u16string> notes; // paths of every note written, relative to the
                                       // folder given (the root, or the flat folder)
    size_t encryptedCount = 0;
    size_t totalBytes = 0; // plain text bytes written
};

// Writes the tree below `root` (created when missing). `tree` may be null.
[[nodiscard]] bool GenerateNoteTree(
    std::u16string_view root, const NoteTreeSpec& shape, NoteTree* tree);

// Writes `count` plain notes of 1-4 KB directly into `folder` (created when missing).
[[nodiscard]] bool GenerateFlatFolder(
    std::u16string_view folder, size_t count, uint32_t seed, NoteTree* tree);

// The text of note number `index` for `seed`: a headline line, then CR LF lines up to a
// length between minBytes and maxBytes. The same arguments always give the same text.
[[nodiscard]] std::string MakeNoteText(
    uint32_t seed, size_t index, size_t minBytes = 1024, size_t maxBytes = 4096);

// A fresh temporary host folder for one benchmark run, deleted with everything in it.
class TemporaryRoot
{
public:
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    [[nodiscard]] const std::string& HostRoot() const { return m_host; }
    // Device path without trailing backslash.
    [[nodiscard]] const std::u16string& DeviceRoot() const { return m_device; }

private:
    std::string m_host;
    std::u16string m_device;
};
