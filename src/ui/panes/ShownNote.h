// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four things the tree needs of the note the detail pane shows: its address, a new
// address when the tree renamed its file, whether it holds unsaved edits, and emptying
// the pane. The detail pane implements it; the tree never sees the pane itself.
#include <optional>
#include <string>

class ShownNote
{
public:
    virtual ~ShownNote() = default;

    // The shown note's URI; none for a note not saved yet, or no note.
    [[nodiscard]] virtual const std::optional<std::u16string>& GetURI() const = 0;
    // The shown note's file has a new name: a later save writes there.
    virtual void SetURI(std::optional<std::u16string> uri) = 0;
    [[nodiscard]] virtual bool IsModify() const = 0;
    // Empties the pane; its edits are given up.
    virtual void Clear() = 0;
};
