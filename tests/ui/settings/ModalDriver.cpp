// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "ui/common/QtText.h"

namespace {

// Steps registered with OnNextModal that have neither started nor given up. A step is taken off
// the count just before it runs, so one that is running does not count itself, only those it has
// registered in turn.
int g_pending = 0;

} // namespace

// Polls with a timer instead of blocking, so it must be called before the call that opens the
// dialog: the timer then fires inside the dialog's own event loop. A step that opens a second
// dialog passes its own as `current`, or it would be taken for the new one.
void OnNextModal(std::function<void(QWidget*)> step, QWidget* current)
{
    ++g_pending;
    auto* timer = new QTimer;
    // Shared because the callback outlives this function and, not being mutable, could not change
    // a plain captured counter.
    auto attempts = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, attempts, step, current] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != current && modal->isVisible()) {
            // The timer stops before the step runs. A step can enter further event loops, and a
            // live timer would start it again there.
            timer->stop();
            timer->deleteLater();
            --g_pending;
            // Becomes null if the dialog is destroyed before the check below runs.
            QPointer<QWidget> guard(modal);
            step(modal);
            // A step that left its dialog open by mistake must not hang the test.
            QTimer::singleShot(0, [guard] {
                // A dialog is left alone while another step is waiting or a different modal window
                // is in front, as it may still be closed in the regular way.
                if (guard && guard->isVisible() && !ModalStepPending()
                    && QApplication::activeModalWidget() == guard) {
                    ADD_FAILURE() << "a dialog was left open";
                    if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                        dialog->done(2);
                }
            });
            return;
        }
        // 400 ticks of 5 ms, so about two seconds.
        if (++*attempts > 400) {
            timer->stop();
            timer->deleteLater();
            --g_pending;
            ADD_FAILURE() << "the expected dialog did not appear";
        }
    });
    timer->start(5);
}

bool ModalStepPending()
{
    return g_pending > 0;
}

// The assertions leave this function only, so a caller's step goes on after a failed click.
void ClickControl(QWidget* parent, int id)
{
    auto* button = FindControl<QAbstractButton>(parent, id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->isEnabled()) << "button " << id << " is disabled";
    QPoint at = button->rect().center();
    // A check box only reacts on its indicator and its text, not on the whole row.
    if (auto* check = qobject_cast<QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(check);
        // The middle of the widget may lie beyond the end of the text when the row is wide, so the
        // style is asked where the indicator is.
        at = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check).center();
    } else if (auto* radio = qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        at = radio->style()
                 ->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio)
                 .center();
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

QTabBar* SheetTabs(QWidget* sheet)
{
    return sheet->findChild<QTabBar*>(QStringLiteral("tabs"));
}

void ClickTab(QWidget* sheet, int index)
{
    QTabBar* tabs = SheetTabs(sheet);
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
}

void TypeInto(QWidget* parent, int id, const QString& text)
{
    // An edit field is looked for first, then a combo box with the same identifier. A combo box
    // that is not editable has no line edit and fails the assertion after the branch.
    QLineEdit* edit = FindControl<QLineEdit>(parent, id);
    if (!edit) {
        auto* combo = FindControl<QComboBox>(parent, id);
        ASSERT_NE(combo, nullptr) << "no edit field " << id;
        edit = combo->lineEdit();
    }
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    // Clears the selected text first, so that typing an empty string leaves the field empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QWidget* SheetPage(QWidget* sheet, int dialogId)
{
    auto* stack = sheet->findChild<QStackedWidget*>();
    return stack ? FindControl<QWidget>(stack, dialogId) : nullptr;
}

void PumpEvents()
{
    // Handling one event may queue others, hence several rounds.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
