// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings the note store is opened with, taken from the program's settings (the
// store itself knows nothing of them).
#include "store/Repository.h"

class Property;

[[nodiscard]] RepositoryOptions StoreOptionsFrom(const Property& property);
