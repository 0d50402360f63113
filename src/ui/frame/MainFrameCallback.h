#pragma once
// The detail view's link back to the frame: focus, modification, read-only state, the
// search-restart flag, the search engine and the current folder.
#include "ui/panes/MemoDetailsView.h"

class MainFrame;

class MainFrameCallback : public MemoDetailsViewCallback
{
public:
    explicit MainFrameCallback(MainFrame& frame)
        : m_frame(frame)
    { }

    void OnGetFocus(MemoDetailsView& view) override;
    void OnModifyChanged(MemoDetailsView& view) override;
    void OnReadOnlyChanged(MemoDetailsView& view) override;
    void SetSearchRestart(bool value) override;
    SearchEngine* GetSearchEngine() override;
    std::optional<std::u16string> GetCurrentFolderPath() override;

private:
    MainFrame& m_frame;
};
