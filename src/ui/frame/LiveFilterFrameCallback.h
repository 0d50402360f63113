// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live filter's link to the frame: the held password, the tree as active pane, and
// the engine of a note opened from the list (Find Next, marks in the editor).
#include "ui/panes/LiveFilterPane.h"

class MainFrame;

class LiveFilterFrameCallback : public LiveFilterCallback
{
public:
    explicit LiveFilterFrameCallback(MainFrame& frame)
        : m_frame(frame)
    { }

    SecureAString SearchPassword() override;
    std::shared_ptr<KeyCache> SearchKeys() override;
    void ActivateTree() override;
    void ShowMatches(std::unique_ptr<SearchEngine> engine) override;

private:
    MainFrame& m_frame;
};
