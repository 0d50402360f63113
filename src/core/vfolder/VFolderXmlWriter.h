// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes vfolder.xml: UTF-16 little-endian without a byte-order mark, LF line ends, no
// indentation, one `vfolder` block per saved definition.
#include <cstddef>
#include <string>
#include <string_view>

struct VFolderDef;

inline constexpr std::u16string_view kVFolderXmlHeader
    = u"<?xml version='1.0' encoding='UTF-16'?>\n"
      u"<!DOCTYPE folders SYSTEM \"VELLU_vfolder.dtd\">\n"
      u"<folders>\n";
inline constexpr std::u16string_view kVFolderXmlTrailer = u"</folders>\n";

// Appends `value` for a double-quoted attribute: "&", "<" and '"' as entities, tab, LF
// and CR as character references (so the parser gives them back unchanged), every
// other character as it is. False (ERROR_INVALID_DATA) for a character XML cannot hold
// (other control characters, an unpaired surrogate, U+FFFE, U+FFFF).
[[nodiscard]] bool AppendXmlAttributeValue(std::u16string& out, std::u16string_view value);

// One definition's block: the `vfolder` line, the pipeline's opening lines (the last
// filter first, `src` last), its closing lines, "</vfolder>\n".
[[nodiscard]] bool AppendVFolderBlock(std::u16string& out, const VFolderDef& definition);

// The whole file's text: the header, a block per saved definition, the trailer.
[[nodiscard]] bool BuildVFolderXml(
    const VFolderDef* definitions, size_t count, std::u16string& out);

// Writes `text` as UTF-16LE to path + ".tmp", flushes it and moves it over `path` in
// one step. On failure the file at `path` is as it was and the ".tmp" is removed.
[[nodiscard]] bool WriteVFolderXmlFile(std::u16string_view path, std::u16string_view text);
