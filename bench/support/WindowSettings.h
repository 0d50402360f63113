// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings a window benchmark starts from: two panes, wrapped text, default fonts,
// the given root; written to the registry so the frame reads them as at a real start.
#include <string_view>

void WriteWindowSettings(std::u16string_view root);
