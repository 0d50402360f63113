// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversions between the core's UTF-16 strings and Qt's, the message table as QString,
// and the opaque owner handle that crosses into the core.
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "platform/Ports.h"

[[nodiscard]] inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

[[nodiscard]] inline std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

class MessageManager;

// The table every text of the window comes from, installed by the composition root before
// the first widget is made (it stays the caller's; null: the built-in texts).
void InstallMessageTable(const MessageManager* table);
// Message `id` of the installed table; empty when out of range.
[[nodiscard]] QString MessageText(unsigned id);
[[nodiscard]] std::u16string_view MessageView(unsigned id);

// printf-like "%d" / "%s" filling of a message text, as the program's messages use.
[[nodiscard]] QString FormatMessageText(unsigned id, long long number);
[[nodiscard]] QString FormatMessageText(unsigned id, const QString& text);
// A "... failed(%d)." message with the code filled in, and on a line of its own the
// system's reason for it ("Permission denied"), so that an error says why as well as what.
[[nodiscard]] QString FailureText(unsigned id, ErrorCode code);
// `text` and, on a line of its own, the system's reason for `code` when the system has
// words for it (a code of the store's own adds nothing).
[[nodiscard]] QString WithReason(const QString& text, ErrorCode code);
// The same with two values, filled in order.
[[nodiscard]] QString FormatMessageText(unsigned id, const QString& first, const QString& second);
[[nodiscard]] QString FormatMessageText(unsigned id, long long first, long long second);

[[nodiscard]] inline OwnerWindow ToOwner(QWidget* widget)
{
    return static_cast<void*>(widget);
}
[[nodiscard]] inline QWidget* FromOwner(OwnerWindow owner)
{
    return static_cast<QWidget*>(owner);
}

// Finds a dialog control by its numeric identifier (the objectName).
template <typename T> [[nodiscard]] T* FindControl(const QWidget* parent, int id)
{
    return parent ? parent->findChild<T*>(QString::number(id)) : nullptr;
}
