// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A home for the desktop trash that lives as long as the test process. GIO reads $HOME
// and $XDG_DATA_HOME once per process, so every test of a process shares this one
// folder (on the same file system as the temporary roots) and empties it first.
#include <string>
#include <vector>

#include "support/TestEnvironment.h"

// Points HOME and XDG_DATA_HOME of `env` at the process's trash home and empties its
// trash. Returns the trash folder ("<home>/data/Trash").
std::string UseProcessTrash(TestEnvironment& env);

// The text of every "info/*.trashinfo" below `trash`, one string per file, sorted by name.
std::vector<std::string> TrashInfoTexts(const std::string& trash);
