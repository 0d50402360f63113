// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/Accelerators.h"

namespace {

// Turns a key press into a command by searching one of two fixed tables. TranslateAccelerator()
// reduces the modifiers to Ctrl, Shift, Alt and Meta, then takes the first entry with the same key
// and exactly the same modifiers. A key without an entry, or an unknown table number, gives an
// empty result.
struct Accelerator
{
    int key;
    Qt::KeyboardModifiers modifiers;
    CommandId id;
};

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Ctrl+P decrypts and Ctrl+Shift+P prints; only the exact comparison of modifiers keeps them
// apart. Ctrl+C, Ctrl+X and Ctrl+V have no entry here and so give no command.
const Accelerator kTable120[] = {
    { Qt::Key_Left, kAlt, cmd::GoBack },
    { Qt::Key_Right, kAlt, cmd::GoForward },
    { Qt::Key_P, kCtrl | kShift, cmd::Print },
    { Qt::Key_8, kCtrl, cmd::FindBackward },
    { Qt::Key_9, kCtrl, cmd::FindForward },
    { Qt::Key_A, kCtrl, cmd::SelectAll },
    { Qt::Key_E, kCtrl, cmd::Encrypt },
    { Qt::Key_F, kCtrl, cmd::Find },
    { Qt::Key_G, kCtrl, cmd::QuickFilter },
    { Qt::Key_K, kCtrl, cmd::LiveFilter },
    { Qt::Key_N, kCtrl, cmd::NewMemo },
    { Qt::Key_P, kCtrl, cmd::Decrypt },
    { Qt::Key_S, kCtrl, cmd::Save },
    { Qt::Key_Z, kCtrl, cmd::UndoDelete },
    { Qt::Key_Delete, kShift, cmd::DeleteForGood },
    { Qt::Key_F3, kNone, cmd::FindForward },
    { Qt::Key_F3, kShift, cmd::FindBackward },
    { Qt::Key_F5, kNone, cmd::Refresh },
};

// Ctrl+Z is Undo here but UndoDelete in the other table. Escape is listed twice so that it works
// with and without Shift.
const Accelerator kTable121[] = {
    { Qt::Key_Left, kAlt, cmd::GoBack },
    { Qt::Key_Right, kAlt, cmd::GoForward },
    { Qt::Key_P, kCtrl | kShift, cmd::Print },
    { Qt::Key_1, kCtrl, cmd::InsertDate1 },
    { Qt::Key_2, kCtrl, cmd::InsertDate2 },
    { Qt::Key_8, kCtrl, cmd::FindBackward },
    { Qt::Key_9, kCtrl, cmd::FindForward },
    { Qt::Key_A, kCtrl, cmd::SelectAll },
    { Qt::Key_B, kCtrl, cmd::ToggleReadOnly },
    { Qt::Key_C, kCtrl, cmd::Copy },
    { Qt::Key_F, kCtrl, cmd::Find },
    { Qt::Key_K, kCtrl, cmd::LiveFilter },
    { Qt::Key_N, kCtrl, cmd::NewMemo },
    { Qt::Key_S, kCtrl, cmd::Save },
    { Qt::Key_V, kCtrl, cmd::Paste },
    { Qt::Key_Escape, kNone, cmd::ReturnToList },
    { Qt::Key_Escape, kShift, cmd::ReturnToList },
    { Qt::Key_F3, kNone, cmd::FindForward },
    { Qt::Key_F3, kShift, cmd::FindBackward },
    { Qt::Key_X, kCtrl, cmd::Cut },
    { Qt::Key_Z, kCtrl, cmd::Undo },
    { Qt::Key_F5, kNone, cmd::Refresh },
};

} // namespace

std::optional<CommandId> TranslateAccelerator(int table, int key, Qt::KeyboardModifiers modifiers)
{
    // Drops other bits such as the keypad's: Ctrl+8 on the number pad carries that bit and would
    // match nothing. Meta is kept, so Meta+F5 is not taken for F5.
    modifiers &= (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // A generic lambda, because the two tables are arrays of different lengths.
    auto find = [&](const auto& entries) -> std::optional<CommandId> {
        for (const Accelerator& entry : entries)
            if (entry.key == key && entry.modifiers == modifiers)
                return entry.id;
        return std::nullopt;
    };
    if (table == kTreeAccelerators)
        return find(kTable120);
    if (table == kDetailAccelerators)
        return find(kTable121);
    return std::nullopt;
}
