// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFolderXmlWriter.h"

#include <new>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "vfolder/VFolderDef.h"

namespace {

// Builds the text of vfolder.xml from the saved definitions and puts it on disk. Each block takes
// its inner lines from the definition's pipeline, and names are checked and escaped on the way.
// Writing goes through a temporary file, so a failure before the replacement leaves the old file
// as it was.
bool IsXmlChar(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

bool AppendXmlAttributeValue(std::u16string& out, std::u16string_view value)
{
    for (size_t i = 0; i < value.size(); ++i) {
        char16_t c = value[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A valid surrogate pair is copied whole: U+1F600 arrives as D83D DE00, and the extra
            // increment skips the second half. A half on its own cannot be encoded and fails the
            // value.
            if (i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
                out += c;
                out += value[++i];
                continue;
            }
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        if ((c >= 0xDC00 && c <= 0xDFFF) || !IsXmlChar(c)) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        // An apostrophe or ">" may stand as it is, because the value is enclosed in double quotes.
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        // The parser would turn these into spaces if they stood as they are.
        case u'\t':
            out += u"&#9;";
            break;
        case u'\n':
            out += u"&#10;";
            break;
        case u'\r':
            out += u"&#13;";
            break;
        default:
            out += c;
            break;
        }
    }
    return true;
}

bool AppendVFolderBlock(std::u16string& out, const VFolderDef& definition)
{
    if (!definition.head) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    out += u"<vfolder name=\"";
    if (!AppendXmlAttributeValue(out, definition.name))
        return false;
    out += u"\">\n";
    // The pipeline writes all its opening lines before the closing ones, which nests the elements.
    if (!definition.head->WriteOpenTag(out) || !definition.head->WriteCloseTag(out))
        return false;
    out += u"</vfolder>\n";
    return true;
}

bool BuildVFolderXml(const VFolderDef* definitions, size_t count, std::u16string& out)
{
    try {
        // Replaces what `out` held. After a failure it may contain part of the document, so use it
        // only when true is returned.
        out.assign(kVFolderXmlHeader);
        for (size_t i = 0; i < count; ++i) {
            if (definitions[i].saved && !AppendVFolderBlock(out, definitions[i]))
                return false;
        }
        out += kVFolderXmlTrailer;
        return true;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

bool WriteVFolderXmlFile(std::u16string_view path, std::u16string_view text)
{
    std::u16string tmpPath;
    std::vector<unsigned char> bytes;
    try {
        tmpPath.assign(path);
        tmpPath += u".tmp";
        bytes.reserve(text.size() * 2);
        // Low byte first, which is UTF-16LE: u'A' (0x0041) becomes 41 00.
        for (char16_t c : text) {
            bytes.push_back(static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The length is passed to WriteFile as 32 bits, so a larger size would be cut off.
    if (bytes.size() > UINT32_MAX) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }

    // CREATE_ALWAYS empties a temporary file left by an earlier attempt.
    FileHandle file = OpenFile(tmpPath, GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_ALWAYS);
    if (!file.IsValid())
        return false;
    bool written = WriteFile(file, bytes.data(), uint32_t(bytes.size())) && FlushFile(file);
    // Saved at once, because closing and deleting the file may change the last error.
    ErrorCode error = GetLastError();
    // The handle is closed before the file is moved over the old one or deleted.
    file.Close();
    // Only a complete, flushed file may take the old one's place.
    if (written && ReplaceFile(tmpPath, path))
        return true;
    // The write succeeded, so the error to report is the one from the replacement.
    if (written)
        error = GetLastError();
    (void)DeleteFile(tmpPath);
    SetLastError(error);
    return false;
}
