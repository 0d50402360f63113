// SPDX-License-Identifier: GPL-3.0-or-later
#include "spell/SpellChecker.h"

#include <hunspell.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/XdgDirs.h"

namespace {

// Finds Hunspell dictionaries, picks one, and checks and corrects UTF-16 words with it.
// FindSpellDictionaries lists the usable file pairs, ChooseDictionary returns an index into that
// list, and Open loads a pair. SplitSpellWords gives the places of the words in a line, in the
// form Check and Suggest take them. Words accepted through the personal list, Add or Ignore
// outlast a change of dictionary, while the remembered answers in m_answers are dropped with it.
// With no dictionary open, Check calls every word right and Suggest returns nothing.
bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string LanguageOf(std::string_view locale)
{
    // "en_GB.UTF-8@euro" -> "en_GB"
    size_t end = locale.find_first_of(".@");
    return std::string(locale.substr(0, end));
}

// Works on single UTF-16 units. Both halves of a surrogate pair fall in the upper range, so a
// character beyond U+FFFF counts as two letters and is not split. The gap from 0x2000 to 0x303F
// keeps general punctuation, such as dashes and curly quotes, out of words.
bool IsLetter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    // Latin-1 and beyond: letters, apart from the signs and the multiplication marks.
    return (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000) || (c >= 0x3040 && c < 0xFFF0);
}

// Accepts the typewriter apostrophe and the curly one, U+2019. Neither is a letter to IsLetter, so
// SplitSpellWords has to allow them inside a word.
bool IsApostrophe(char16_t c)
{
    return c == u'\'' || c == 0x2019;
}

// The first byte carries the length mark and the top bits, each later byte six more bits. U+2019
// takes three bytes: E2 80 99.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of `i` skips the second half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            // A half without its partner has no UTF-8 form, so U+FFFD stands in for it.
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte tell the length of the sequence; 0 marks a byte that
        // cannot start one.
        size_t count = lead < 0x80 ? 1
            : (lead >> 5) == 6     ? 2
            : (lead >> 4) == 14    ? 3
            : (lead >> 3) == 30    ? 4
                                   : 0;
        // A bad first byte or a sequence cut off by the end of the text becomes one U+FFFD. Only
        // one byte is skipped, so reading resumes at the very next one.
        if (count == 0 || i + count > text.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // The mask strips the length mark from the first byte. For E2 80 99 it is 0x0F, leaving 2,
        // and the two later bytes bring the code to 0x80 and then 0x2019.
        char32_t code = count == 1 ? lead : lead & (0xFF >> (count + 1));
        for (size_t k = 1; k < count; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += count;
    }
    return out;
}

} // namespace

// The order of `folders` is the order of preference: a language found in an earlier folder hides
// the same one in later folders. A folder that cannot be opened is passed over.
std::vector<SpellDictionary> FindSpellDictionaries(const std::vector<std::string>& folders)
{
    std::vector<SpellDictionary> found;
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        std::vector<SpellDictionary> here;
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // The length test also leaves out a file named just ".aff", which would give an empty
            // language.
            if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".aff") != 0)
                continue;
            std::string language = name.substr(0, name.size() - 4);
            std::string affPath = folder;
            affPath += '/';
            affPath += name;
            std::string dicPath = folder;
            dicPath += '/';
            dicPath += language;
            dicPath += ".dic";
            SpellDictionary dictionary { language, std::move(affPath), std::move(dicPath) };
            if (IsRegularFile(dictionary.affPath) && IsRegularFile(dictionary.dicPath))
                here.push_back(std::move(dictionary));
        }
        ::closedir(dir);
        // readdir promises no order, so sorting makes the list, and with it the choice by prefix
        // in ChooseDictionary, the same on each run.
        std::sort(here.begin(), here.end(), [](const SpellDictionary& a, const SpellDictionary& b) {
            return a.language < b.language;
        });
        for (SpellDictionary& dictionary : here) {
            bool known = std::any_of(found.begin(), found.end(),
                [&](const SpellDictionary& d) { return d.language == dictionary.language; });
            if (!known)
                found.push_back(std::move(dictionary));
        }
    }
    return found;
}

std::vector<std::string> DefaultDictionaryFolders()
{
    return { HostDataHome() + "/vellu/dictionaries", "/usr/share/hunspell" };
}

// Follows the POSIX precedence for message locales; a variable set to an empty string counts as
// unset.
std::string SystemLocale()
{
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

// Returns an index into `dictionaries`, or -1 when nothing fits. A wanted language that is not
// installed falls through to the locale.
int ChooseDictionary(const std::vector<SpellDictionary>& dictionaries, std::string_view wanted,
    std::string_view locale)
{
    auto find = [&](auto matches) -> int {
        for (size_t i = 0; i < dictionaries.size(); ++i)
            if (matches(dictionaries[i].language))
                return int(i);
        return -1;
    };
    if (!wanted.empty())
        if (int i = find([&](const std::string& l) { return l == wanted; }); i >= 0)
            return i;
    std::string language = LanguageOf(locale);
    // "C.UTF-8" ends here too, as LanguageOf has cut it to "C". These locales name no language to
    // look for.
    if (language.empty() || language == "C" || language == "POSIX")
        return -1;
    if (int i = find([&](const std::string& l) { return l == language; }); i >= 0)
        return i;
    // The last resort is another region of the same language. For "de_AT" the prefix is "de_",
    // which accepts "de_DE" or a plain "de"; the first in the list wins.
    std::string prefix = language.substr(0, language.find('_')) + "_";
    return find([&](const std::string& l) {
        return l.compare(0, prefix.size(), prefix) == 0 || l == prefix.substr(0, prefix.size() - 1);
    });
}

SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

bool SpellChecker::Open(const SpellDictionary& dictionary)
{
    // Closing first means that a failed Open leaves no dictionary loaded, rather than the previous
    // one.
    Close();
    // Hunspell reports unreadable files only through empty results: check first.
    if (!IsRegularFile(dictionary.affPath) || !IsRegularFile(dictionary.dicPath))
        return false;
    std::ifstream aff(dictionary.affPath);
    std::ifstream dic(dictionary.dicPath);
    if (!aff || !dic)
        return false;
    m_hunspell = std::make_unique<Hunspell>(dictionary.affPath.c_str(), dictionary.dicPath.c_str());
    std::string encoding = m_hunspell->get_dict_encoding();
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
        [](unsigned char c) { return char(std::toupper(c)); });
    // Encode and Decode both depend on this flag, so it has to be set before any word is checked.
    m_utf8 = encoding == "UTF-8" || encoding == "UTF8";
    m_language = dictionary.language;
    return true;
}

// The remembered answers hold for this dictionary only. m_accepted is kept, as those words are
// right in any language.
void SpellChecker::Close()
{
    m_answers.clear();
    m_hunspell.reset();
    m_language.clear();
}

// Adds to the accepted words without removing earlier ones. The file holds one UTF-8 word a line;
// one that cannot be read adds nothing, but its path is still kept for Add.
void SpellChecker::SetPersonalList(std::string hostPath)
{
    m_personalPath = std::move(hostPath);
    std::ifstream in(m_personalPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            m_accepted.insert(FromUtf8(line));
    }
}

// On false, `out` may hold the first part of the word, so callers must test the result before
// using it.
bool SpellChecker::Encode(std::u16string_view word, std::string& out) const
{
    if (m_utf8) {
        out = ToUtf8(word);
        return true;
    }
    out.clear();
    for (char16_t c : word) {
        if (c > 0xFF)
            return false;
        out += char(c);
    }
    return true;
}

std::u16string SpellChecker::Decode(const std::string& text) const
{
    if (m_utf8)
        return FromUtf8(text);
    std::u16string out;
    for (char c : text)
        out += char16_t(static_cast<unsigned char>(c));
    return out;
}

bool SpellChecker::Check(std::u16string_view word) const
{
    // Accepted words are looked up before the remembered answers, so a word once judged wrong
    // turns right as soon as Add or Ignore takes it, with no need to clear m_answers.
    if (!m_hunspell || word.empty() || m_accepted.count(std::u16string(word)))
        return true;
    std::u16string key(word);
    if (auto known = m_answers.find(key); known != m_answers.end())
        return known->second;
    std::string encoded;
    // A word the dictionary's encoding cannot hold is none of its words to judge.
    bool right = !Encode(word, encoded) || m_hunspell->spell(encoded);
    // Bounded: a note of random letters must not grow it without end.
    if (m_answers.size() > 200000)
        m_answers.clear();
    m_answers.emplace(std::move(key), right);
    return right;
}

// The result is empty when no dictionary is open, the word cannot be encoded or Hunspell has no
// proposal.
std::vector<std::u16string> SpellChecker::Suggest(std::u16string_view word) const
{
    std::vector<std::u16string> out;
    std::string encoded;
    if (!m_hunspell || !Encode(word, encoded))
        return out;
    for (const std::string& suggestion : m_hunspell->suggest(encoded))
        out.push_back(Decode(suggestion));
    return out;
}

// The word is accepted at once, even when the result is false: that only tells that it was not
// stored, because no list is set or the write failed.
bool SpellChecker::Add(std::u16string_view word)
{
    if (word.empty())
        return true;
    m_accepted.insert(std::u16string(word));
    if (m_personalPath.empty())
        return false;
    FILE* file = std::fopen(m_personalPath.c_str(), "ab");
    if (!file)
        return false;
    std::string line = ToUtf8(word) + "\n";
    bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // fclose comes first in the condition so that the file is closed after a failed write as well.
    // It also reports errors that show up only when the buffer is flushed.
    return std::fclose(file) == 0 && written;
}

void SpellChecker::Ignore(std::u16string_view word)
{
    if (!word.empty())
        m_accepted.insert(std::u16string(word));
}

// Offsets and lengths count UTF-16 units. "say don't" gives {0, 3} and {4, 5}.
std::vector<SpellWord> SplitSpellWords(std::u16string_view line)
{
    std::vector<SpellWord> words;
    size_t i = 0;
    while (i < line.size()) {
        if (!IsLetter(line[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        bool skip = false;
        while (i < line.size()) {
            char16_t c = line[i];
            // An apostrophe belongs to the word only with a letter after it, so "dogs'" ends
            // before it and "'tis" starts at the t.
            if (IsLetter(c) || (IsApostrophe(c) && i + 1 < line.size() && IsLetter(line[i + 1]))) {
                ++i;
            } else if ((c >= u'0' && c <= u'9') || c == u'_') {
                // The run goes on past the digit or underscore, so "ab12cd" is left out as a whole
                // instead of leaving "cd" as a word.
                skip = true;
                ++i;
            } else {
                break;
            }
        }
        // A word glued to a digit or underscore before it is a name, not a word.
        if (start > 0
            && ((line[start - 1] >= u'0' && line[start - 1] <= u'9') || line[start - 1] == u'_'))
            skip = true;
        if (!skip)
            words.push_back({ start, i - start });
    }
    return words;
}
