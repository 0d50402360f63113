#include "store/DirectoryScanner.h"

#include <new>

#include "platform/LastError.h"

namespace {

bool IsDotEntry(std::u16string_view name)
{
    return name == u"." || name == u"..";
}

// `folderPath` ends in a backslash; the link test needs the name itself.
bool IsLinkedFolder(std::u16string_view folderPath)
{
    while (!folderPath.empty() && folderPath.back() == u'\\')
        folderPath.remove_suffix(1);
    if (folderPath.empty())
        return false;
    uint32_t attributes = GetFileAttributes(folderPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

bool DirectoryScanner::Init(std::u16string_view rootPath, uint32_t flags)
{
    try {
        m_path.assign(rootPath);
        while (!m_path.empty() && m_path.back() == u'\\')
            m_path.pop_back();
        m_path.push_back(u'\\');
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    m_flags = flags;
    m_continue = true;
    return true;
}

bool DirectoryScanner::Scan()
{
    m_continue = true;
    InitialScan();
    if (m_continue && ((m_flags & kWalkLinkedStart) || !IsLinkedFolder(m_path)))
        WalkFolder();
    AfterScan();
    return m_continue;
}

void DirectoryScanner::WalkFolder()
{
    const size_t end = m_path.size();
    m_path.append(u"*.*");
    FindData data;
    FindHandle find = FindFirstFile(
        m_path, &data, (m_flags & kKindOnly) ? FindDetail::KindOnly : FindDetail::Full);
    m_path.resize(end);
    if (!find.IsValid())
        return;
    do {
        if (IsDotEntry(data.name))
            continue;
        m_entry = data;
        if (data.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(m_flags & kSkipFolders)) {
                m_path.append(data.name).push_back(u'\\');
                PreDirectory(data.name);
                if (m_continue && !(data.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    WalkFolder();
                m_entry = data;
                PostDirectory(data.name);
                m_path.resize(end);
            }
        } else if (!(m_flags & kSkipFiles)) {
            m_path.append(data.name);
            FoundFile(data.name);
            m_path.resize(end);
        }
        if (!m_continue)
            break;
    } while (FindNextFile(find, &data));
    find.Close();
    m_path.resize(end);
}
