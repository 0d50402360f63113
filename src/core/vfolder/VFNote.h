// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One note in flight through a virtual folder's pipeline. It has one owner at a time:
// the stage holding it; a stage that drops a note simply destroys the record.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FolderReader.h"
#include "platform/Time.h"
#include "store/MemoNote.h"

struct VFNote
{
    std::unique_ptr<MemoNote> note; // made from the note's path below the root folder
    std::u16string displayName; // the file name without its last four characters
    FILETIME lastUpdate {}; // last write time, as the folder listing reports it
    FILETIME created {}; // creation time
    uint64_t size = 0; // bytes
    // The walk left size and times to a later stage (VFStream::FillsNoteDetails), which
    // sets them before the note goes further.
    bool detailsPending = false;
    // The folder holding the note's file, kept open by the walk for the stage that
    // reads the note (by name in it); that stage drops it once the note is read.
    std::shared_ptr<const FolderReader> folder;
};
