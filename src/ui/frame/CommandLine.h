// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one option, "-root=" (any case) followed by a folder, optionally in
// double quotes; the last accepted occurrence wins. A quoted value without its closing
// quote is ignored and ends the scan.
#include <string>
#include <string_view>
#include <vector>

class Property;

// Every accepted value, in order (the caller keeps the last one).
[[nodiscard]] std::vector<std::u16string> ParseRootOptions(std::u16string_view commandLine);

// Applies the options to `settings`: the last value, its "/" made "\", becomes the
// root override. Nothing changes when there is none.
void ApplyRootOption(std::u16string_view commandLine, Property& settings);

// The options a desktop or a shell passes besides "-root=": --help and --version print
// and end the program before anything starts (no display, no settings); --new-note opens
// the window, or the running one, with a new note ready to type.
struct StartOptions
{
    bool help = false;
    bool version = false;
    bool newNote = false;
};
[[nodiscard]] StartOptions ParseStartOptions(int argc, char** argv);

// The command line as one text from the program's arguments: arguments joined by spaces;
// an argument holding a space gets its value after "=" (or itself) quoted, so that a
// folder with spaces stays one value.
[[nodiscard]] std::u16string BuildCommandLine(int argc, char** argv);
