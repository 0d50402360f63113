// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built-in English user texts; entry n is text n (entry 0 is unused and empty).
#include <array>
#include <string_view>

#include "messages/MessageManager.h"

extern const std::array<std::u16string_view, MessageManager::kCount + 1> kBuiltinMessages;
