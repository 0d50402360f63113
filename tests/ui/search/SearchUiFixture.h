// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real main window with the search UI plugged in (and the filter dialogs installed
// behind the stages' editing hook), plus helpers for the search tests.
#include <QString>

#include <string>
#include <vector>

#include "ModalScript.h"
#include "ui/frame/FrameFixture.h"

class SearchUiFixture : public FrameFixture
{
protected:
    // StartFrame, then the search extension.
    void StartSearchFrame(const std::function<void(Property&)>& configure = {});

    // Writes the cipher file of `text` with `password` at `relToRoot`.
    void WriteEncrypted(
        const std::string& relToRoot, std::string_view text, std::string_view password);
    // Clicks the item at `path` and makes the tree the active pane.
    void SelectInTree(const QString& path);
    // Makes the detail pane active with the caret where it is.
    void ActivateDetail();
    // The editor's selection in note characters' editor positions.
    [[nodiscard]] std::pair<int, int> Selection();
    [[nodiscard]] QString SelectedText();
    // The URI of the note in the detail pane ("" for none).
    [[nodiscard]] std::u16string OpenUri();

    // The stored search history.
    [[nodiscard]] static std::vector<std::u16string> History();
    static void SetHistory(const std::vector<std::u16string>& entries);

    // The labels of the children of "Search result" (expanding it).
    [[nodiscard]] QStringList VirtualFolderLabels();
    // The labels below a virtual folder (expanding it).
    [[nodiscard]] QStringList VirtualFolderContents(const QString& folder);

    // Scripts the search dialog: pattern, then OK. `configure` may set more boxes.
    void ScriptSearch(const QString& pattern, const std::function<void(QWidget&)>& configure = {});

    ModalScript script;

private:
};
