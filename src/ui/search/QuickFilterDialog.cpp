// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/QuickFilterDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <new>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/HistoryCombo.h"
#include "ui/settings/PropertySheet.h"

namespace {

constexpr int kTargetLabelId = 1047;
constexpr int kTargetId = 1036;
constexpr int kSearchLabelId = 1048;
constexpr int kPatternId = 1032;
constexpr int kCaseId = 1033;
constexpr int kEncryptedId = 1034;
constexpr int kFileNameId = 1035;

class QuickFilterPage : public PropertyPage
{
public:
    explicit QuickFilterPage(QuickFilterData& data)
        : PropertyPage(kQuickFilterPageId, MessageView(kMsgMain))
        , m_data(data)
    { }

    void BuildTemplate(QWidget& page) override
    {
        auto* grid = new QGridLayout(&page);
        grid->addWidget(MakeControl<QLabel>(&page, kTargetLabelId), 0, 0);
        grid->addWidget(MakeControl<QLabel>(&page, kTargetId), 0, 1);
        grid->addWidget(MakeControl<QLabel>(&page, kSearchLabelId), 1, 0);
        auto* pattern = MakeHistoryCombo(&page, kPatternId);
        pattern->setMinimumWidth(200);
        grid->addWidget(pattern, 1, 1);
        grid->addWidget(MakeControl<QCheckBox>(&page, kCaseId), 2, 0, 1, 2);
        grid->addWidget(MakeControl<QCheckBox>(&page, kEncryptedId), 3, 0, 1, 2);
        grid->addWidget(MakeControl<QCheckBox>(&page, kFileNameId), 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
    }

    void Init(QWidget& page) override
    {
        static const DialogText texts[] = {
            { kTargetLabelId, 225 },
            { kSearchLabelId, 226 },
            { kCaseId, 208 },
            { kEncryptedId, 209 },
            { kFileNameId, 210 },
        };
        SetDialogTexts(&page, -1, texts);
        FindControl<QLabel>(&page, kTargetId)
            ->setText(QStringLiteral("folder:/") + ToQString(ToDisplayPath(m_data.folder)));
        auto* pattern = FindControl<QComboBox>(&page, kPatternId);
        LoadHistory(*pattern, u"SearchHistory");
        pattern->setFocus();
    }

    bool Apply(QWidget& page) override
    {
        auto* pattern = FindControl<QComboBox>(&page, kPatternId);
        // An empty pattern is accepted here. The text is moved into the data only after
        // SaveHistory has used it, and the flags follow later, so running out of memory returns
        // false with the data unchanged.
        try {
            std::u16string entry = FromQString(pattern->currentText());
            (void)SaveHistory(*pattern, u"SearchHistory", entry, kSearchHistoryMax);
            m_data.pattern = std::move(entry);
        } catch (const std::bad_alloc&) {
            return false;
        }
        auto checked = [&page](int id) { return FindControl<QCheckBox>(&page, id)->isChecked(); };
        m_data.caseSensitive = checked(kCaseId);
        m_data.includeEncrypted = checked(kEncryptedId);
        m_data.fileNameMode = checked(kFileNameId);
        return true;
    }

private:
    QuickFilterData& m_data;
};

} // namespace

bool ShowQuickFilterDialog(QuickFilterData& data, QWidget* owner)
{
    QuickFilterPage page(data);
    PropertyPage* pages[] = { &page };
    return RunPropertySheet(owner, pages, 1, 101, MessageView(kMsgQuickFilter), 0) == IDOK;
}
