// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the program's modal dialogs as a person would: each step waits until the
// active modal window has the given objectName (and, optionally, until a condition
// holds), then acts on it. Steps run in order, each from its own queued call, so a step
// may open a nested dialog that a later step answers. A dialog that no step answers
// within the time limit fails the test and is closed.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class ModalScript
{
public:
    using Action = std::function<void(QWidget& dialog)>;
    using Condition = std::function<bool()>;

    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Queues a step for the modal window named `name`.
    ModalScript& Then(const QString& name, Action action, Condition ready = {});
    [[nodiscard]] size_t Pending() const { return m_steps.size(); }
    [[nodiscard]] int Done() const { return m_done; }

private:
    struct Step
    {
        QString name;
        Action action;
        Condition ready;
    };
    void Poll();

    std::deque<Step> m_steps;
    QTimer m_timer;
    int m_idleTicks = 0;
    int m_done = 0;
};

// Small helpers for steps.
void SetComboText(QWidget& dialog, int id, const QString& text);
void ClickButton(QWidget& dialog, int id);
void SetChecked(QWidget& dialog, int id, bool checked);
void SetLineText(QWidget& dialog, int id, const QString& text);
