// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real MainFrame over a temporary root folder and registry, offscreen, with scripted
// message boxes and password prompt, and helpers that drive it as a person would.
#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "apps/vellu/WindowServices.h"
#include "settings/Property.h"
#include "support/TestEnvironment.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"
#include "ui/frame/MessageLoop.h"
#include "ui/frame/StatusBar.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/MemoSelectView.h"

class FrameFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings (after `configure` changed them) and creates the window.
    void StartFrame(const std::function<void(Property&)>& configure = {});
    // Drops the window and the loaded settings, then starts again from what was stored.
    void RestartFrame(const std::function<void(Property&)>& configure = {});
    // Lets queued calls and layouts run.
    static void Pump();

    MainFrame& Frame() { return *m_frame; }
    MemoSelectView& Tree() { return m_frame->TreeView(); }
    MemoDetailsView& Detail() { return m_frame->DetailView(); }
    CommandBarManager& Bars() { return m_frame->Bars(); }
    MemoEditor& Editor() { return *Detail().ActiveEditor(); }

    // The item at a label path below "Root" ("work/plan"), expanding on the way.
    QTreeWidgetItem* Item(const QString& path);
    // A grep folder over the whole tree for `pattern`, put into the tree: its item (the
    // virtual root's last), or null.
    QTreeWidgetItem* InsertGrepFolder(const char16_t* pattern);
    // Clicks an item as a user does (a selection by mouse).
    void ClickItem(QTreeWidgetItem* item);
    void DoubleClickItem(QTreeWidgetItem* item);
    // A key sent to the widget that has the keyboard focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Type(const QString& text);
    // Opens the note at `path` and types `text` at its end.
    void TypeIntoNote(const char* path, const QString& text = QStringLiteral("typed"));
    // Where a key goes: the focus widget, else the frame's last focused child.
    [[nodiscard]] QWidget* KeyTarget() const;
    QString EditorText() { return Editor().toPlainText(); }
    // Closes the window as the window manager would; true when it closed.
    bool CloseWindow();

    TestEnvironment env;
    ScriptedMessageBoxes boxes;
    ScriptedPasswordPrompt prompt;
    // What the composition root gives the window; it outlives the frame below.
    WindowServices services;
    std::unique_ptr<MessageLoopFilter> m_filter;
    std::unique_ptr<MainFrame> m_frame;
};
