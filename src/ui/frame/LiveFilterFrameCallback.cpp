// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/LiveFilterFrameCallback.h"

#include "crypt/PasswordManager.h"
#include "search/LiveFilterRunner.h"
#include "search/SearchEngine.h"
#include "ui/frame/MemoManager.h"
#include "ui/panes/MatchHighlight.h"
#include "ui/search/SearchState.h"

// Answers the live filter's requests from the frame's parts. The password and keys come from the
// password manager; an engine goes to the memo manager, where Find Next and the editor's marks use
// the same one.
SecureAString LiveFilterFrameCallback::SearchPassword()
{
    return HeldPasswordForSearch(&m_passwords);
}

std::shared_ptr<KeyCache> LiveFilterFrameCallback::SearchKeys()
{
    return m_passwords.SharedKeys();
}

void LiveFilterFrameCallback::ActivateTree()
{
    m_panes.ActivatePane(kTreePane);
}

void LiveFilterFrameCallback::ShowMatches(std::unique_ptr<SearchEngine> engine)
{
    m_memos.SetSearchEngine(std::move(engine));
    m_commands.EnableFindAgain();
    // F3 walks the note from its top; past its last match it stays in the note.
    m_memos.Search().startedInTree = false;
    m_memos.Search().restart = true;
    // Fetched back from the memo manager, since `engine` was moved from above.
    if (SearchEngine* current = m_memos.GetSearchEngine())
        HighlightMatches(m_detailView, *current);
}
