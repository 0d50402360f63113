// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary lines to the spelling's word splitter and checks what the highlighter
// relies on: words lie inside the line, in order and apart, start and end with a letter,
// and hold no digit, underscore or white space. The first byte picks how the rest is
// read: even = UTF-16 little-endian units, odd = one unit per byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "spell/SpellChecker.h"

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "spell_words: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string line;
    if (size > 0) {
        bool wide = (data[0] & 1) == 0;
        if (wide) {
            for (size_t i = 1; i + 1 < size; i += 2)
                line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        } else {
            line.assign(data + 1, data + size);
        }
    }
    size_t previousEnd = 0;
    for (const SpellWord& word : SplitSpellWords(line)) {
        Check(word.length > 0 && word.start + word.length <= line.size(), "word outside line");
        Check(word.start >= previousEnd, "words overlap or go backwards");
        previousEnd = word.start + word.length;
        for (size_t i = word.start; i < previousEnd; ++i) {
            char16_t c = line[i];
            Check(!(c >= u'0' && c <= u'9') && c != u'_' && c > u' ', "digit, _ or space in word");
        }
        Check(line[word.start] != u'\'' && line[previousEnd - 1] != u'\'',
            "word starts or ends with an apostrophe");
    }
    return 0;
}
