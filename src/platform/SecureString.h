// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Holders for secrets and plain note text: a heap buffer and its length that is set
// to zero before it is released (no small-string buffer, nothing left behind on a
// resize). SecureWString holds UTF-16 characters, SecureAString code-page bytes.
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/Security.h"

template <typename Char> class SecureBasicString
{
public:
    SecureBasicString() = default;
    explicit SecureBasicString(std::basic_string_view<Char> text) { Assign(text); }
    SecureBasicString(const SecureBasicString& other) { Assign(other.View()); }
    SecureBasicString& operator=(const SecureBasicString& other)
    {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    SecureBasicString(SecureBasicString&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_length(std::exchange(other.m_length, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    { }
    SecureBasicString& operator=(SecureBasicString&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_data = std::exchange(other.m_data, nullptr);
            m_length = std::exchange(other.m_length, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~SecureBasicString() { Clear(); }

    // Wipes the whole buffer and releases it; the holder is then null.
    void Clear()
    {
        if (m_data) {
            SecureZero(m_data, m_capacity * sizeof(Char));
            ReleaseSecretBuffer(m_data, m_capacity * sizeof(Char));
        }
        m_data = nullptr;
        m_length = 0;
        m_capacity = 0;
    }

    // Replaces the contents (the old buffer is wiped first).
    void Assign(std::basic_string_view<Char> text)
    {
        Clear();
        Reserve(text.size());
        if (!text.empty())
            std::memcpy(m_data, text.data(), text.size() * sizeof(Char));
        m_length = text.size();
        m_data[m_length] = Char(0);
    }

    void Append(std::basic_string_view<Char> text)
    {
        // Growing by doubling keeps a text built piece by piece linear.
        size_t needed = m_length + text.size();
        if (!m_data || needed >= m_capacity)
            Reserve(needed > 2 * m_capacity ? needed : 2 * m_capacity);
        if (!text.empty())
            std::memcpy(m_data + m_length, text.data(), text.size() * sizeof(Char));
        m_length += text.size();
        m_data[m_length] = Char(0);
    }
    void PushBack(Char c) { Append(std::basic_string_view<Char>(&c, 1)); }

    // Makes room for n characters plus a terminator; the old buffer is wiped on move.
    void Reserve(size_t n) { (void)Grow(n); }

    // Sets the length (n <= capacity - 1) after writing into Data() directly.
    void Resize(size_t n)
    {
        // A fresh mapping is zero already; writing zeros would only fault its pages in.
        if (!Grow(n) && n > m_length)
            std::memset(m_data + m_length, 0, (n - m_length) * sizeof(Char));
        m_length = n;
        m_data[m_length] = Char(0);
    }

    // Sets the length (n <= capacity - 1) after n characters were written into Data(),
    // without clearing anything first.
    void SetLength(size_t n)
    {
        if (!m_data)
            Reserve(n);
        m_length = n;
        m_data[m_length] = Char(0);
    }

    [[nodiscard]] bool IsNull() const { return m_data == nullptr; }
    [[nodiscard]] bool Empty() const { return m_length == 0; }
    [[nodiscard]] Char* Data() { return m_data; }
    [[nodiscard]] const Char* Data() const { return m_data; }
    // NUL-terminated (an empty string for a null holder).
    [[nodiscard]] const Char* CStr() const
    {
        static const Char empty[1] = { Char(0) };
        return m_data ? m_data : empty;
    }
    [[nodiscard]] size_t Length() const { return m_length; }
    [[nodiscard]] std::basic_string_view<Char> View() const
    {
        return m_data ? std::basic_string_view<Char>(m_data, m_length)
                      : std::basic_string_view<Char>();
    }

private:
    // Reserve; true when it moved to a new buffer that is zero past the kept length.
    bool Grow(size_t n)
    {
        if (m_data && n < m_capacity)
            return false;
        size_t capacity = n + 1;
        bool zeroed = false;
        auto* fresh = static_cast<Char*>(AllocateSecretBuffer(capacity * sizeof(Char), &zeroed));
        if (m_data) {
            std::memcpy(fresh, m_data, m_length * sizeof(Char));
            SecureZero(m_data, m_capacity * sizeof(Char));
            ReleaseSecretBuffer(m_data, m_capacity * sizeof(Char));
        }
        fresh[m_length] = Char(0);
        m_data = fresh;
        m_capacity = capacity;
        return zeroed;
    }

    Char* m_data = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
};

using SecureWString = SecureBasicString<char16_t>;
using SecureAString = SecureBasicString<char>;
