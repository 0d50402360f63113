// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/DialogBase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

#include "messages/MessageIds.h"
#include "platform/Ports.h"
#include "ui/common/FocusRing.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"

namespace {

// Runs modal dialogs built from numbered templates, giving Qt widgets a command interface keyed by
// control number. RunDialog creates a FrameworkDialog, has the DialogBase object build its
// controls, wires their signals to OnCommand, calls OnInit and then blocks until the window is
// done. Builders come from a registry filled by RegisterDialogTemplate; it is a function-local
// static, so it exists on first use even if registration happens during static initialisation. The
// remaining functions create common controls and set their texts. A control takes part only if its
// object name is a number.
std::map<int, DialogTemplateBuilder>& Templates()
{
    static std::map<int, DialogTemplateBuilder> templates;
    return templates;
}

// The framework's procedure: routes OK, Cancel and the controls' notifications.
class FrameworkDialog : public QDialog
{
public:
    FrameworkDialog(DialogBase& object, QWidget* owner)
        : QDialog(owner)
        , m_object(object)
    { }

    // Connects just the controls that exist at this moment, so it has to run after BuildTemplate;
    // a control added later sends no commands.
    void Wire()
    {
        for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
            bool ok = false;
            int id = button->objectName().toInt(&ok);
            // Names that are not numbers belong to unnumbered widgets, such as the line edit
            // inside an editable combo box, which would otherwise report its changes a second
            // time.
            if (!ok)
                continue;
            connect(button, &QAbstractButton::clicked, this, [this, id, button] {
                if (id == IDOK)
                    OnOkCommand();
                else if (id == IDCANCEL)
                    done(IDCANCEL);
                else
                    m_object.OnCommand(*this, id, BN_CLICKED, button);
            });
        }
        for (QLineEdit* edit : findChildren<QLineEdit*>()) {
            bool ok = false;
            int id = edit->objectName().toInt(&ok);
            if (ok)
                connect(edit, &QLineEdit::textChanged, this,
                    [this, id, edit] { m_object.OnCommand(*this, id, EN_CHANGE, edit); });
        }
        for (QComboBox* combo : findChildren<QComboBox*>()) {
            bool ok = false;
            int id = combo->objectName().toInt(&ok);
            if (!ok)
                continue;
            connect(combo, &QComboBox::currentIndexChanged, this,
                [this, id, combo] { m_object.OnCommand(*this, id, CBN_SELCHANGE, combo); });
            if (combo->isEditable())
                connect(combo, &QComboBox::editTextChanged, this,
                    [this, id, combo] { m_object.OnCommand(*this, id, CBN_EDITCHANGE, combo); });
        }
    }

    void OnOkCommand()
    {
        // The result is set before OnOK runs, so OnOK can replace it; when OnOK returns false the
        // dialog stays open.
        m_object.SetResult(IDOK);
        if (m_object.OnOK())
            done(m_object.Result());
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter is the default button's command, which is OK in every template.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && event->modifiers() == Qt::NoModifier) {
            QPushButton* okButton = FindControl<QPushButton>(this, IDOK);
            // With OK missing or disabled, Enter goes on to Qt's own default-button handling
            // below.
            if (okButton && okButton->isEnabled()) {
                OnOkCommand();
                return;
            }
        }
        if (event->key() == Qt::Key_Escape) {
            done(IDCANCEL);
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // Qt calls this when the window is closed from its frame; its own version would end with 0
    // rather than IDCANCEL.
    void reject() override { done(IDCANCEL); }
    // Keeps Qt's accept path from closing the dialog without asking OnOK.
    void accept() override { OnOkCommand(); }

private:
    DialogBase& m_object;
};

} // namespace

DialogBase::~DialogBase() = default;

bool DialogBase::BuildTemplate(QDialog& dialog, int templateId)
{
    auto it = Templates().find(templateId);
    if (it == Templates().end())
        return false;
    it->second(dialog);
    return true;
}

bool DialogBase::OnCommand(QDialog&, int, int, QWidget*)
{
    return true;
}

bool DialogBase::OnNotify(QDialog&, int, int)
{
    return true;
}

// Outside RunDialog there is no window, and the call just stores the result.
void DialogBase::EndDialog(int result)
{
    m_result = result;
    if (m_window)
        m_window->done(result);
}

int RunDialog(DialogBase& dialog, int templateId, QWidget* owner)
{
    FrameworkDialog window(dialog, owner);
    window.setObjectName(QString::number(templateId));
    // Returns -1 when no controls could be built, before OnInit is called or anything is shown.
    if (!dialog.BuildTemplate(window, templateId))
        return -1;
    window.Wire();
    dialog.m_window = &window;
    dialog.m_result = 0;
    // Signals are already connected here, so texts that OnInit sets in numbered edits reach
    // OnCommand as changes, before the dialog is visible.
    dialog.OnInit(window);
    InstallReadingOrder(window);
    ShowKeyboardFocus(window);
    int result;
    {
        // The inner block ends the modal scope as soon as exec returns, before the object's state
        // is updated.
        ModalUiScope modal;
        result = window.exec();
    }
    // The window is a local about to be destroyed, so the object must not keep pointing to it.
    dialog.m_window = nullptr;
    dialog.m_result = result;
    return result;
}

void RegisterDialogTemplate(int templateId, DialogTemplateBuilder builder)
{
    Templates()[templateId] = std::move(builder);
}

void SetDialogTexts(QWidget* dialog, int captionId, const DialogText* table, size_t count)
{
    if (!dialog)
        return;
    // -1 leaves the window title as it is.
    if (captionId != -1)
        dialog->setWindowTitle(MessageText(unsigned(captionId)));
    for (size_t i = 0; i < count; ++i) {
        QWidget* control = FindControl<QWidget>(dialog, table[i].controlId);
        QString text = MessageText(table[i].messageId);
        // qobject_cast gives null for a null control, so a table row whose control is absent
        // changes nothing.
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(text);
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            plain->setPlainText(text);
    }
}

QHBoxLayout* MakeOkCancelRow(QDialog& dialog, EnterOnCancel enter)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = MakeControl<QPushButton>(&dialog, IDOK);
    ok->setDefault(true);
    buttons->addWidget(ok);
    auto* cancel = MakeControl<QPushButton>(&dialog, IDCANCEL);
    // Without auto-default, a focused Cancel ignores Enter, and the key reaches the dialog, which
    // runs OK.
    if (enter == EnterOnCancel::PressesOk)
        cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    return buttons;
}

QPushButton* AddCentredCancelRow(QDialog& dialog, QBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = MakeControl<QPushButton>(&dialog, IDCANCEL, MessageText(kMsgCancel));
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    return cancel;
}

QComboBox* MakeHistoryCombo(QWidget* parent, int id)
{
    auto* combo = MakeControl<QComboBox>(parent, id);
    combo->setEditable(true);
    // Typed text is not added to the list by Enter, and with no completer Qt does not extend it
    // while the user types.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}
