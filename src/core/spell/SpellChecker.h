// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spelling through Hunspell: the dictionaries found in a list of folders (each "xx_YY.aff"
// with its ".dic"), one of them open, the words the user ignored in this session and the
// personal word list (one UTF-8 word a line), which every dictionary accepts. Words go in
// and out as UTF-16; a dictionary in a single-byte encoding gets Latin-1.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Hunspell;

struct SpellDictionary
{
    std::string language; // "en_US", the file name without ".aff"
    std::string affPath; // host paths
    std::string dicPath;
};

// The dictionaries of `folders` in folder order, each language once (the first wins),
// sorted by language within a folder.
[[nodiscard]] std::vector<SpellDictionary> FindSpellDictionaries(
    const std::vector<std::string>& folders);
// Where Vellu looks: the program folder's "dictionaries", then the system's.
[[nodiscard]] std::vector<std::string> DefaultDictionaryFolders();
// The system language as the locale variables give it (LC_ALL, LC_MESSAGES, then LANG).
[[nodiscard]] std::string SystemLocale();
// The dictionary of `wanted` ("en_US"), else of the locale's language ("en_GB" for
// LANG=en_GB.UTF-8, else any "en_*"), else none (-1).
[[nodiscard]] int ChooseDictionary(const std::vector<SpellDictionary>& dictionaries,
    std::string_view wanted, std::string_view locale);

class SpellChecker
{
public:
    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // False when the files cannot be read (the checker is then closed).
    [[nodiscard]] bool Open(const SpellDictionary& dictionary);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_hunspell != nullptr; }
    [[nodiscard]] const std::string& Language() const { return m_language; }

    // The personal word list's file (host path); read now, appended to by Add.
    void SetPersonalList(std::string hostPath);

    // True for a word spelled right, ignored or in the personal list (and for every word
    // while no dictionary is open).
    [[nodiscard]] bool Check(std::u16string_view word) const;
    [[nodiscard]] std::vector<std::u16string> Suggest(std::u16string_view word) const;
    // Accepts the word from now on and appends it to the personal list; false when the
    // list could not be written (the word is still accepted in this session).
    bool Add(std::u16string_view word);
    // Accepts the word until the program ends.
    void Ignore(std::u16string_view word);

private:
    [[nodiscard]] bool Encode(std::u16string_view word, std::string& out) const;
    [[nodiscard]] std::u16string Decode(const std::string& text) const;

    std::unique_ptr<Hunspell> m_hunspell;
    std::string m_language;
    bool m_utf8 = true;
    std::string m_personalPath;
    std::unordered_set<std::u16string> m_accepted; // personal and ignored words
    // The dictionary's answers so far: a note repeats its words, and Hunspell takes
    // microseconds a word. Emptied when the dictionary changes.
    mutable std::unordered_map<std::u16string, bool> m_answers;
};

// The words of a line for checking: runs of letters (an apostrophe inside a word
// belongs to it), leaving out words with digits or an underscore. Offsets in UTF-16 units.
struct SpellWord
{
    size_t start = 0;
    size_t length = 0;
};
[[nodiscard]] std::vector<SpellWord> SplitSpellWords(std::u16string_view line);
