// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/HistoryCombo.h"

#include <QComboBox>
#include <QVariant>

#include <string>
#include <vector>

#include "settings/Property.h"
#include "ui/common/QtText.h"

namespace {

// Loads, saves and searches a combo box's strings, keeping the sorted flag as a dynamic property
// on the widget itself. AddComboString reads that flag on each call, and LoadHistory adds stored
// strings through it, so a sorted box reorders them.
constexpr const char* kSortedProperty = "velluSorted";

} // namespace

void SetComboSorted(QComboBox& combo, bool sorted)
{
    combo.setProperty(kSortedProperty, sorted);
}

bool IsComboSorted(const QComboBox& combo)
{
    // A box never marked has no such property; the invalid QVariant converts to false, so it
    // counts as unsorted.
    return combo.property(kSortedProperty).toBool();
}

int AddComboString(QComboBox& combo, const QString& text)
{
    if (!IsComboSorted(combo)) {
        combo.addItem(text);
        return combo.count() - 1;
    }
    int index = 0;
    // Stepping past equal entries puts a duplicate after its equals: "b" added to "A", "B", "c"
    // gets index 2. The entries must already be in order, as SetComboSorted does not rearrange
    // them.
    while (index < combo.count()
        && QString::compare(combo.itemText(index), text, Qt::CaseInsensitive) <= 0)
        ++index;
    combo.insertItem(index, text);
    return index;
}

int FindComboStringExact(const QComboBox& combo, const QString& text)
{
    for (int i = 0; i < combo.count(); ++i) {
        if (QString::compare(combo.itemText(i), text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void LoadHistory(QComboBox& combo, std::u16string_view valueName)
{
    for (const std::u16string& entry : LoadHistory(valueName))
        AddComboString(combo, ToQString(entry));
    combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
}

bool SaveHistory(const QComboBox& combo, std::u16string_view valueName, std::u16string_view entry,
    size_t maximum)
{
    std::vector<std::u16string> current;
    current.reserve(size_t(combo.count()));
    for (int i = 0; i < combo.count(); ++i)
        current.push_back(FromQString(combo.itemText(i)));
    return SaveHistory(valueName, current, entry, maximum);
}
