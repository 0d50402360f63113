// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFManager.h"

#include <new>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/Repository.h"
#include "vfolder/VFolderXmlReader.h"
#include "vfolder/VFolderXmlWriter.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFText.h"

namespace {
// Lists, creates and saves virtual folder definitions, each a chain of filter stages owned through
// its head. Enumerate reads the definition file and then hands out clones of the definitions held
// in memory, so a listener gets chains of its own. CreateGrepFolder adds to the list in memory.
// Save replaces that list with the caller's unsaved records and writes the XML text built from the
// caller's definitions.
constexpr std::u16string_view kDefinitionFileName = u"vfolder.xml";

PasswordManager* CurrentPasswordManager()
{
    return Repository::Instance().GetPasswordManager();
}

// Hands a clone of `definition` to the listener; false when the clone fails, and
// `answer` gets the listener's answer.
bool HandOverClone(const VFolderDef& definition, bool saved, VFListener& listener, bool& answer)
{
    // The listener becomes the owner of the copied chain through its head, while the store goes
    // along as a plain pointer without ownership.
    VFolderDef copy;
    if (!definition.CloneInto(copy))
        return false;
    answer = listener.AddFolder(copy.name, saved, std::move(copy.head), copy.store);
    return true;
}
} // namespace

bool VFManager::Init()
{
    m_counter = 0;
    Clear();
    return true;
}

std::u16string VFManager::DefinitionFilePath()
{
    return ProgramFolder() + std::u16string(kDefinitionFileName);
}

bool VFManager::Enumerate(VFListener& listener)
{
    try {
        std::u16string path = DefinitionFilePath();
        // A missing or malformed file is not reported; what was read before a fault stays.
        m_lastReadError = VFolderXmlParseError {};
        (void)ReadVFolderXmlFile(path, listener, CurrentPasswordManager(), &m_lastReadError);
        // A missing file also leaves the complete flag unset, so the attributes are asked as well:
        // only a file that is there can count as incomplete.
        m_lastReadIncomplete
            = !m_lastReadError.complete && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
        for (const auto& definition : m_unsaved) {
            bool answer = true;
            if (!HandOverClone(*definition, false, listener, answer))
                return false;
            if (!answer)
                break;
        }
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool VFManager::EnumerateOne(const VFolderDef& definition, VFListener& listener)
{
    try {
        bool answer = true;
        // The listener's answer is dropped, since with a single definition there is no listing
        // left to stop.
        return HandOverClone(definition, definition.saved, listener, answer);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

namespace {

// Reads nothing into the program: only whether the whole file can be read.
class NullListener : public VFListener
{
public:
    bool AddFolder(
        std::u16string_view, bool, std::unique_ptr<VFDirectoryGenerator>, VFStore*) override
    {
        // True asks for the next definition, so the check goes on through the whole file.
        return true;
    }
};

// A file that did not read completely still holds definitions the program never saw:
// before it is written over it is kept beside, as "vfolder.xml.bak" or, when that is
// taken, the first free "vfolder.xml.bak.N". False when it could not be kept.
bool KeepIncompleteFile(const std::u16string& path, std::optional<std::u16string>& backup)
{
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return true;
    NullListener ignore;
    VFolderXmlParseError result;
    (void)ReadVFolderXmlFile(path, ignore, nullptr, &result);
    if (result.complete)
        return true;
    std::u16string target = path + u".bak";
    // CopyFile is told to fail on an existing target, so an earlier copy is not overwritten. With
    // .bak and .bak.1 taken, the first two passes end in ERROR_FILE_EXISTS and the third copies to
    // .bak.2. A different error ends the search at once, as another name would not help.
    for (uint32_t number = 1; number < 10000; ++number) {
        if (CopyFile(path, target, true)) {
            backup = target;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
        target = path + u".bak.";
        AppendDecimal(target, number);
    }
    return false;
}

} // namespace

// The text is built first because the chains are moved out of the caller's unsaved records further
// down. The old unsaved list is destroyed on the way, so pointers from CreateGrepFolder or
// GetUnsaved dangle afterwards, and the definitions passed in must not be records of that list.
bool VFManager::Save(VFolderDef* definitions, size_t count, std::optional<std::u16string>* backup)
{
    if (backup)
        backup->reset();
    std::u16string text;
    bool built = false;
    std::u16string path;
    try {
        path = DefinitionFilePath();
        built = BuildVFolderXml(definitions, count, text);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    // Taken before the list is rebuilt, which may change the last error; it is used only when
    // building failed.
    ErrorCode buildError = GetLastError();

    // The unsaved list follows the caller's list whatever happens to the file, so that
    // definitions held only in memory are never lost.
    Clear();
    try {
        // With the room reserved up front, push_back cannot fail after a definition has been moved
        // out of the caller's record.
        m_unsaved.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            VFolderDef& definition = definitions[i];
            if (definition.saved || !definition.head)
                continue;
            // The record is allocated before anything is moved, so running out of memory here
            // leaves this definition whole with the caller.
            auto record = std::make_unique<VFolderDef>();
            record->name = std::move(definition.name);
            record->saved = false;
            record->head = std::move(definition.head);
            record->store = definition.store;
            // A moved-from string has no defined content, hence the clear. The store pointer must
            // go too, as its chain now belongs to the record.
            definition.name.clear();
            definition.store = nullptr;
            m_unsaved.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }

    if (!built) {
        SetLastError(buildError);
        return false;
    }
    std::optional<std::u16string> kept;
    if (!KeepIncompleteFile(path, kept))
        return false; // never written over without its copy
    if (backup)
        *backup = kept;
    return WriteVFolderXmlFile(path, text);
}

std::optional<std::u16string> VFManager::NewName()
{
    try {
        std::u16string name = VFMessage(kMsgGrepResult);
        // The counter grows before use, so the first name after Init ends in 001. The zeros are
        // added by hand: 7 gives 007, 42 gives 042, and 100 or more gets none.
        uint32_t number = ++m_counter;
        if (number < 100)
            name += u'0';
        if (number < 10)
            name += u'0';
        AppendDecimal(name, number);
        return name;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return std::nullopt;
    }
}

VFolderDef* VFManager::CreateGrepFolder(const char16_t* folder, const char16_t* pattern,
    bool caseSensitive, bool includeEncrypted, bool fileNameMode, bool invert)
{
    if (!folder || !pattern) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    try {
        auto head = std::make_unique<VFDirectoryGenerator>(folder, includeEncrypted);
        std::unique_ptr<VFRegexFilter> filter = VFRegexFilter::Create(pattern, caseSensitive,
            includeEncrypted, fileNameMode, invert, CurrentPasswordManager());
        if (!filter)
            return nullptr;
        auto store = std::make_unique<VFStore>();
        // The plain pointer is taken before ownership moves into the filter; moving a unique_ptr
        // does not move the stage, so the pointer stays good as long as the chain lives.
        VFStore* storePointer = store.get();
        filter->SetSuccessor(std::move(store));
        head->SetSuccessor(std::move(filter));

        // The name is drawn only after the filter exists, so a pattern that does not compile uses
        // up no number.
        std::optional<std::u16string> name = NewName();
        if (!name)
            return nullptr;
        auto record = std::make_unique<VFolderDef>();
        record->name = std::move(*name);
        record->saved = false;
        record->head = std::move(head);
        record->store = storePointer;
        m_unsaved.push_back(std::move(record));
        // The list holds pointers to the records, so this address survives later growth of the
        // list; it ends with Clear or Save.
        return m_unsaved.back().get();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

void VFManager::Clear()
{
    m_unsaved.clear();
}
