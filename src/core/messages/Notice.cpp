// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/Notice.h"

#include <new>
#include <utility>

namespace {

thread_local std::vector<Notice> t_notices;

} // namespace

void PostNotice(Notice notice)
{
    try {
        t_notices.push_back(std::move(notice));
    } catch (const std::bad_alloc&) {
        // The operation's own failure and last error still reach the caller.
    }
}

std::vector<Notice> TakeNotices()
{
    return std::exchange(t_notices, {});
}
