// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The framework of the program's modal dialogs. A dialog object derives from DialogBase;
// RunDialog builds the dialog's template (its controls, each with the control identifier
// as objectName), calls OnInit, and runs it modally:
//   - the control "1" (OK) and Enter on the default button: the result becomes IDOK, then
//     OnOK decides; true ends the dialog with the result (which OnOK may have changed);
//   - the control "2" (Cancel), Escape and the close button end it with IDCANCEL without
//     asking the object;
//   - every other button click, edit change, combo or check change reaches OnCommand.
// The modal-UI flag is raised while the dialog is up.
#include <QDialog>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;

// Notification codes carried to OnCommand, named as the platform names them.
inline constexpr int BN_CLICKED = 0;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_EDITCHANGE = 5;
inline constexpr int EN_CHANGE = 0x300;

class DialogBase
{
public:
    DialogBase() = default;
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;
    virtual ~DialogBase();

    // Adds the controls of template `templateId` to `dialog`. The default looks the id up
    // among the registered templates (RegisterDialogTemplate); false: no such template.
    virtual bool BuildTemplate(QDialog& dialog, int templateId);
    virtual void OnInit(QDialog& dialog) = 0;
    virtual bool OnOK() { return true; }
    // A command from control `controlId` with notification `code`. The result is unused
    // except by derived dialogs' own callers.
    virtual bool OnCommand(QDialog& dialog, int controlId, int code, QWidget* control);
    // A notification from a list or tree control (derived dialogs raise them).
    virtual bool OnNotify(QDialog& dialog, int controlId, int code);

    [[nodiscard]] QDialog* Window() const { return m_window; }
    [[nodiscard]] int Result() const { return m_result; }
    void SetResult(int result) { m_result = result; }

    // Ends the running dialog with `result` (a control handler may close it itself).
    void EndDialog(int result);

private:
    friend int RunDialog(DialogBase& dialog, int templateId, QWidget* owner);
    QDialog* m_window = nullptr;
    int m_result = 0;
};

// Builds and runs the dialog: IDOK, IDCANCEL, another code set by OnOK, or -1 when the
// template cannot be found.
int RunDialog(DialogBase& dialog, int templateId, QWidget* owner);

// Templates that are not built by the dialog class itself.
using DialogTemplateBuilder = std::function<void(QDialog&)>;
void RegisterDialogTemplate(int templateId, DialogTemplateBuilder builder);

// A pair of the control-text table: the control's text becomes the message's text.
struct DialogText
{
    int controlId;
    unsigned messageId;
};
// The caption becomes message `captionId` unless it is -1; then each listed control's
// text (label, button, group box, check box, line edit placeholder-free text) is set.
void SetDialogTexts(QWidget* dialog, int captionId, const DialogText* table, size_t count);
template <size_t N>
void SetDialogTexts(QWidget* dialog, int captionId, const DialogText (&table)[N])
{
    SetDialogTexts(dialog, captionId, table, N);
}

// Small helpers for templates: a control with its identifier as objectName.
template <typename T, typename... Args> T* MakeControl(QWidget* parent, int id, Args&&... args)
{
    T* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::number(id));
    return control;
}

// An editable combo box of a history: what the person typed stays as typed (no inline
// completion from the entries, so one Enter confirms), and Enter adds no entry (the
// history is written by OK only).
class QComboBox;
QComboBox* MakeHistoryCombo(QWidget* parent, int id);

// Which button Enter presses while the keyboard focus is on Cancel.
enum class EnterOnCancel {
    PressesOk, // Cancel never becomes the default
    PressesCancel,
};
// A right-aligned row of OK (the default button) and Cancel, for the caller to place.
QHBoxLayout* MakeOkCancelRow(QDialog& dialog, EnterOnCancel enter = EnterOnCancel::PressesOk);
// A progress dialog's centred Cancel (never the default button), added to `layout`.
QPushButton* AddCentredCancelRow(QDialog& dialog, QBoxLayout* layout);
