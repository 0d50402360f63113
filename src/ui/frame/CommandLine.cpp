// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/CommandLine.h"

#include "platform/CodePage.h"
#include "platform/DevicePath.h"
#include "settings/Property.h"

namespace {

// `at` is the index of the "-", so the name is compared from `at + 1`; the length check keeps each
// index in range and still accepts a bare "-root=" at the end of the text.
bool MatchesRootOption(std::u16string_view text, size_t at)
{
    static constexpr std::u16string_view kName = u"root=";
    if (text.size() < at + 1 + kName.size())
        return false;
    for (size_t i = 0; i < kName.size(); ++i) {
        char16_t c = text[at + 1 + i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != kName[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<std::u16string> ParseRootOptions(std::u16string_view text)
{
    std::vector<std::u16string> values;
    // The walk below stops at a zero, which a view need not have. The copy has the same indices as
    // `text`, so an offset from `base` works in both.
    std::u16string terminated(text);
    const char16_t* base = terminated.c_str();
    const char16_t* p = base;
    while (*p) {
        size_t at = size_t(p - base);
        if (*p == u'-' && MatchesRootOption(text, at)) {
            // Skips the six characters of "-root=". In `-root="a b"` the opening quote is at 6 and
            // the closing one at 10, giving the three characters from 7.
            size_t start = at + 6;
            size_t resume;
            if (start < text.size() && text[start] == u'"') {
                size_t close = text.find(u'"', start + 1);
                if (close == std::u16string_view::npos)
                    break;
                values.emplace_back(text.substr(start + 1, close - start - 1));
                resume = close;
            } else {
                size_t end = text.find(u' ', start);
                if (end == std::u16string_view::npos)
                    end = text.size();
                // "-root=" followed directly by a space or the end gives an empty value, which is
                // still added.
                values.emplace_back(text.substr(start, end - start));
                resume = end;
            }
            if (resume >= text.size())
                break;
            // Lands on the closing quote or the space; the step below moves past it, so a value's
            // own text is not scanned for options.
            p = base + resume;
        }
        p = CharNextW(p);
    }
    return values;
}

void ApplyRootOption(std::u16string_view commandLine, Property& settings)
{
    std::vector<std::u16string> values = ParseRootOptions(commandLine);
    for (const std::u16string& value : values) {
        std::u16string path = NormalizeExternalPath(value);
        settings.SetRootOverride(path.c_str(), path.size());
    }
}

StartOptions ParseStartOptions(int argc, char** argv)
{
    StartOptions options;
    // Starts after the program name. Matching is exact and case-sensitive, and other arguments,
    // "-root=" included, are passed over.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--version")
            options.version = true;
        else if (argument == "--new-note")
            options.newNote = true;
    }
    return options;
}

std::u16string BuildCommandLine(int argc, char** argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        std::u16string argument = HostNameToWide(argv[i]);
        if (!line.empty())
            line += u' ';
        if (argument.find(u' ') != std::u16string::npos
            && argument.find(u'"') == std::u16string::npos) {
            size_t equals = argument.find(u'=');
            // `-root=/a b` has its "=" at 5, so the quote goes in at 6: `-root="/a b"`. An
            // argument that already holds a quote is left unchanged.
            size_t quoteAt = equals == std::u16string::npos ? 0 : equals + 1;
            argument.insert(quoteAt, 1, u'"');
            argument += u'"';
        }
        line += argument;
    }
    return line;
}
