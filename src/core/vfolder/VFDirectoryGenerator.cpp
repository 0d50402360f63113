// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFDirectoryGenerator.h"

#include <new>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "store/DirectoryScanner.h"
#include "store/NoteFileNaming.h"
#include "store/NoteRoot.h"
#include "store/StagingFiles.h"
#include "store/StorePath.h"
#include "vfolder/VFolderXmlWriter.h"
#include "vfolder/VFStore.h"

namespace {

// The walk: one VFNote per note file, handed to the generator's successor.
class NoteWalker : public DirectoryScanner
{
public:
    NoteWalker(
        VFStream& successor, size_t rootLength, bool checkEncrypt, const std::atomic<bool>* cancel)
        : m_successor(successor)
        , m_cancel(cancel)
        , m_rootLength(rootLength)
        , m_checkEncrypt(checkEncrypt)
        , m_detailsLater(successor.FillsNoteDetails())
    { }

    [[nodiscard]] uint32_t ListingFlags() const
    {
        return m_detailsLater ? DirectoryScanner::kKindOnly : 0;
    }

    [[nodiscard]] ErrorCode StopError() const { return m_error; }

protected:
    void InitialScan() override { m_folders.emplace_back(); }

    void PreDirectory(std::u16string_view) override
    {
        m_folders.emplace_back();
        if (Cancelled())
            Stop(ERROR_CANCELLED);
    }

    void PostDirectory(std::u16string_view) override { m_folders.pop_back(); }

    void FoundFile(std::u16string_view name) override
    {
        if (Cancelled())
            return Stop(ERROR_CANCELLED);
        int kind = GetNoteFileKind(name);
        if (kind != NOTE_FILE_PLAIN && kind != NOTE_FILE_ENCRYPTED)
            return NoteLeftover(name);
        if (kind == NOTE_FILE_ENCRYPTED && !m_checkEncrypt)
            return;
        try {
            // The note's path below the root, in the store's form (no leading backslash).
            std::u16string_view relative = std::u16string_view(GetPath()).substr(m_rootLength);
            auto record = std::make_unique<VFNote>();
            // A note that cannot be made (its path too long) is left out on its own.
            if (!MemoNoteFromPath(relative, record->note)) {
                if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
                    return Stop(ERROR_NOT_ENOUGH_MEMORY);
                m_successor.ReportUnreadable(relative);
                return;
            }
            if (!record->note)
                return;
            record->displayName = name.size() > 4 ? name.substr(0, name.size() - 4) : u"";
            const FindData& entry = GetCurrentEntry();
            record->lastUpdate = entry.lastWriteTime;
            record->created = entry.creationTime;
            record->size = entry.size;
            record->detailsPending = m_detailsLater;
            if (m_detailsLater)
                record->folder = CurrentFolder(name);
            if (!m_successor.Accept(std::move(record)))
                Stop(GetLastError());
        } catch (const std::bad_alloc&) {
            Stop(ERROR_NOT_ENOUGH_MEMORY);
        }
    }

    void FoundHidden(std::u16string_view name, bool isFolder) override
    {
        if (!isFolder)
            NoteLeftover(name);
    }

    // What a killed run left (a half-wiped note may hold plain text) goes once the walk is
    // over, as a listing of the folder removes it.
    void AfterScan() override
    {
        for (const std::u16string& folder : m_leftoverFolders)
            (void)CleanStagingLeftovers(folder);
    }

    // A folder that cannot be listed is reported like an unreadable note; the walk goes on.
    void OnWalkError(ErrorCode) override
    {
        m_successor.ReportUnreadable(std::u16string_view(GetPath()).substr(m_rootLength));
    }

private:
    // The folder being listed, held open from its first note on for the stage that
    // reads the notes; null when it cannot be (the stage then reads by full path).
    struct OpenedFolder
    {
        bool tried = false;
        std::shared_ptr<const FolderReader> reader;
    };

    std::shared_ptr<const FolderReader> CurrentFolder(std::u16string_view name)
    {
        OpenedFolder& folder = m_folders.back();
        if (!folder.tried) {
            folder.tried = true;
            const std::u16string& path = GetPath(); // the note's full path
            folder.reader = FolderReader::Open(
                std::u16string_view(path).substr(0, path.size() - name.size()));
        }
        return folder.reader;
    }

    // Remembers the folder of one of our leftover files, to be cleaned after the walk.
    void NoteLeftover(std::u16string_view name)
    {
        if (!IsStagingFileName(name))
            return;
        std::u16string_view folder = FolderPrefix(GetPath());
        if (m_leftoverFolders.empty() || m_leftoverFolders.back() != folder)
            m_leftoverFolders.emplace_back(folder);
    }

    [[nodiscard]] bool Cancelled() const
    {
        return m_cancel && m_cancel->load(std::memory_order_relaxed);
    }

    void Stop(ErrorCode error)
    {
        m_error = error;
        StopScan();
    }

    VFStream& m_successor;
    const std::atomic<bool>* m_cancel;
    size_t m_rootLength;
    bool m_checkEncrypt;
    bool m_detailsLater;
    ErrorCode m_error = ERROR_SUCCESS;
    std::vector<OpenedFolder> m_folders; // the root, then each subfolder entered
    std::vector<std::u16string> m_leftoverFolders;
};

} // namespace

VFDirectoryGenerator::VFDirectoryGenerator(std::u16string_view folder, bool checkEncrypt)
    : m_folder(folder)
    , m_checkEncrypt(checkEncrypt)
{ }

std::u16string VFDirectoryGenerator::StartPath(
    std::u16string_view rootFolder, std::u16string_view folder)
{
    std::u16string path(rootFolder);
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    if (folder.empty() || folder.front() != u'\\')
        path += u'\\';
    path += folder;
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    path += u'\\';
    return path;
}

bool VFDirectoryGenerator::Run(const std::atomic<bool>* cancel)
{
    VFStream* successor = GetSuccessor();
    if (!successor) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    try {
        std::u16string root(NoteRootFolder());
        while (!root.empty() && root.back() == u'\\')
            root.pop_back();
        NoteWalker walker(*successor, root.size() + 1, m_checkEncrypt, cancel);
        // The walk only reads: a source folder that is itself a link (or a root folder
        // kept as one) is listed, while links below it are not followed.
        if (!walker.Init(StartPath(root, m_folder),
                DirectoryScanner::kWalkLinkedStart | DirectoryScanner::kListAhead
                    | walker.ListingFlags()))
            return false;
        if (walker.Scan())
            return true;
        SetLastError(walker.StopError());
        return false;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool VFDirectoryGenerator::Accept(std::unique_ptr<VFNote>)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
}

std::unique_ptr<VFStream> VFDirectoryGenerator::Clone(VFStore*& store) const
{
    return ClonePipeline(store);
}

std::unique_ptr<VFDirectoryGenerator> VFDirectoryGenerator::ClonePipeline(VFStore*& store) const
{
    return CloneStage<VFDirectoryGenerator>(
        store, [this] { return std::make_unique<VFDirectoryGenerator>(m_folder, m_checkEncrypt); });
}

bool VFDirectoryGenerator::WriteOpenTag(std::u16string& out) const
{
    if (!WriteSuccessorOpenTag(out))
        return false;
    out += u"<src folder=\"";
    if (!AppendXmlAttributeValue(out, m_folder))
        return false;
    out += u"\"";
    if (m_checkEncrypt)
        out += u" checkencrypt='True'";
    out += u"/>\n";
    return true;
}

bool VFDirectoryGenerator::WriteCloseTag(std::u16string& out) const
{
    return WriteSuccessorCloseTag(out);
}

bool RunPipeline(VFDirectoryGenerator& head, const std::atomic<bool>* cancel)
{
    head.SetCancelFlag(cancel);
    bool ok = head.Prepare() && head.Run(cancel) && head.Flush();
    head.SetCancelFlag(nullptr);
    return ok;
}
