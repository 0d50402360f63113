// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bookmark dialog (134, "Edit bookmark"): the bookmarks in a two-column list (Name,
// Path; several rows selectable), UP and DN move the selected bookmark, Delete removes
// the selected rows after a question. OK rebuilds the list from the rows from the top;
// Cancel leaves it as it was.
#include "ui/common/DialogBase.h"

class BookmarkList;

class BookmarkDialog : public DialogBase
{
public:
    static constexpr int kDialogId = 134;
    static constexpr int kListId = 1039;
    static constexpr int kUpId = 1040;
    static constexpr int kDownId = 1041;
    static constexpr int kDeleteId = 1042;

    explicit BookmarkDialog(BookmarkList& list)
        : m_list(list)
    { }

    bool BuildTemplate(QDialog& dialog, int templateId) override;
    void OnInit(QDialog& dialog) override;
    bool OnOK() override;
    bool OnCommand(QDialog& dialog, int controlId, int code, QWidget* control) override;

private:
    void Move(QDialog& dialog, int delta);
    void DeleteSelected(QDialog& dialog);

    BookmarkList& m_list;
};

// Runs the dialog over `owner`: IDOK or IDCANCEL.
int ShowBookmarkDialog(BookmarkList& list, QWidget* owner);
