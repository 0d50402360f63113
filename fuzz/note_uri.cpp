// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the URI parser and the headline rules and checks what every
// caller relies on: no crash, a parsed URI answers consistently, and a headline never
// holds a character a file name must not have. The first byte picks how the rest is read:
// even = UTF-16 little-endian units (lone surrogates included), odd = one unit per byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/URIIterator.h"

namespace {

// Decodes each input once into UTF-16 text and gives that same text to two independent passes, one
// over the URI parser and one over the headline and file name functions. Each expectation in them
// goes through this function, which names the broken rule on stderr and aborts, so the run stops
// at the first failure.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "note_uri: %s\n", what);
        std::abort();
    }
}

// The selector byte never becomes text. Bytes 00 41 00 42 choose the wide form and give "A", since
// the lone 42 has no partner and is dropped; 01 41 42 gives "AB". Empty input has no selector byte
// to read and gives empty text.
std::u16string Decode(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (size == 0)
        return text;
    bool wide = (data[0] & 1) == 0;
    ++data;
    --size;
    if (wide) {
        for (size_t i = 0; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        text.assign(data, data + size);
    }
    return text;
}

bool HasForbidden(std::u16string_view text)
{
    return text.find_first_of(kInvalidFileChars) != std::u16string_view::npos;
}

void CheckURI(std::u16string_view text)
{
    NoteURI uri;
    if (!uri.Init(text)) {
        // The error code is read before any other call on the URI can replace it. A refused URI
        // ends the pass here, because the checks below need a parsed value.
        Check(GetLastError() == ERROR_INVALID_DATA, "refused URI without ERROR_INVALID_DATA");
        Check(uri.IsNull(), "refused URI left a value");
        return;
    }
    Check(uri.GetFullURI() == text, "URI text changed");
    std::u16string_view path = uri.GetPath();
    Check(!path.empty() && path.front() == u'/', "path does not start at the repository slash");
    Check(!(uri.IsRoot() && uri.IsLeaf()), "root and leaf at once");

    std::u16string repository, filePath, baseName;
    Check(uri.GetRepositoryName(repository), "repository name failed");
    Check(repository.find(u'/') == std::u16string::npos, "repository name holds a slash");
    Check(uri.GetFilePath(filePath), "file path failed");
    Check(filePath.find(u'/') == std::u16string::npos, "file path holds a slash");
    Check(uri.GetBaseName(baseName), "base name failed");
    Check(baseName.find(u'/') == std::u16string::npos, "base name holds a slash");

    NoteURI parent;
    Check(uri.GetParent(parent), "parent failed");
    std::u16string_view parentText = parent.GetFullURI();
    // Equal lengths are allowed, so a URI that already ends in a slash may be its own parent.
    Check(parentText.size() <= text.size() && text.substr(0, parentText.size()) == parentText,
        "parent is not a prefix");
    Check(parentText.back() == u'/', "parent is not a folder");
    Check(!parent.IsLeaf(), "parent is a leaf");

    URIIterator it(uri);
    Check(it.Init(), "iterator init failed");
    size_t steps = 0;
    for (it.First(); !it.AtEnd(); it.Next()) {
        Check(it.Get().size() <= uri.MaxSegmentLength(), "segment longer than the longest run");
        Check(it.Get().find(u'/') == std::u16string_view::npos, "segment holds a slash");
        // Turns an endless iteration into a reported failure: for a text of 20 units, the 21st
        // step aborts.
        Check(++steps <= text.size(), "iterator does not end");
    }

    NoteURI copy(uri);
    Check(copy.IsSameItem(uri), "copy is not the same item");
}

// The same text serves in turn as note content, as a path, as a finished headline and as a file
// name, so each function also meets input of the wrong sort.
void CheckHeadlines(std::u16string_view text)
{
    std::u16string headline;
    Check(GetHeadlineFromText(text, headline), "headline from text failed");
    Check(!headline.empty(), "empty headline from text");
    Check(!HasForbidden(headline), "forbidden character in headline");
    // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
    // view would end before it.
    Check(headline.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string::npos,
        "line end in headline");
    Check(headline.back() != u' ', "trailing space in headline");

    std::u16string fromPath;
    Check(GetHeadlineFromPath(text, fromPath), "headline from path failed");
    Check(fromPath.find(u'\\') == std::u16string::npos, "backslash in headline from path");
    Check(fromPath.size() <= text.size(), "headline from path grew");

    size_t stem = HeadlineStemLength(text);
    Check(stem <= text.size(), "stem longer than headline");
    Check(HeadlineStemLength(text.substr(0, stem)) <= stem, "stem of stem grew");
    Check(IsSameHeadlineStem(text, text), "headline differs from itself");
    std::u16string_view fitted = FitHeadlineToFileName(text);
    // substr clamps to the text's end, so a result longer than the text fails this comparison too.
    Check(fitted == text.substr(0, fitted.size()), "fitted headline is not a prefix");
    Check(IsSameHeadlineStem(fitted, text), "a name cut to fit would be renamed on save");

    int kind = GetNoteFileKind(text);
    // Relies on these two constants being the lowest and highest kinds; a kind added outside them
    // needs this range changed.
    Check(kind >= NOTE_FILE_NONE && kind <= NOTE_FILE_CARET, "kind out of range");
    Check(!HasForbidden(DropInvalidFileChars(text)), "forbidden character survived");

    NoteURI fromNotePath;
    // Unlike Init, which may refuse, this must succeed for every text, the empty one included.
    Check(fromNotePath.InitByNotePath(text), "URI from note path failed");
    Check(
        fromNotePath.GetFullURI().substr(0, kDefaultRepositoryURI.size()) == kDefaultRepositoryURI,
        "URI from note path outside the note store");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text = Decode(data, size);
    CheckURI(text);
    CheckHeadlines(text);
    return 0;
}
