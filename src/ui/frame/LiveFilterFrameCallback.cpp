// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/LiveFilterFrameCallback.h"

#include "crypt/PasswordManager.h"
#include "search/LiveFilterRunner.h"
#include "search/SearchEngine.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"
#include "ui/panes/MatchHighlight.h"
#include "ui/search/SearchState.h"

SecureAString LiveFilterFrameCallback::SearchPassword()
{
    return HeldPasswordForSearch(&m_frame.Passwords());
}

std::shared_ptr<KeyCache> LiveFilterFrameCallback::SearchKeys()
{
    return m_frame.Passwords().SharedKeys();
}

void LiveFilterFrameCallback::ActivateTree()
{
    m_frame.ActivatePane(kTreePane);
}

void LiveFilterFrameCallback::ShowMatches(std::unique_ptr<SearchEngine> engine)
{
    MemoManager& memos = m_frame.Memos();
    memos.SetSearchEngine(std::move(engine));
    m_frame.Bars().EnableFindAgain();
    // F3 walks the note from its top; past its last match it stays in the note.
    m_frame.Search().startedInTree = false;
    m_frame.Search().restart = true;
    if (SearchEngine* current = memos.GetSearchEngine())
        HighlightMatches(m_frame.DetailView(), *current);
}
