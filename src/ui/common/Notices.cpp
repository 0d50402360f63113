// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/Notices.h"

#include <string_view>

#include "messages/Notice.h"
#include "platform/MessageBox.h"
#include "ui/common/QtText.h"

void ShowNotices(OwnerWindow owner)
{
    for (const Notice& notice : TakeNotices()) {
        // Message 0 shows the notice's own text, a message with an empty text stands alone, and
        // otherwise the text is handed to FormatMessageText as the message's argument.
        std::u16string text = notice.message == 0 ? notice.text
            : notice.text.empty()
            ? std::u16string(MessageView(notice.message))
            : FromQString(FormatMessageText(notice.message, ToQString(notice.text)));
        // A caption message goes before the notice's own caption.
        std::u16string_view caption
            = notice.captionMessage ? MessageView(notice.captionMessage) : notice.caption;
        (void)ShowMessageBox(owner, text, caption, notice.style);
    }
}
