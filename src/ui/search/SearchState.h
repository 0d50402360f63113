// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What find, find again, the tree search and the live filter remember between commands,
// in one place: the current engine, whether the next find in the note starts over,
// whether the last find started in the tree, and whether the tree's selection moved
// since the last tree search. The memo manager owns it; the frame's callbacks and
// SearchHost hand it out.
#include <memory>

#include "search/SearchEngine.h"

class SearchState
{
public:
    [[nodiscard]] SearchEngine* Engine() const { return m_engine.get(); }
    void SetEngine(std::unique_ptr<SearchEngine> engine) { m_engine = std::move(engine); }

    bool restart = false;
    bool startedInTree = false;
    bool selectionMoved = false;

private:
    std::unique_ptr<SearchEngine> m_engine;
};
