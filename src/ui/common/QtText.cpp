#include "ui/common/QtText.h"

#include "messages/MessageManager.h"
#include "platform/LastError.h"

QString MessageText(unsigned id)
{
    return ToQString(MessageManager::Instance().GetView(id));
}

std::u16string_view MessageView(unsigned id)
{
    return MessageManager::Instance().GetView(id);
}

namespace {

// Replaces the first printf conversion of the given letters (with optional flags and
// width, e.g. "%d", "%s", "%08X") by `value`; "%%" becomes "%".
QString FillFirst(const QString& format, const QString& letters, const QString& value)
{
    QString out;
    bool done = false;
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
        while (j < format.size() && (format[j].isDigit() || format[j] == u'-' || format[j] == u'l'))
            ++j;
        if (!done && j < format.size() && letters.contains(format[j])) {
            out += value;
            done = true;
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
    return FillFirst(MessageText(id), QStringLiteral("duixX"), QString::number(number));
}

QString FormatMessageText(unsigned id, const QString& text)
{
    return FillFirst(MessageText(id), QStringLiteral("s"), text);
}

QString FailureText(unsigned id, ErrorCode code)
{
    return FormatMessageText(id, (long long)int32_t(code)) + u'\n'
        + QString::fromStdString(ErrorReason(code));
}
