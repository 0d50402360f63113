// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real main window with the settings UI plugged in, over a temporary root folder and
// registry, offscreen; message boxes and the password prompt are scripted.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "apps/vellu/WindowServices.h"
#include "settings/Property.h"
#include "support/TestEnvironment.h"
#include "ui/frame/MainFrame.h"

class SettingsFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores complete settings (after `configure`) and starts a window.
    void StartWithSettings(const std::function<void(Property&)>& configure = {});
    // Starts a window with whatever the registry holds; false when creation stopped.
    bool Start();
    // Closes the window as the window manager would (the close sequence runs).
    void CloseFrame();

    MainFrame& Frame() { return *m_frame; }
    BookmarkExtension& Bookmarks() { return *m_frame->Extensions().bookmarks; }
    // The bookmark items of the "&BookMark" pop-up, in order.
    QStringList BookmarkMenuTexts();
    // Selects the tree item of `uri` (expanding on the way).
    void SelectUri(std::u16string_view uri);

    TestEnvironment env;
    ScriptedMessageBoxes boxes;
    ScriptedPasswordPrompt prompt;
    // What the composition root gives the window; it outlives the frame below.
    WindowServices services;
    std::unique_ptr<MainFrame> m_frame;
};
