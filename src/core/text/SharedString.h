// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A handle to an immutable UTF-16 text shared by every copy of the handle (item URIs
// are copied this way). A null handle holds no string. The text is freed with the
// last handle. Sharing one record between threads needs outside locking.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class SharedString
{
public:
    SharedString() = default;
    SharedString(const SharedString&) = default;
    SharedString& operator=(const SharedString&) = default;
    SharedString(SharedString&&) noexcept = default;
    SharedString& operator=(SharedString&&) noexcept = default;
    ~SharedString() = default;

    // Releases the old handle and holds a fresh copy of text. False and null with
    // ERROR_NOT_ENOUGH_MEMORY when memory ran out.
    [[nodiscard]] bool Set(std::u16string_view text);
    // Releases the handle; the handle is null afterwards.
    void Reset() { m_record.reset(); }

    [[nodiscard]] bool IsNull() const { return m_record == nullptr; }
    // NUL-terminated text, or nullptr when null.
    [[nodiscard]] const char16_t* Get() const { return m_record ? m_record->c_str() : nullptr; }
    // The text; empty for null.
    [[nodiscard]] std::u16string_view View() const
    {
        return m_record ? std::u16string_view(*m_record) : std::u16string_view();
    }
    [[nodiscard]] size_t Length() const { return m_record ? m_record->size() : 0; }
    // Number of handles sharing this record (0 for null).
    [[nodiscard]] long ShareCount() const { return m_record ? m_record.use_count() : 0; }
    // True when both handles share one record (or both are null).
    [[nodiscard]] bool SharesWith(const SharedString& other) const
    {
        return m_record == other.m_record;
    }

private:
    std::shared_ptr<const std::u16string> m_record;
};
