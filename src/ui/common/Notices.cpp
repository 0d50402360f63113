// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/Notices.h"

#include <string_view>

#include "messages/Notice.h"
#include "platform/MessageBox.h"
#include "ui/common/QtText.h"

void ShowNotices(OwnerWindow owner)
{
    for (const Notice& notice : TakeNotices()) {
        std::u16string_view text = notice.message ? MessageView(notice.message) : notice.text;
        std::u16string_view caption
            = notice.captionMessage ? MessageView(notice.captionMessage) : notice.caption;
        (void)ShowMessageBox(owner, text, caption, notice.style);
    }
}
