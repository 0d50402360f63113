#include "vfolder/VFDirectoryGenerator.h"

#include <new>

#include "platform/LastError.h"
#include "store/DirectoryScanner.h"
#include "store/NoteFileNaming.h"
#include "store/NoteRoot.h"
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
    void PreDirectory(std::u16string_view) override
    {
        if (Cancelled())
            Stop(ERROR_CANCELLED);
    }

    void FoundFile(std::u16string_view name) override
    {
        if (Cancelled())
            return Stop(ERROR_CANCELLED);
        int kind = GetNoteFileKind(name);
        if (kind != NOTE_FILE_PLAIN && kind != NOTE_FILE_ENCRYPTED)
            return;
        if (kind == NOTE_FILE_ENCRYPTED && !m_checkEncrypt)
            return;
        try {
            // The note's path below the root, in the store's form (no leading backslash).
            std::u16string_view relative = std::u16string_view(GetPath()).substr(m_rootLength);
            auto record = std::make_unique<VFNote>();
            if (!MemoNoteFromPath(relative, record->note))
                return Stop(GetLastError());
            if (!record->note)
                return;
            record->displayName = name.size() > 4 ? name.substr(0, name.size() - 4) : u"";
            const FindData& entry = GetCurrentEntry();
            record->lastUpdate = entry.lastWriteTime;
            record->created = entry.creationTime;
            record->size = entry.size;
            record->detailsPending = m_detailsLater;
            if (!m_successor.Accept(std::move(record)))
                Stop(GetLastError());
        } catch (const std::bad_alloc&) {
            Stop(ERROR_NOT_ENOUGH_MEMORY);
        }
    }

private:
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
                DirectoryScanner::kWalkLinkedStart | walker.ListingFlags()))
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
