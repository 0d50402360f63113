// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Search as you type: a field at the top of the tree pane (Ctrl+K shows it, Escape hides
// it) and, while it holds text, a flat list of the matching notes over the tree, in the
// tree walk's order, with the count of matches and of notes searched. Every change of
// the text cancels the run in progress and starts a new one on worker threads (only
// the previous matches are checked when the text merely grew); the window thread only
// receives the batches. Up/Down move in the list with the focus in the field, Enter
// opens the note as the tree's action does, Ctrl+Enter (or the field's button) keeps the
// filter as a quick filter folder, Escape returns to the tree.
//
// The pane lives on the tree view (its Qt parent) and reaches the frame only through
// LiveFilterCallback.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SecureString.h"

class KeyCache;
class LiveFilterModel;
class LiveFilterQuery;
class LiveFilterRun;
class MemoSelectView;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class SearchEngine;
struct LiveFilterHit;
enum class LiveFilterOutcome;

class LiveFilterCallback
{
public:
    virtual ~LiveFilterCallback() = default;
    // The password held for encrypted notes, copied; null when none is held. Never asks.
    [[nodiscard]] virtual SecureAString SearchPassword() = 0;
    // The keys derived from that password, shared with the runs that search with it.
    [[nodiscard]] virtual std::shared_ptr<KeyCache> SearchKeys() = 0;
    // Makes the tree the active pane (its focus then goes on to the field).
    virtual void ActivateTree() = 0;
    // A note was opened from the list: `engine` finds the filter's words in its text;
    // it becomes the find engine (F3) and its matches are highlighted.
    virtual void ShowMatches(std::unique_ptr<SearchEngine> engine) = 0;
};

class LiveFilterPane : public QWidget
{
    Q_OBJECT

public:
    LiveFilterPane(MemoSelectView& tree, std::unique_ptr<LiveFilterCallback> callback);
    ~LiveFilterPane() override; // cancels and waits for every run

    // Shows the field (with its text selected) and gives it the focus.
    void ShowField();
    // Empties the field, hides it and gives the tree its whole area again.
    void HideField();
    [[nodiscard]] bool IsShown() const { return m_shown; }
    // Whether the list is shown over the tree (the field holds a query).
    [[nodiscard]] bool IsListShown() const;

    // Enter: opens the selected match (the first when none is selected).
    void OpenSelected();
    // Keeps the field's query as a quick filter folder under "Search result".
    void KeepAsQuickFilter();

    [[nodiscard]] QLineEdit* Field() const { return m_field; }
    [[nodiscard]] QListView* List() const { return m_list; }
    [[nodiscard]] QLabel* CountLabel() const { return m_count; }
    [[nodiscard]] const LiveFilterModel& Model() const { return *m_model; }
    // True while a run of the current text is going on.
    [[nodiscard]] bool IsSearching() const { return m_searching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Sink;

    void OnTextChanged(const QString& text);
    void StartRun(bool narrow);
    void OnBatch(uint64_t generation, std::vector<LiveFilterHit> hits, size_t searched);
    void OnFinished(uint64_t generation, LiveFilterOutcome outcome, size_t searched,
        size_t unreadable, int error);
    void CancelRun();
    void ReapRuns();
    // Empties the list for the current run's first results.
    void TakeOverList();
    void ShowError(const QString& error);
    void UpdateCount(size_t searched, bool done, size_t unreadable);
    void PlaceOnTree();
    void MoveSelection(int step);

    MemoSelectView& m_tree;
    std::unique_ptr<LiveFilterCallback> m_callback;
    QLineEdit* m_field = nullptr;
    QToolButton* m_keep = nullptr;
    QLabel* m_count = nullptr;
    QListView* m_list = nullptr;
    LiveFilterModel* m_model = nullptr;
    bool m_shown = false;

    std::shared_ptr<const LiveFilterQuery> m_query; // of the list shown (null: none)
    std::unique_ptr<LiveFilterRun> m_run;
    std::vector<std::unique_ptr<LiveFilterRun>> m_retired; // cancelled, still ending
    uint64_t m_generation = 0;
    bool m_searching = false;
    bool m_replacePending = false; // the list still shows the previous run's matches
    // What the list holds, for narrowing: the text of a run that completed and whether
    // encrypted text was searched in it.
    std::u16string m_completeText;
    bool m_completeWithPassword = false;
    bool m_hasComplete = false;
    size_t m_completeSearched = 0; // notes the list was drawn from
    size_t m_baseSearched = 0; // notes a narrowing run leaves out, having seen them before
};
