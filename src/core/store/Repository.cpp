// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Repository.h"

#include <new>

#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "platform/Trash.h"
#include "store/LocalFileRepository.h"
#include "store/NoteFileNaming.h"
#include "store/NoteRoot.h"
#include "store/NoteURI.h"

// Guards and forwards the note store's operations to a single implementation object, which exists
// only after a successful Init. Most calls first pass CheckOpen and then go on unchanged.
// Restoring from the trash, caret positions and the choice of a folder for new items are handled
// here, from the root path or the URI alone. The implementation is given a pointer to m_context,
// so the options and password manager set here are shared with it.
Repository& Repository::Instance()
{
    static Repository instance;
    return instance;
}

Repository::Repository() = default;
// Members go in reverse order of declaration, so m_impl is destroyed before the m_context it was
// given a pointer to.
Repository::~Repository() = default;

void Repository::ResetForTests()
{
    m_impl.reset();
    m_root.clear();
    m_context = RepositoryContext {};
}

bool Repository::Init(std::u16string_view rootFolder, const RepositoryOptions& options)
{
    // "D:\notes\\" becomes "D:\notes"; a root of nothing but backslashes ends up empty.
    while (!rootFolder.empty() && rootFolder.back() == u'\\')
        rootFolder.remove_suffix(1);
    std::unique_ptr<RepositoryImpl> impl;
    try {
        impl = std::make_unique<LocalFileRepository>(rootFolder, &m_context);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The new store is opened before any member changes, so a failed reopening keeps the previous
    // store, root and options. During this call m_context still holds the earlier options.
    if (!impl->Init())
        return false;
    m_context.options = options;
    m_root.assign(rootFolder);
    m_impl = std::move(impl);
    return true;
}

void Repository::SetPasswordManager(PasswordManager* passwordManager)
{
    m_context.passwordManager = passwordManager;
}

// Stands left of && in the forwarding methods, so a null m_impl is never dereferenced.
bool Repository::CheckOpen() const
{
    if (m_impl)
        return true;
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
}

bool Repository::Update(const NoteURI& uri, std::u16string_view text, NoteURI& newURI,
    std::u16string& headline, SaveReport* report)
{
    return CheckOpen() && m_impl->Update(uri, text, newURI, headline, report);
}

bool Repository::Create(
    const NoteURI& uri, std::u16string_view text, NoteURI& newURI, std::u16string& headline)
{
    return CheckOpen() && m_impl->Create(uri, text, newURI, headline);
}

bool Repository::NameNewNote(const NoteURI& folder, std::u16string_view text,
    const NoteURI* templateNote, NoteURI& uri, std::u16string& headline) const
{
    return CheckOpen() && m_impl->NameNewNote(folder, text, templateNote, uri, headline);
}

bool Repository::CreateFolder(const NoteURI& parent, std::u16string_view name, NoteURI& newURI)
{
    return CheckOpen() && m_impl->CreateFolder(parent, name, newURI);
}

bool Repository::CopyFileInto(
    std::u16string_view sourcePath, const NoteURI& folder, std::u16string_view name)
{
    return CheckOpen() && m_impl->CopyFileInto(sourcePath, folder, name);
}

bool Repository::Delete(const NoteURI& uri, URIOption& option)
{
    return CheckOpen() && m_impl->Delete(uri, option);
}

bool Repository::Restore(const TrashEntry& trashed)
{
    if (!CheckOpen())
        return false;
    // The added "/" makes the prefix end at a whole folder name: with root "/home/notes",
    // "/home/notes2/a.txt" is refused. The size test also refuses a path that is just the root and
    // its slash.
    std::string root = ToHostPath(m_root) + "/";
    if (trashed.originalPath.compare(0, root.size(), root) != 0
        || trashed.originalPath.size() == root.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return RestoreFromTrash(trashed);
}

bool Repository::Copy(const NoteURI& source, const NoteURI& destination, URIOption& option)
{
    return CheckOpen() && m_impl->Copy(source, destination, option);
}

bool Repository::Move(const NoteURI& source, const NoteURI& destination, URIOption& option)
{
    return CheckOpen() && m_impl->Move(source, destination, option);
}

bool Repository::Rename(const NoteURI& uri, std::u16string_view newName, URIOption& option)
{
    return CheckOpen() && m_impl->Rename(uri, newName, option);
}

bool Repository::GetHeadline(const NoteURI& uri, std::u16string& headline)
{
    return CheckOpen() && m_impl->GetHeadline(uri, headline);
}

bool Repository::HeadlineOfName(
    std::u16string_view name, bool isFolder, std::u16string_view& headline) const
{
    // Tests m_impl directly rather than through CheckOpen, so a closed store gives false without
    // setting the last error.
    return m_impl && m_impl->HeadlineOfName(name, isFolder, headline);
}

bool Repository::GetOption(const NoteURI& uri, URIOption& option)
{
    return CheckOpen() && m_impl->GetOption(uri, option);
}

bool Repository::SetOption(const NoteURI& uri, URIOption& option)
{
    return CheckOpen() && m_impl->SetOption(uri, option);
}

bool Repository::GetPhysicalPath(const NoteURI& uri, std::u16string& path)
{
    return CheckOpen() && m_impl->GetPhysicalPath(uri, path);
}

bool Repository::SaveCaretPos(const NoteURI& note, int32_t position)
{
    std::u16string relative;
    // The "::" picks the free function; without it the name would find this member instead.
    return CheckOpen() && note.GetFilePath(relative) && ::SaveCaretPos(m_root, relative, position);
}

bool Repository::LoadCaretPos(const NoteURI& note, int32_t& position)
{
    // Set first, so a closed store or a URI without a file path still yields 0.
    position = 0;
    std::u16string relative;
    return CheckOpen() && note.GetFilePath(relative) && ::LoadCaretPos(m_root, relative, position);
}

bool Repository::IsEncrypted(const NoteURI& uri)
{
    // False also covers a failed query, so it does not prove that the note is plain.
    URIOption option(URIOption::kEncryption);
    return GetOption(uri, option) && option.isEncrypted;
}

bool Repository::GetAttachURI(const NoteURI& selected, NoteURI& folder)
{
    if (selected.IsNull()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (!selected.IsLeaf()) {
        folder = selected;
        return true;
    }
    return selected.GetParent(folder);
}

namespace {
NoteRootSource g_noteRootFallback = nullptr;
} // namespace

void SetNoteRootFallback(NoteRootSource source)
{
    g_noteRootFallback = source;
}

// An open store wins over the fallback, and with neither the result is empty. The store's view
// points into its root string, so it must not be kept across another Init or ResetForTests.
std::u16string_view NoteRootFolder()
{
    Repository& repository = Repository::Instance();
    if (repository.IsOpen())
        return repository.RootFolder();
    return g_noteRootFallback ? g_noteRootFallback() : std::u16string_view();
}
