// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "ui/common/QtText.h"

namespace {
constexpr int kPollMs = 5;
constexpr int kGiveUpTicks = 2000; // about ten seconds without a matching step
} // namespace

// A modal dialog keeps the test's own code waiting inside its event loop. The timer still fires in
// that loop, which is how the steps get to run.
ModalScript::ModalScript()
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
}

ModalScript::~ModalScript()
{
    m_timer.stop();
    // A step still waiting means that an expected dialog never came, and that fails the test.
    EXPECT_TRUE(m_steps.empty()) << "unanswered dialog step for "
                                 << m_steps.front().name.toStdString();
}

ModalScript& ModalScript::Then(const QString& name, Action action, Condition ready)
{
    m_steps.push_back(Step { name, std::move(action), std::move(ready) });
    return *this;
}

void ModalScript::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        m_idleTicks = 0;
        return;
    }
    // Only the front step is considered: a dialog meant for a later step waits, and counts as
    // unanswered until its turn comes.
    if (!m_steps.empty() && modal->objectName() == m_steps.front().name && modal->isVisible()
        && (!m_steps.front().ready || m_steps.front().ready())) {
        m_idleTicks = 0;
        // Taken off the queue before its action runs, so a nested dialog is matched against the
        // next step.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        QPointer<QWidget> target(modal);
        // Acting from a fresh call leaves this poll free to answer a nested dialog.
        QTimer::singleShot(0, modal, [this, target, action = std::move(step.action)] {
            // The dialog may have been destroyed between the poll and this call.
            if (!target)
                return;
            // Counted before the action, which may not return until a nested dialog is closed.
            ++m_done;
            action(*target);
        });
        return;
    }
    if (++m_idleTicks < kGiveUpTicks)
        return;
    m_idleTicks = 0;
    ADD_FAILURE() << "no step answers the dialog " << modal->objectName().toStdString();
    // Closing the dialog lets the blocked test code go on, so the failure is reported instead of a
    // hang.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void SetComboText(QWidget& dialog, int id, const QString& text)
{
    auto* combo = FindControl<QComboBox>(&dialog, id);
    ASSERT_NE(combo, nullptr) << id;
    combo->setEditText(text);
}

void ClickButton(QWidget& dialog, int id)
{
    auto* button = FindControl<QAbstractButton>(&dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void SetChecked(QWidget& dialog, int id, bool checked)
{
    auto* button = FindControl<QAbstractButton>(&dialog, id);
    ASSERT_NE(button, nullptr) << id;
    // A click toggles the button, so it is made only when the state differs. Unlike setting the
    // state directly, it also sends the clicked signal.
    if (button->isChecked() != checked)
        button->click();
}

void SetLineText(QWidget& dialog, int id, const QString& text)
{
    auto* edit = FindControl<QLineEdit>(&dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
}
