// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a note save (Repository::Update) is told by its caller beyond the text, and what it
// has to tell back besides its success: the front end says it.
#include <optional>
#include <string>

#include "platform/LastError.h"
#include "store/NoteFileState.h"

struct SaveReport
{
    // In: the note's file as the caller read (or last saved) it. With it, a file another
    // program put in its place meanwhile is kept as a note of its own, never written over.
    std::optional<NoteFileState> expected;
    // Out: the full path that other program's file was kept under; empty when none came.
    std::u16string keptOutsideFile;
    // Out: a save under a new name whose old file could not be removed: the old file's
    // full path (it still holds the earlier text) and why.
    std::u16string oldFileLeft;
    ErrorCode oldFileError = ERROR_SUCCESS;
};
