// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command identifiers: every menu item, button, key and context-menu entry ends in one
// MainFrame::OnCommand(id) dispatch.
#include <cstdint>

using CommandId = uint16_t;

namespace cmd {
inline constexpr CommandId Exit = 40003;
inline constexpr CommandId NewMemo = 40019;
inline constexpr CommandId ReturnToList = 40022;
inline constexpr CommandId About = 40023;
inline constexpr CommandId Encrypt = 40024;
inline constexpr CommandId Decrypt = 40025;
inline constexpr CommandId Delete = 40030;
inline constexpr CommandId Options = 40031;
inline constexpr CommandId NewFolder = 40035;
inline constexpr CommandId ErasePassword = 40036;
inline constexpr CommandId Copy = 40041;
inline constexpr CommandId Paste = 40042;
inline constexpr CommandId Cut = 40043;
inline constexpr CommandId Save = 40045;
inline constexpr CommandId InsertDate1 = 40046;
inline constexpr CommandId InsertDate2 = 40047;
inline constexpr CommandId SelectAll = 40048;
inline constexpr CommandId WrapText = 40049;
inline constexpr CommandId TwoPanes = 40050;
inline constexpr CommandId Find = 40051;
inline constexpr CommandId FindForward = 40052; // "Find Next\tF3": towards the end
inline constexpr CommandId FindBackward = 40053; // "Find Prev\tShift+F3": towards the start
inline constexpr CommandId Rename = 40054;
inline constexpr CommandId Undo = 40055;
inline constexpr CommandId ToggleReadOnly = 40056;
inline constexpr CommandId StatusBar = 40057;
inline constexpr CommandId QuickFilter = 40058;
inline constexpr CommandId VirtualFolder = 40059;
inline constexpr CommandId JumpToOriginal = 40060;
inline constexpr CommandId AddBookmark = 40061;
inline constexpr CommandId EditBookmark = 40062;
// Re-reads the expanded folders of the tree (F5).
inline constexpr CommandId Refresh = 40063;
// Shows the live filter's field at the top of the tree pane (Ctrl+K, its button).
inline constexpr CommandId LiveFilter = 40064;
// Shift+Delete in the tree: deletes for good instead of to the trash.
inline constexpr CommandId DeleteForGood = 40065;
// Ctrl+Z in the tree: brings the last item deleted to the trash back.
inline constexpr CommandId UndoDelete = 40066;
// The notes opened before and after the open one in this session (Alt+Left, Alt+Right).
inline constexpr CommandId GoBack = 40067;
inline constexpr CommandId GoForward = 40068;
// Prints the open note (Ctrl+Shift+P).
inline constexpr CommandId Print = 40069;
// File > Recent: the notes opened last, from this id on.
inline constexpr CommandId FirstRecent = 40100;
inline constexpr CommandId LastRecent = 40109;
inline constexpr CommandId FirstBookmark = 41000;
inline constexpr CommandId OpenApp1 = 113;
inline constexpr CommandId OpenShell = 114;
inline constexpr CommandId OpenApp2 = 115;
inline constexpr CommandId Action = 30001;
} // namespace cmd

// Application buttons (Qt's launch keys 1 to 5).
inline constexpr int kFirstAppButton = 193;
inline constexpr int kLastAppButton = 197;

// Tree operation flags (TreeViewItem::IsOperationEnabled).
namespace op {
inline constexpr uint32_t Delete = 1;
inline constexpr uint32_t Rename = 2;
inline constexpr uint32_t Encrypt = 4;
inline constexpr uint32_t Decrypt = 8;
inline constexpr uint32_t NewMemo = 16;
inline constexpr uint32_t NewFolder = 32;
inline constexpr uint32_t Cut = 64;
inline constexpr uint32_t Copy = 128;
inline constexpr uint32_t Paste = 256;
inline constexpr uint32_t FindInFolder = 512;
inline constexpr uint32_t Jump = 1024;
} // namespace op
