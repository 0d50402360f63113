// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vfolder/FilterDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "text/Decimal.h"
#include "ui/common/DialogBase.h"
#include "ui/common/Notices.h"
#include "ui/common/QtText.h"
#include "ui/settings/HistoryCombo.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFTimestampFilter.h"

namespace {

// The platform's edit fields hand over at most this many characters of a number.
constexpr int kMaxNumberChars = 31;

// Called last in the four BuildTemplate methods here, so the button row ends up below the dialog's
// own controls.
void AddOkCancel(QDialog& dialog, QBoxLayout& layout)
{
    layout.addLayout(MakeOkCancelRow(dialog));
}

// Serves check boxes and radio buttons alike, since both derive from QAbstractButton. The id must
// name a button that BuildTemplate made, because the result of the lookup is used directly.
bool IsChecked(const QWidget* dialog, int id)
{
    return FindControl<QAbstractButton>(dialog, id)->isChecked();
}

// A positive number from an edit field, or message 111 (the dialog then stays open).
bool ReadPositive(QDialog* dialog, int editId, int32_t& out)
{
    auto* edit = FindControl<QLineEdit>(dialog, editId);
    // The text is cut before it is parsed, so digits past the limit have no effect. An empty field
    // or one without leading digits parses as 0 and is refused below together with the negative
    // numbers.
    int32_t value = ParseLeadingNumber(FromQString(edit->text().left(kMaxNumberChars)));
    if (value <= 0) {
        ShowMessageBox(ToOwner(dialog), MessageView(kMsgPositiveNumber), u"Vellu", MB_ICONWARNING);
        // Back to the field, ready to be typed over.
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    // Written after the check has passed, so a refused entry leaves the caller's variable as it
    // was. NumberFilterDialog relies on this, as it passes its caller's number straight in.
    out = value;
    return true;
}

// Edits the caller's FindFilterValues through a reference, so the values must outlive the dialog.
// OnInit reads them and OnOK writes them back, which leaves them untouched on Cancel.
class FindFilterDialog : public DialogBase
{
public:
    static constexpr int kLabelId = 1043;
    static constexpr int kPatternId = 1048;
    static constexpr int kCaseId = 1049;
    static constexpr int kEncryptedId = 1050;
    static constexpr int kFileNameId = 1051;
    static constexpr int kInvertId = 1052;

    explicit FindFilterDialog(FindFilterValues& values)
        : m_values(values)
    { }

    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(MakeControl<QLabel>(&dialog, kLabelId));
        // A combo box rather than a plain edit field, because OnInit offers the earlier patterns
        // in it and OnOK adds the accepted one to them.
        auto* pattern = MakeHistoryCombo(&dialog, kPatternId);
        pattern->setMinimumWidth(180);
        row->addWidget(pattern, 1);
        layout->addLayout(row);
        for (int id : { kCaseId, kEncryptedId, kFileNameId, kInvertId })
            layout->addWidget(MakeControl<QCheckBox>(&dialog, id));
        AddOkCancel(dialog, *layout);
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText texts[] = {
            { kLabelId, 207 },
            { kCaseId, 208 },
            { kEncryptedId, 209 },
            { kFileNameId, 210 },
            { kInvertId, 211 },
            { IDOK, 190 },
            { IDCANCEL, 191 },
        };
        SetDialogTexts(&dialog, kMsgFindFilter, texts);
        auto* pattern = FindControl<QComboBox>(&dialog, kPatternId);
        SetComboSorted(*pattern, true);
        LoadHistory(*pattern, u"SearchHistory");
        // The flag decides, not the text: a filter whose pattern is empty still gets its four
        // options shown. Without the flag the text and the boxes stay as they were built.
        if (m_values.hasPattern) {
            // The filter's own pattern goes on top of the sorted list, as it is edited.
            pattern->insertItem(0, ToQString(m_values.pattern));
            pattern->setCurrentIndex(0);
            pattern->setEditText(ToQString(m_values.pattern));
            FindControl<QCheckBox>(&dialog, kCaseId)->setChecked(m_values.caseSensitive);
            FindControl<QCheckBox>(&dialog, kEncryptedId)->setChecked(m_values.includeEncrypted);
            FindControl<QCheckBox>(&dialog, kFileNameId)->setChecked(m_values.fileNameMode);
            FindControl<QCheckBox>(&dialog, kInvertId)->setChecked(m_values.invert);
        }
        pattern->setFocus();
    }

    bool OnOK() override
    {
        QDialog* dialog = Window();
        auto* pattern = FindControl<QComboBox>(dialog, kPatternId);
        // Copied out of the control first and moved into the values after the history call. Moving
        // it earlier would hand the history an emptied string.
        std::u16string entry = FromQString(pattern->currentText());
        (void)SaveHistory(*pattern, u"SearchHistory", entry, kSearchHistoryMax);
        // The pattern is taken as typed, an empty one included. Whether it compiles is found out
        // later, when EditFilterStage or FilterPage::AddFilter gives it to the filter.
        m_values.pattern = std::move(entry);
        m_values.hasPattern = true;
        m_values.caseSensitive = IsChecked(dialog, kCaseId);
        m_values.includeEncrypted = IsChecked(dialog, kEncryptedId);
        m_values.fileNameMode = IsChecked(dialog, kFileNameId);
        m_values.invert = IsChecked(dialog, kInvertId);
        return true;
    }

private:
    FindFilterValues& m_values;
};

// Works straight on the caller's number. OnInit shows it and OnOK replaces it once ReadPositive
// has accepted the entry, so neither Cancel nor a refused entry alters it.
class NumberFilterDialog : public DialogBase
{
public:
    static constexpr int kLabelId = 1044;
    static constexpr int kNumberId = 1054;

    explicit NumberFilterDialog(int32_t& number)
        : m_number(number)
    { }

    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(MakeControl<QLabel>(&dialog, kLabelId));
        row->addWidget(MakeControl<QLineEdit>(&dialog, kNumberId));
        layout->addLayout(row);
        AddOkCancel(dialog, *layout);
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText texts[] = { { kLabelId, 205 }, { IDOK, 190 }, { IDCANCEL, 191 } };
        SetDialogTexts(&dialog, kMsgNumberFilter, texts);
        auto* edit = FindControl<QLineEdit>(&dialog, kNumberId);
        // 0 stands for a number not set yet, as when a filter is being added. The field is then
        // left empty instead of showing a 0 that OK would refuse.
        edit->setText(m_number != 0 ? QString::number(m_number) : QString());
        edit->setFocus();
    }

    bool OnOK() override { return ReadPositive(Window(), kNumberId, m_number); }

private:
    int32_t& m_number;
};

// Edits a number of days and its direction. The two radio buttons have the same parent, so Qt
// unchecks one when the other is checked, and OnOK needs to read just one of them.
class TimestampFilterDialog : public DialogBase
{
public:
    static constexpr int kDaysId = 1055;
    static constexpr int kLabelId = 1045;
    static constexpr int kNewerId = 1057;
    static constexpr int kOlderId = 1056;

    explicit TimestampFilterDialog(TimestampFilterValues& values)
        : m_values(values)
    { }

    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(MakeControl<QLineEdit>(&dialog, kDaysId));
        row->addWidget(MakeControl<QLabel>(&dialog, kLabelId));
        layout->addLayout(row);
        layout->addWidget(MakeControl<QRadioButton>(&dialog, kNewerId));
        layout->addWidget(MakeControl<QRadioButton>(&dialog, kOlderId));
        AddOkCancel(dialog, *layout);
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText texts[] = {
            { kLabelId, 215 },
            { kNewerId, 216 },
            { kOlderId, 217 },
            { IDOK, 190 },
            { IDCANCEL, 191 },
        };
        SetDialogTexts(&dialog, kMsgTimestampFilter, texts);
        auto* edit = FindControl<QLineEdit>(&dialog, kDaysId);
        bool older = false;
        // With 0 days there is nothing to show yet: the field stays empty and the newer button is
        // checked whatever the flag says. With 7 days and `newer` false the field shows 7 and the
        // older button is checked.
        if (m_values.days != 0) {
            edit->setText(QString::number(m_values.days));
            older = !m_values.newer;
        }
        FindControl<QRadioButton>(&dialog, older ? kOlderId : kNewerId)->setChecked(true);
        edit->setFocus();
    }

    bool OnOK() override
    {
        // A local takes the number first, so that the days and the direction are stored together
        // or, when the entry is refused, not at all.
        int32_t days = 0;
        if (!ReadPositive(Window(), kDaysId, days))
            return false;
        m_values.days = days;
        m_values.newer = IsChecked(Window(), kNewerId);
        return true;
    }

private:
    TimestampFilterValues& m_values;
};

// Lets the person pick one of eight sort functions. Functions count from 1 and list positions from
// 0, so the conversions in OnInit and OnOK must stay the reverse of each other.
class SortFilterDialog : public DialogBase
{
public:
    static constexpr int kLabelId = 1046;
    static constexpr int kFunctionId = 1058;
    static constexpr int kFunctionCount = 8;

    explicit SortFilterDialog(int32_t& function)
        : m_function(function)
    { }

    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        auto* row = new QHBoxLayout;
        row->addWidget(MakeControl<QLabel>(&dialog, kLabelId));
        row->addWidget(MakeControl<QComboBox>(&dialog, kFunctionId), 1);
        layout->addLayout(row);
        AddOkCancel(dialog, *layout);
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText texts[] = { { kLabelId, 213 }, { IDOK, 190 }, { IDCANCEL, 191 } };
        SetDialogTexts(&dialog, kMsgSortFilter, texts);
        auto* list = FindControl<QComboBox>(&dialog, kFunctionId);
        // The position in the list becomes the function number, so the eight texts must be
        // consecutive messages in the order of the functions.
        for (int i = 0; i < kFunctionCount; ++i)
            list->addItem(MessageText(kMsgFirstSortText + unsigned(i)));
        // Function 3 selects position 2. Function 1, the unset 0 and numbers beyond 8 all select
        // the first entry, so pressing OK without a choice turns them into 1.
        list->setCurrentIndex(m_function >= 2 && m_function <= kFunctionCount ? m_function - 1 : 0);
        list->setFocus();
    }

    bool OnOK() override
    {
        int index = FindControl<QComboBox>(Window(), kFunctionId)->currentIndex();
        // currentIndex gives -1 when nothing is selected, which is stored as 0. Position 2 gives
        // function 3 again.
        m_function = index >= 0 ? index + 1 : 0;
        return true;
    }

private:
    int32_t& m_function;
};

} // namespace

// Depends on ParseDecimal keeping its result within 32 bits when it is given kInt32Decimal, since
// the cast does no clamping of its own.
int32_t ParseLeadingNumber(std::u16string_view text)
{
    return int32_t(ParseDecimal(text, kInt32Decimal));
}

bool ShowFindFilterDialog(QWidget* owner, FindFilterValues& values)
{
    FindFilterDialog dialog(values);
    // By the time IDOK comes back, OnOK has already written the values. The other three functions
    // below work the same way with their own dialogs.
    return RunDialog(dialog, kFindFilterDialogId, owner) == IDOK;
}

bool ShowNumberFilterDialog(QWidget* owner, int32_t& number)
{
    NumberFilterDialog dialog(number);
    return RunDialog(dialog, kNumberFilterDialogId, owner) == IDOK;
}

bool ShowTimestampFilterDialog(QWidget* owner, TimestampFilterValues& values)
{
    TimestampFilterDialog dialog(values);
    return RunDialog(dialog, kTimestampFilterDialogId, owner) == IDOK;
}

bool ShowSortFilterDialog(QWidget* owner, int32_t& function)
{
    SortFilterDialog dialog(function);
    return RunDialog(dialog, kSortFilterDialogId, owner) == IDOK;
}

// Finds the kind of stage by trying the casts in turn. Each branch copies the stage's values, lets
// the dialog change the copy and gives it back after OK, so Cancel leaves the stage alone.
bool EditFilterStage(QWidget* owner, VFStream& stage)
{
    if (auto* find = dynamic_cast<VFRegexFilter*>(&stage)) {
        FindFilterValues values;
        values.pattern = find->GetPattern();
        values.hasPattern = true;
        values.caseSensitive = find->IsCaseSensitive();
        // A filter read from the file may include encrypted notes; the dialog starts
        // without them.
        values.includeEncrypted = false;
        values.fileNameMode = find->IsFileNameMode();
        values.invert = find->IsNot();
        if (!ShowFindFilterDialog(owner, values))
            return false;
        // The stage can still refuse what the dialog accepted. Returning false then makes
        // FilterPage::EditRow leave the row's text alone, so it goes on matching the unchanged
        // filter.
        if (!find->SetValues(values)) {
            ShowNotices(ToOwner(owner));
            ShowMessageBox(ToOwner(owner), MessageView(kMsgGeneratePatternFailed), u"Vellu",
                MB_OK | MB_ICONWARNING);
            return false;
        }
        return true;
    }
    if (auto* limit = dynamic_cast<VFLimitFilter*>(&stage)) {
        int32_t number = limit->GetNumber();
        if (!ShowNumberFilterDialog(owner, number))
            return false;
        // The number is above 0 here, because ReadPositive lets no other value end the dialog with
        // OK. The same holds for the days below.
        limit->SetNumber(number);
        return true;
    }
    if (auto* stamp = dynamic_cast<VFTimestampFilter*>(&stage)) {
        TimestampFilterValues values { stamp->GetDays(), stamp->IsNewer() };
        if (!ShowTimestampFilterDialog(owner, values))
            return false;
        stamp->Set(values.days, values.newer);
        return true;
    }
    if (auto* sort = dynamic_cast<VFSortFilter*>(&stage)) {
        int32_t function = sort->GetFunction();
        if (!ShowSortFilterDialog(owner, function))
            return false;
        sort->SetFunction(function);
        return true;
    }
    return false;
}
