// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The root folder that note objects build their full paths below: the open
// repository's, so that notes and repository never disagree; before the repository is
// opened, the one the fallback source names (the settings register their "TopDir"; the
// store has no settings of its own).
#include <string_view>

[[nodiscard]] std::u16string_view NoteRootFolder();

using NoteRootSource = std::u16string_view (*)();
void SetNoteRootFallback(NoteRootSource source);
