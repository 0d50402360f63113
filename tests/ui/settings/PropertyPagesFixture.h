// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options sheet shown over a temporary root and registry, with message boxes
// scripted; a test drives it inside RunSheet as a person would.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "messages/MessageManager.h"
#include "ModalDriver.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"
#include "ui/settings/PropertyPages.h"

// The pages by their dialog templates, and their tab indexes.
constexpr int kMemoPage = 106, kTopPage = 127, kSecurityPage = 111, kFontPage = 117;
constexpr int kDatePage = 118, kMemoViewPage = 122, kExternalAppsPage = 135;
constexpr int kTopTab = 1, kSecurityTab = 2, kFontTab = 3, kDateTab = 4, kMemoViewTab = 5;
constexpr int kExternalAppsTab = 6;

class PropertyPagesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageManager::Instance().ResetForTests();
        Property& property = Property::Instance();
        property.ResetForTests();
        property.rootFolder = env.DeviceRoot();
        property.passTimeOut = 5;
        property.tabstop = 8;
        property.dateFormat1 = u"%y/%M/%d";
        property.dateFormat2 = u"%h:%m:%s";
        property.selectViewFont = { u"", 9, 0 };
        property.detailsViewFont = { u"", -1, 0 };
    }
    void TearDown() override { Property::Instance().ResetForTests(); }

    // Shows the sheet; `step` runs inside it and must close it.
    int RunSheet(const std::function<void(QWidget*)>& step, std::u16string_view uri = u"")
    {
        OnNextModal(step);
        return ShowPropertySheet(Property::Instance(), Repository::Instance(), nullptr, uri);
    }

    static bool StoredValueExists(std::u16string_view name)
    {
        RegistryKey key;
        EXPECT_TRUE(key.Create());
        uint32_t type = 0, size = 0;
        return key.QueryValue(name, &type, nullptr, &size);
    }

    TestEnvironment env;
    ScriptedMessageBoxes boxes;
};
