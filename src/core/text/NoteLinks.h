// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The links in a line of note text: web addresses (http, https, ftp), "mailto:",
// "file:", and links to notes of the tree ("note:Work/plan.txt" relative to the root,
// or the note's own "vellu://default/..." address). A link starts where a word starts
// and ends before white space, a quote or an angle bracket; a closing punctuation mark
// or an unmatched bracket after it belongs to the sentence, not to the link.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NoteLink
{
    enum class Kind { Web, Mail, File, Note };
    size_t start = 0;
    size_t length = 0;
    Kind kind = Kind::Web;
};

// Every link of `line`, left to right, none overlapping.
[[nodiscard]] std::vector<NoteLink> FindNoteLinks(std::u16string_view line);
// The link that holds the character at `column` (or ends just before it), if any.
[[nodiscard]] std::optional<NoteLink> NoteLinkAt(std::u16string_view line, size_t column);
// The "vellu://default/..." address a note link names. "%XX" escapes are decoded (a
// space is "%20"). Nothing for a link that would leave the root (a "." or ".." part, a
// backslash, an empty part) or that names another repository.
[[nodiscard]] std::optional<std::u16string> NoteLinkTarget(std::u16string_view link);
