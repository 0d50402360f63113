// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last stage of every pipeline: collects the notes that arrive, in arrival order.
// The consumer (the tree's virtual folder) takes them after the run; one that shows
// results as they come (vellu-cli grep) also watches them arrive.
#include <functional>
#include <vector>

#include "vfolder/VFStream.h"

class VFStore : public VFStream
{
public:
    VFStore() = default;

    // Empties the results (notes left from a failed run are destroyed).
    [[nodiscard]] bool Prepare() override;
    [[nodiscard]] bool Accept(std::unique_ptr<VFNote> note) override;
    [[nodiscard]] bool Flush() override { return true; }
    // A new empty store, also reported through `store`.
    [[nodiscard]] std::unique_ptr<VFStream> Clone(VFStore*& store) const override;
    [[nodiscard]] bool WriteOpenTag(std::u16string&) const override { return true; }
    [[nodiscard]] bool WriteCloseTag(std::u16string&) const override { return true; }
    [[nodiscard]] std::optional<std::u16string> GetFilterType() const override { return {}; }
    [[nodiscard]] bool GetCondition(std::u16string&) const override { return false; }
    void ReportUnreadable(std::u16string_view relativePath) override;

    [[nodiscard]] const std::vector<std::unique_ptr<VFNote>>& Results() const { return m_results; }
    [[nodiscard]] size_t GetCount() const { return m_results.size(); }
    // Hands the results over and empties the store.
    [[nodiscard]] std::vector<std::unique_ptr<VFNote>> TakeResults();
    void ClearResults() { m_results.clear(); }
    // The notes of the last run that could not be read (relative paths).
    [[nodiscard]] const std::vector<std::u16string>& Unreadable() const { return m_unreadable; }
    // Called with each note as it is stored; false stops the run (with the last error
    // the observer left). Not copied by Clone.
    void SetObserver(std::function<bool(const VFNote&)> observer)
    {
        m_observer = std::move(observer);
    }

private:
    std::vector<std::unique_ptr<VFNote>> m_results;
    std::vector<std::u16string> m_unreadable;
    std::function<bool(const VFNote&)> m_observer;
};
