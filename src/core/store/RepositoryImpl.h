// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The storage behind the Repository facade; the facade forwards each operation
// unchanged. See Repository.h for the results and codes.
#include <string>
#include <string_view>

#include "store/URIOption.h"

class NoteURI;
struct SaveReport;

class RepositoryImpl
{
public:
    virtual ~RepositoryImpl() = default;
    [[nodiscard]] virtual bool Init() = 0;
    [[nodiscard]] virtual bool Update(const NoteURI& uri, std::u16string_view text, NoteURI& newURI,
        std::u16string& headline, SaveReport* report)
        = 0;
    [[nodiscard]] virtual bool Create(
        const NoteURI& uri, std::u16string_view text, NoteURI& newURI, std::u16string& headline)
        = 0;
    [[nodiscard]] virtual bool NameNewNote(const NoteURI& folder, std::u16string_view text,
        const NoteURI* templateNote, NoteURI& uri, std::u16string& headline) const = 0;
    [[nodiscard]] virtual bool CreateFolder(
        const NoteURI& parent, std::u16string_view name, NoteURI& newURI)
        = 0;
    [[nodiscard]] virtual bool CopyFileInto(
        std::u16string_view sourcePath, const NoteURI& folder, std::u16string_view name)
        = 0;
    [[nodiscard]] virtual bool Delete(const NoteURI& uri, URIOption& option) = 0;
    [[nodiscard]] virtual bool Copy(
        const NoteURI& source, const NoteURI& destination, URIOption& option)
        = 0;
    [[nodiscard]] virtual bool Move(
        const NoteURI& source, const NoteURI& destination, URIOption& option)
        = 0;
    [[nodiscard]] virtual bool Rename(
        const NoteURI& uri, std::u16string_view newName, URIOption& option)
        = 0;
    [[nodiscard]] virtual bool GetHeadline(const NoteURI& uri, std::u16string& headline) = 0;
    // GetHeadline of a listed item when its name alone gives it (a view into `name`);
    // false when the note itself must be read.
    [[nodiscard]] virtual bool HeadlineOfName(
        std::u16string_view name, bool isFolder, std::u16string_view& headline) const
    {
        (void)name;
        (void)isFolder;
        (void)headline;
        return false;
    }
    [[nodiscard]] virtual bool GetOption(const NoteURI& uri, URIOption& option) = 0;
    [[nodiscard]] virtual bool SetOption(const NoteURI& uri, URIOption& option) = 0;
    [[nodiscard]] virtual bool GetPhysicalPath(const NoteURI& uri, std::u16string& path) = 0;
};
