#pragma once
// The root folder that note objects build their full paths below: the open
// repository's, so that notes and repository never disagree; before the repository is
// opened, the "TopDir" setting.
#include <string_view>

[[nodiscard]] std::u16string_view NoteRootFolder();
