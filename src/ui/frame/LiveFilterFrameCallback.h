// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live filter's link to the frame: the held password, the tree as active pane, and
// the engine of a note opened from the list (Find Next, marks in the editor).
#include "ui/frame/FrameInterfaces.h"
#include "ui/panes/LiveFilterPane.h"

class MemoDetailsView;
class MemoManager;
class PasswordManager;

class LiveFilterFrameCallback : public LiveFilterCallback
{
public:
    LiveFilterFrameCallback(FramePanes& panes, FrameCommandState& commands, MemoManager& memos,
        MemoDetailsView& detailView, PasswordManager& passwords)
        : m_panes(panes)
        , m_commands(commands)
        , m_memos(memos)
        , m_detailView(detailView)
        , m_passwords(passwords)
    { }

    SecureAString SearchPassword() override;
    std::shared_ptr<KeyCache> SearchKeys() override;
    void ActivateTree() override;
    void ShowMatches(std::unique_ptr<SearchEngine> engine) override;

private:
    FramePanes& m_panes;
    FrameCommandState& m_commands;
    MemoManager& m_memos;
    MemoDetailsView& m_detailView;
    PasswordManager& m_passwords;
};
