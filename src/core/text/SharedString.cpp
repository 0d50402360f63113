// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/SharedString.h"

#include <new>
#include <stdexcept>

#include "platform/LastError.h"

bool SharedString::Set(std::u16string_view text)
{
    // `text` must not view this handle's own string, which may be freed here.
    m_record.reset();
    try {
        m_record = std::make_shared<const std::u16string>(text);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) { }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}
