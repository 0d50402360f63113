// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/QtText.h"

#include "messages/MessageManager.h"
#include "platform/LastError.h"

namespace {

// Looks up message texts by number and fills printf-style conversions in them with values. Lookups
// go through Table(), which picks the installed table or the built-in one; the FormatMessageText()
// overloads turn their values into strings and pass them to FillInOrder(). WithReason() and
// FailureText() add the system's reason on a second line. The table pointer is shared and
// unlocked, so it has to be installed before other threads read texts, and the table must outlive
// the lookups.
const MessageManager* g_table = nullptr;

const MessageManager& Table()
{
    // A dialog made before any table is installed (a test of it alone) shows the built-in
    // texts rather than nothing.
    static const MessageManager builtIn;
    return g_table ? *g_table : builtIn;
}

} // namespace

void InstallMessageTable(const MessageManager* table)
{
    g_table = table;
}

QString MessageText(unsigned id)
{
    return ToQString(Table().GetView(id));
}

std::u16string_view MessageView(unsigned id)
{
    return Table().GetView(id);
}

namespace {

// Replaces the first printf conversions of the given letters (with optional flags and
// width, e.g. "%d", "%s", "%08X") by `values` in order; "%%" becomes "%".
QString FillInOrder(const QString& format, const QString& letters, const QStringList& values)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // Skips flags, width and length letters, so "%08X" and "%ld" both end at their conversion
        // letter. The width itself has no effect, because the value is already finished text.
        while (j < format.size() && (format[j].isDigit() || format[j] == u'-' || format[j] == u'l'))
            ++j;
        // A conversion of another kind, or one beyond the last value, stays as written: "%s: %s"
        // filled with the single value "a" gives "a: %s".
        if (next < values.size() && j < format.size() && letters.contains(format[j])) {
            out += values[next++];
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QString FormatMessageText(unsigned id, long long number)
{
    return FillInOrder(MessageText(id), QStringLiteral("duixX"), { QString::number(number) });
}

QString FormatMessageText(unsigned id, const QString& text)
{
    return FillInOrder(MessageText(id), QStringLiteral("s"), { text });
}

QString FormatMessageText(unsigned id, const QString& first, const QString& second)
{
    return FillInOrder(MessageText(id), QStringLiteral("s"), { first, second });
}

QString FormatMessageText(unsigned id, long long first, long long second)
{
    return FillInOrder(MessageText(id), QStringLiteral("duixX"),
        { QString::number(first), QString::number(second) });
}

QString WithReason(const QString& text, ErrorCode code)
{
    if (code == ERROR_SUCCESS || ErrnoFromError(code) == 0)
        return text;
    return text + u'\n' + QString::fromStdString(ErrorReason(code));
}

QString FailureText(unsigned id, ErrorCode code)
{
    // The cast shows the code as a signed 32-bit number: 0x80004005 appears as -2147467259.
    return FormatMessageText(id, (long long)int32_t(code)) + u'\n'
        + QString::fromStdString(ErrorReason(code));
}
