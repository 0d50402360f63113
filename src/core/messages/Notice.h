// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a failed operation has to tell the person besides its last error: a message
// number (or, for a diagnostic, a fixed text) and how it is presented. The core never
// shows anything; like the last error, notices are kept per thread, and the front end
// that called the operation takes them and decides how to show them (a box in the
// window, a line on stderr in vellu-cli).
#include <cstdint>
#include <string>
#include <vector>

struct Notice
{
    unsigned message = 0; // the text's message number; 0 for a diagnostic in `text`
    unsigned captionMessage = 0; // the caption's message number; 0 for `caption`
    std::u16string text; // a diagnostic's fixed text; with a message, what fills its %s
    std::u16string caption; // a fixed caption ("ERROR", "Vellu", "DEBUG")
    uint32_t style = 0; // the message-box buttons and icon (platform/Ports.h)

    bool operator==(const Notice&) const = default;
};

// Adds a notice for the calling thread's front end.
void PostNotice(Notice notice);
// The calling thread's notices in the order they were posted; the list is then empty.
[[nodiscard]] std::vector<Notice> TakeNotices();
