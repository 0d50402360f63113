// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads vfolder.xml: every `vfolder` element that is complete goes to the listener as
// it ends (saved = true). Element and attribute names and `func` values are compared
// without case; flags count by presence. A semantic error (unknown element, element in
// the wrong place, missing or bad attribute) stops all building for the rest of the
// document; a malformed document stops at the fault. Definitions handed over before
// stay handed over. Nothing is reported to the person.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class PasswordManager;
class VFListener;

// What the XML parser said about a document it could not parse.
struct VFolderXmlParseError
{
    int code = 0; // the parser's error code, 0 when it parsed
    std::string text;
    uint64_t line = 0;
    uint64_t column = 0;
    // Whether every definition of the document was read: false after a parse fault, a
    // semantic error or nesting too deep, which stop the reading at that point.
    bool complete = false;
};

// Parses a whole document held in memory; the encoding is detected from the document
// itself. True when the parser accepted the document (semantic errors do not count).
// The find filters it builds get `passwordManager` and include encrypted notes.
[[nodiscard]] bool ReadVFolderXml(const void* data, size_t size, VFListener& listener,
    PasswordManager* passwordManager, VFolderXmlParseError* error = nullptr);

// Reads the file at `path` (a device path) and parses it. False when it cannot be
// opened or read, or does not parse.
[[nodiscard]] bool ReadVFolderXmlFile(std::u16string_view path, VFListener& listener,
    PasswordManager* passwordManager, VFolderXmlParseError* error = nullptr);
