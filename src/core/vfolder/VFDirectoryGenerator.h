// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The first stage of every pipeline (element `src`): walks a folder below the root
// folder ("TopDir") depth first, in the order the file system lists entries, and sends
// one VFNote per note file to its successor. Encrypted notes only with check-encrypt.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "vfolder/VFStream.h"

class VFDirectoryGenerator : public VFStream
{
public:
    // `folder` is relative to the root folder; a leading backslash is optional,
    // trailing ones are ignored, the empty text is the root folder itself.
    VFDirectoryGenerator(std::u16string_view folder, bool checkEncrypt);

    // Walks the folder. False without a successor (ERROR_INVALID_FUNCTION), when a
    // note cannot be made or the successor refuses one (with the last error then), or
    // when `cancel` (if given) is set during the walk (ERROR_CANCELLED).
    [[nodiscard]] bool Run(const std::atomic<bool>* cancel = nullptr);

    // The generator accepts nothing.
    [[nodiscard]] bool Accept(std::unique_ptr<VFNote> note) override;
    [[nodiscard]] std::unique_ptr<VFStream> Clone(VFStore*& store) const override;
    // The same as Clone, typed as the pipeline's head.
    [[nodiscard]] std::unique_ptr<VFDirectoryGenerator> ClonePipeline(VFStore*& store) const;
    // The `src` line; the generator has no closing line.
    [[nodiscard]] bool WriteOpenTag(std::u16string& out) const override;
    [[nodiscard]] bool WriteCloseTag(std::u16string& out) const override;
    [[nodiscard]] std::optional<std::u16string> GetFilterType() const override { return {}; }
    [[nodiscard]] bool GetCondition(std::u16string&) const override { return false; }

    [[nodiscard]] const std::u16string& GetFolder() const { return m_folder; }
    void SetFolder(std::u16string_view folder) { m_folder = folder; }
    [[nodiscard]] bool IsCheckEncrypt() const { return m_checkEncrypt; }
    void SetCheckEncrypt(bool on) { m_checkEncrypt = on; }

    // The full path the walk starts at (with one trailing backslash) for a root folder.
    [[nodiscard]] static std::u16string StartPath(
        std::u16string_view rootFolder, std::u16string_view folder);

private:
    std::u16string m_folder;
    bool m_checkEncrypt = false;
};

// One run of a whole pipeline, as its consumer performs it: Prepare, Run, Flush.
// The results are then in the pipeline's store. May run on a worker thread; another
// thread may set `cancel` to stop the walk (ERROR_CANCELLED).
[[nodiscard]] bool RunPipeline(
    VFDirectoryGenerator& head, const std::atomic<bool>* cancel = nullptr);
