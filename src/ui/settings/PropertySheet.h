// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The framework of the program's property sheets: a modal sheet with tabbed pages, no
// Apply button, the caption and icon, OK (control 1) and Cancel (control 2).
//   - A page's controls are built and its Init runs when the page is first shown, so a
//     page the user never opened gets neither Init nor Apply.
//   - Leaving a page runs its Apply; a failure keeps the user on that page.
//   - OK runs Apply on the shown page, then on every page that exists; a failure keeps
//     the sheet open on the failing page.
//   - Cancel (also Escape and the close button) runs OnReset on every page that exists
//     and takes back nothing an earlier Apply already stored.
// Every button click, check change, edit change and combo change of a page reaches its
// OnCommand with the control's identifier (its objectName) and the notification code
// of util/ui/DialogBase.h. The modal-UI flag is raised while the sheet is up.
#include <cstddef>
#include <string>
#include <string_view>

class QWidget;

class PropertyPage
{
public:
    // `title` is the page's tab text (callers take it from the message table).
    PropertyPage(int dialogId, std::u16string_view title);
    PropertyPage(const PropertyPage&) = delete;
    PropertyPage& operator=(const PropertyPage&) = delete;
    virtual ~PropertyPage();

    [[nodiscard]] int DialogId() const { return m_dialogId; }
    [[nodiscard]] const std::u16string& Title() const { return m_title; }
    // The page's window once it has been created, else null.
    [[nodiscard]] QWidget* Window() const { return m_window; }

    // Adds the page's controls (each with its identifier as objectName) to `page`.
    virtual void BuildTemplate(QWidget& page) = 0;
    virtual void Init(QWidget& page) = 0;
    virtual bool OnCommand(QWidget& page, int controlId, int code, QWidget* control);
    virtual bool OnNotify(QWidget& page, int controlId, int code);
    virtual bool Apply(QWidget& page);
    virtual void OnReset(QWidget& page);

private:
    friend class PropertySheetWindow;
    int m_dialogId;
    std::u16string m_title;
    QWidget* m_window = nullptr;
};

// Runs the sheet modally over `owner`: IDOK (1) when the user confirmed it with OK,
// IDCANCEL (2) otherwise, also when no sheet can be shown (no pages). `iconId` 101 is
// the program's icon; `startPage` is the index of the page shown first.
int RunPropertySheet(QWidget* owner, PropertyPage* const* pages, size_t count, int iconId,
    std::u16string_view caption, size_t startPage);
