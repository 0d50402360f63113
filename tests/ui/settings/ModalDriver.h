// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives modal dialogs in the settings UI tests as a person would: a step runs once the
// next modal window is up (inside its own event loop), and small helpers click buttons
// and tabs found by their control identifiers.
#include <QWidget>

#include <functional>

class QTabBar;

// Runs `step` with the next modal widget other than `current` once it is shown. A
// dialog that never appears fails the test (and nothing is left waiting).
void OnNextModal(std::function<void(QWidget* modal)> step, QWidget* current = nullptr);
// True when a step is still waiting for its dialog.
bool ModalStepPending();

// Clicks the button with control identifier `id` inside `parent`.
void ClickControl(QWidget* parent, int id);
// Clicks the tab `index` of the sheet's tab bar.
void ClickTab(QWidget* sheet, int index);
QTabBar* SheetTabs(QWidget* sheet);
// Replaces the text of the edit field or editable combo box `id` by typing.
void TypeInto(QWidget* parent, int id, const QString& text);
// The page window of the sheet page built from dialog template `dialogId`.
QWidget* SheetPage(QWidget* sheet, int dialogId);
// Lets queued events run.
void PumpEvents();
