// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ".txt" note: the note's code-page bytes as they are, no header, no byte-order mark.
#include "store/MemoNote.h"

class PlainMemoNote : public MemoNote
{
public:
    [[nodiscard]] std::unique_ptr<MemoNote> GetNewInstance() const override;
    [[nodiscard]] std::u16string_view GetExtension() const override { return u".txt"; }
    [[nodiscard]] int GetMemoIcon() const override { return 2; }
    [[nodiscard]] SecureAString GetMemoBodyA(PasswordManager* passwordManager) const override;
    // Writes and truncates in place, then flushes. A failure may leave the file partly
    // written; the repository saves through a copy to undo that.
    [[nodiscard]] bool SaveData(PasswordManager* passwordManager, std::string_view bytes,
        std::u16string_view fullPath) override;
};
