// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pieces of path and URI text the note classes and the repository share.
// Relative and full paths use backslashes; URIs use slashes.
#include <string>
#include <string_view>

// Exact (case-sensitive) suffix test.
[[nodiscard]] bool EndsWith(std::u16string_view text, std::u16string_view suffix);
// Suffix test ignoring ASCII case (`suffix` in lower case).
[[nodiscard]] bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);
// A URI ending in "/" names a folder (or a repository's root).
[[nodiscard]] bool IsFolderURI(std::u16string_view uri);
// Up to and including the last backslash; empty when there is none.
[[nodiscard]] std::u16string_view FolderPrefix(std::u16string_view path);
// After the last backslash; the whole path when there is none.
[[nodiscard]] std::u16string_view LastPart(std::u16string_view path);
[[nodiscard]] std::u16string WithoutTrailingBackslashes(std::u16string_view path);
// True when a part between "/" or "\" is "." or "..", which would lead out of the
// folder the path names.
[[nodiscard]] bool HasDotSegment(std::u16string_view path);
// A name that starts with a dot is hidden: never listed, searched or walked into.
[[nodiscard]] inline bool IsHiddenName(std::u16string_view name)
{
    return !name.empty() && name.front() == u'.';
}
