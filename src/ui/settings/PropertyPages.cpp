// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/PropertyPages.h"

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/QtText.h"
#include "ui/settings/SettingsPages.h"

// Runs the options sheet over one settings object that its seven pages share, then stores that
// object after OK. The pages are locals, so they outlive the modal sheet that points to them.
int ShowPropertySheet(
    Property& settings, Repository& repository, QWidget* owner, std::u16string_view currentNoteUri)
{
    MemoPage memo(settings);
    TopPage top(settings, currentNoteUri);
    SecurityPage security(settings, repository);
    FontPage font(settings);
    DatePage date(settings);
    MemoViewPage memoView(settings);
    ExternalAppsPage externalApps(settings);
    PropertyPage* const pages[]
        = { &memo, &top, &security, &font, &date, &memoView, &externalApps };

    // Cancel skips Save, but values a page applied when the user left it remain in the settings
    // object.
    if (RunPropertySheet(owner, pages, std::size(pages), 101, MessageView(kMsgProperty), 0) != IDOK)
        return IDCANCEL;
    // The values stay in effect in memory even when they cannot be stored.
    if (!settings.Save())
        ShowMessageBox(nullptr, MessageView(kMsgSaveDataFailed), u"ERROR", MB_ICONERROR);
    // A failed save still reports IDOK, because the user did confirm the values.
    return IDOK;
}
