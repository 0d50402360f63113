// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/SettingsPages.h"

#include <QComboBox>
#include <QLineEdit>

#include <limits>

#include "text/Decimal.h"
#include "ui/common/QtText.h"

// Holds what the settings pages share: a base that keeps a reference to the caller's settings,
// number parsing, and the focusing that MemoPage uses when Apply refuses a path.
SettingsPage::SettingsPage(int dialogId, unsigned titleId, Property& settings)
    : PropertyPage(dialogId, MessageView(titleId))
    , m_settings(settings)
{ }

long long ParsePageNumber(const QString& text)
{
    return ParseDecimal(FromQString(text), kOptionPageDecimal);
}

void FocusAndSelect(QWidget* control)
{
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A combo box that is not editable has no line edit and just gets the focus.
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    }
}
