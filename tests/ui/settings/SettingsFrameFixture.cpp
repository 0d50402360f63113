// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFrameFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "messages/MessageManager.h"
#include "ModalDriver.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/WindowTestSettings.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/settings/SettingsUi.h"

// Drives a real MainFrame over settings that have gone through the store. StartWithSettings fills
// the Property singleton and saves it, then Start resets that singleton and creates the window, so
// the window can only see what was really saved. Property, MessageManager and Repository are
// process-wide and are reset before each test, so nothing carries over from the one before.
void SettingsFrameFixture::SetUp()
{
    Property::Instance().ResetForTests();
    MessageManager::Instance().ResetForTests();
    Repository::Instance().ResetForTests();
    SetModalUiActive(false);
}

void SettingsFrameFixture::TearDown()
{
    // The frame goes first, because its extensions were installed with the two singletons that are
    // reset below.
    m_frame.reset();
    PumpEvents();
    Repository::Instance().ResetForTests();
    Property::Instance().ResetForTests();
    SetModalUiActive(false);
}

void SettingsFrameFixture::StartWithSettings(const std::function<void(Property&)>& configure)
{
    Property& property = Property::Instance();
    property.ResetForTests();
    ApplyWindowTestSettings(property, env);
    if (configure)
        configure(property);
    ASSERT_TRUE(property.Save());
    ASSERT_TRUE(Start());
}

bool SettingsFrameFixture::Start()
{
    Property::Instance().ResetForTests();
    Repository::Instance().ResetForTests();
    m_frame = std::make_unique<MainFrame>(services.Frame());
    FrameExtensions extensions;
    InstallSettingsUi(extensions, Property::Instance(), Repository::Instance());
    // The extensions are handed over before Create, so the frame already has them while it is
    // built.
    m_frame->SetExtensions(std::move(extensions));
    if (!m_frame->Create(u"Vellu", false))
        return false;
    m_frame->resize(640, 480);
    m_frame->show();
    PumpEvents();
    return true;
}

void SettingsFrameFixture::CloseFrame()
{
    ASSERT_TRUE(m_frame->close());
    PumpEvents();
    m_frame.reset();
    PumpEvents();
}

QStringList SettingsFrameFixture::BookmarkMenuTexts()
{
    QStringList texts;
    bool afterSeparator = false;
    for (QAction* action : m_frame->Bars().BookmarkMenu()->actions()) {
        if (action->isSeparator()) {
            afterSeparator = true;
            continue;
        }
        // Entries before the first separator are skipped; the flag stays set, so later separators
        // only divide bookmarks.
        if (afterSeparator)
            texts << action->text();
    }
    return texts;
}

void SettingsFrameFixture::SelectUri(std::u16string_view uri)
{
    QTreeWidgetItem* item = m_frame->TreeView().ShowItemByURI(uri, true, false);
    ASSERT_NE(item, nullptr);
    PumpEvents();
}
