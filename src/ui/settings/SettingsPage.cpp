#include "ui/settings/SettingsPages.h"

#include <QComboBox>
#include <QLineEdit>

#include <limits>

#include "ui/common/QtText.h"

SettingsPage::SettingsPage(int dialogId, unsigned titleId, Property& settings)
    : PropertyPage(dialogId, MessageView(titleId))
    , m_settings(settings)
{ }

long long ParseDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr long long kLimit = std::numeric_limits<int32_t>::max();
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kLimit)
            value = kLimit;
    }
    return negative ? -value : value;
}

void FocusAndSelect(QWidget* control)
{
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    }
}
