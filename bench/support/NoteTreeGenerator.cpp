// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/NoteTreeGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>

#include "crypt/CryptManager.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/File.h"
#include "store/NoteFileNaming.h"

namespace {

// SplitMix64: tiny, fast and the same on every platform, unlike the standard distributions.
class SeededRandom
{
public:
    explicit SeededRandom(uint64_t seed)
        : m_state(seed)
    { }
    uint64_t Next()
    {
        // The state advances by an odd constant and wraps modulo 2^64, so it passes through all
        // 64-bit values before repeating. The shifts and multiplications below scramble only the
        // copy in z.
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    size_t Between(size_t low, size_t high) { return low + Next() % (high - low + 1); }

private:
    uint64_t m_state;
};

const char* const kWords[] = {
    "meeting",
    "plan",
    "notes",
    "budget",
    "project",
    "call",
    "ideas",
    "list",
    "shopping",
    "milk",
    "bread",
    "review",
    "draft",
    "report",
    "travel",
    "train",
    "ticket",
    "hotel",
    "garden",
    "books",
    "recipe",
    "dinner",
    "birthday",
    "gift",
    "doctor",
    "appointment",
    "weekly",
    "summary",
    "todo",
    "follow",
    "up",
    "with",
    "the",
    "team",
    "about",
    "next",
    "steps",
    "and",
    "open",
    "questions",
    "remember",
    "to",
    "check",
    "prices",
    "before",
    "friday",
    "monday",
    "morning",
    "evening",
    "phone",
    "number",
    "address",
    "password",
    "hint",
    "backup",
    "server",
    "release",
    "version",
    "client",
    "invoice",
    "paid",
    "pending",
    "urgent",
    "later",
    "maybe",
    "someday",
    "car",
    "repair",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// A few headlines repeat, as real notes do, so that names get numbered.
const char* const kCommonHeadlines[] = { "Shopping list", "Meeting notes", "Ideas", "TODO" };

std::string MakeHeadline(SeededRandom& random)
{
    // About one headline in twenty comes from the common list. That path uses two draws and the
    // other a varying number, so adding or reordering a draw changes the text that follows for the
    // same seed.
    if (random.Next() % 20 == 0)
        return kCommonHeadlines[random.Next() % 4];
    std::string line;
    size_t words = random.Between(2, 5);
    for (size_t i = 0; i < words; ++i) {
        if (i)
            line.push_back(' ');
        line.append(kWords[random.Next() % kWordCount]);
    }
    // Relies on each entry of kWords starting with a lower-case ASCII letter: 'm' is 109, and 109
    // - 97 + 65 gives 77, 'M'.
    line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

std::u16string Widen(const std::string& ascii)
{
    // Copies byte by byte, which is correct only for ASCII; the generated words and labels are.
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string TwoDigits(const char* label, size_t n)
{
    char text[64];
    // The width is a minimum: 3 becomes "Area 03", while 100 becomes "Area 100".
    std::snprintf(text, sizeof text, "%s %02zu", label, n);
    return Widen(text);
}

bool EnsureFolder(const std::u16string& path)
{
    if (CreateDirectory(path))
        return true;
    // Creation also fails when the folder is already there, so an existing directory counts as
    // success and a plain file of that name does not.
    uint32_t attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WritePlain(const std::u16string& fullPath, const std::string& text)
{
    File file;
    // CREATE_NEW refuses an existing file, so a name clash fails instead of overwriting a note.
    return file.Open(fullPath, GENERIC_WRITE, 0, CREATE_NEW)
        && file.Write(text.data(), static_cast<uint32_t>(text.size()));
}

bool WriteEncrypted(
    const std::u16string& fullPath, const std::string& text, std::string_view password)
{
    CryptManager cipher;
    cipher.Init(password);
    return cipher.EncryptAndStore(text, fullPath);
}

// Writes one note named after its headline into `prefix` below `root`.
bool WriteNote(std::u16string_view root, const std::u16string& prefix, const std::string& text,
    bool encrypt, std::string_view password, NoteTree* tree)
{
    std::u16string headline;
    // The headline is the text before the first CR. Without a CR, find returns npos and substr
    // takes the whole text.
    if (!GetHeadlineFromText(Widen(text.substr(0, text.find('\r'))), headline))
        return false;
    UniqueFileName name;
    if (!GetUniqueFileName(
            root, prefix, headline, encrypt ? kCryptedExtension : kPlainExtension, name))
        return false;
    bool written
        = encrypt ? WriteEncrypted(name.fullPath, text, password) : WritePlain(name.fullPath, text);
    if (!written)
        return false;
    // Recorded only after the write succeeded, so the lists and totals cover finished notes even
    // when a later one fails. totalBytes counts plain text for encrypted notes too.
    if (tree) {
        tree->notes.push_back(name.relativePath);
        tree->totalBytes += text.size();
        if (encrypt)
            ++tree->encryptedCount;
    }
    return true;
}

} // namespace

std::string MakeNoteText(uint32_t seed, size_t index, size_t minBytes, size_t maxBytes)
{
    // Seed and index together start a separate random stream for each note, so its text does not
    // depend on how many notes were made before it.
    SeededRandom random((uint64_t(seed) << 32) ^ (index * 0x2545F4914F6CDD1Dull));
    size_t target = random.Between(minBytes, maxBytes);
    std::string text = MakeHeadline(random);
    // The last line may overshoot the target, and only maxBytes cuts it. With a target of 4090 and
    // 4080 bytes so far, CR LF plus a 50-byte line gives 4132, which is then cut to 4096, possibly
    // in the middle of a word.
    while (text.size() < target) {
        text.append("\r\n");
        size_t words = random.Between(4, 14);
        for (size_t i = 0; i < words; ++i) {
            if (i)
                text.push_back(' ');
            text.append(kWords[random.Next() % kWordCount]);
        }
        text.push_back('.');
    }
    if (text.size() > maxBytes)
        text.resize(maxBytes);
    return text;
}

bool GenerateNoteTree(std::u16string_view root, const NoteTreeSpec& shape, NoteTree* tree)
{
    if (shape.encryptTenth && shape.password.empty()) {
        std::fprintf(stderr, "GenerateNoteTree: encryptTenth needs a password\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Without folders the modulo that picks a prefix would divide by zero, and minBytes above
    // maxBytes would make the range in Between wrap around. Both checks run before anything is
    // created on disk.
    if (shape.topFolders == 0 || shape.subfoldersEach == 0 || shape.minBytes > shape.maxBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::u16string rootPath(root);
    if (!EnsureFolder(rootPath))
        return false;

    // Filled area by area, which fixes where notes go. With 10 x 10 folders, note 1 lands in "Area
    // 00\Topic 01", note 10 in "Area 01\Topic 00", and note 100 is back in the first folder.
    std::vector<std::u16string> prefixes;
    for (size_t top = 0; top < shape.topFolders; ++top) {
        std::u16string area = TwoDigits("Area", top);
        if (!EnsureFolder(rootPath + u"\\" + area))
            return false;
        for (size_t sub = 0; sub < shape.subfoldersEach; ++sub) {
            std::u16string prefix = area + u"\\" + TwoDigits("Topic", sub) + u"\\";
            if (!EnsureFolder(rootPath + u"\\" + prefix))
                return false;
            prefixes.push_back(prefix);
        }
    }
    // Replaces the folder list, whereas WriteNote appends to the notes and adds to the totals, so
    // a reused NoteTree keeps its earlier notes.
    if (tree)
        tree->folders = prefixes;

    // A stream of its own for the encryption choice: note texts are the same whether or not
    // encryptTenth is set.
    SeededRandom choice(shape.seed ^ 0xC0FFEEull);
    for (size_t i = 0; i < shape.noteCount; ++i) {
        std::string text = MakeNoteText(shape.seed, i, shape.minBytes, shape.maxBytes);
        bool encrypt = shape.encryptTenth && choice.Next() % 10 == 0;
        if (!WriteNote(
                rootPath, prefixes[i % prefixes.size()], text, encrypt, shape.password, tree)) {
            std::fprintf(stderr, "GenerateNoteTree: note %zu failed (%u)\n", i, GetLastError());
            return false;
        }
    }
    return true;
}

bool GenerateFlatFolder(std::u16string_view folder, size_t count, uint32_t seed, NoteTree* tree)
{
    std::u16string folderPath(folder);
    // WriteNote gets the folder without trailing backslashes, the same form GenerateNoteTree's
    // callers get from DeviceRoot.
    while (!folderPath.empty() && folderPath.back() == u'\\')
        folderPath.pop_back();
    if (!EnsureFolder(folderPath))
        return false;
    if (tree)
        tree->folders.push_back(u"");
    for (size_t i = 0; i < count; ++i) {
        if (!WriteNote(folderPath, u"", MakeNoteText(seed, i), false, {}, tree)) {
            std::fprintf(stderr, "GenerateFlatFolder: note %zu failed (%u)\n", i, GetLastError());
            return false;
        }
    }
    return true;
}

TemporaryRoot::TemporaryRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vellu-bench-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X characters in place, so pattern holds the real
    // name afterwards. A constructor has no result to return, so failure ends the process.
    if (!mkdtemp(pattern.data())) {
        std::perror("TemporaryRoot: mkdtemp");
        std::abort();
    }
    m_host = pattern;
    m_device = FromHostPath(m_host);
}

TemporaryRoot::~TemporaryRoot()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error, which would
    // terminate the program if it left a destructor.
    std::filesystem::remove_all(m_host, ignored);
}
