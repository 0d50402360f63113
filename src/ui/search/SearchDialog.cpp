// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/HistoryCombo.h"

namespace {

// Shows the search dialog, modal over its owner, and hands the answer back through the caller's
// SearchDialogData. RunDialog drives the class below: BuildTemplate makes the controls, OnInit
// fills them, and OnOK copies the choices out. Controls are found again by the ids here, so an id
// must match in all three steps. Apart from treeMode, the caller's data changes only in OnOK.
constexpr int kLabelId = 1062;
constexpr int kPatternId = 1022;
constexpr int kCaseId = 1023;
constexpr int kEncryptedId = 1024;
constexpr int kFileNameId = 1026;
constexpr int kDirectionId = 1063;
constexpr int kUpId = 1029;
constexpr int kDownId = 1030;

class SearchDialog : public DialogBase
{
public:
    // Keeps a reference to the data, so the caller's object must outlive the dialog.
    SearchDialog(SearchDialogData& data, bool treeMode)
        : m_data(data)
        , m_treeMode(treeMode)
    { }

    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(MakeControl<QLabel>(&dialog, kLabelId));
        auto* pattern = MakeHistoryCombo(&dialog, kPatternId);
        pattern->setMinimumWidth(220);
        layout->addWidget(pattern);

        auto* options = new QHBoxLayout;
        auto* checks = new QVBoxLayout;
        checks->addWidget(MakeControl<QCheckBox>(&dialog, kCaseId));
        checks->addWidget(MakeControl<QCheckBox>(&dialog, kEncryptedId));
        checks->addWidget(MakeControl<QCheckBox>(&dialog, kFileNameId));
        options->addLayout(checks, 1);
        // The radio buttons get the group box as parent: Qt makes radio buttons with the same
        // parent exclude each other, so checking Up clears Down.
        auto* direction = MakeControl<QGroupBox>(&dialog, kDirectionId);
        auto* radios = new QVBoxLayout(direction);
        radios->addWidget(MakeControl<QRadioButton>(direction, kUpId));
        radios->addWidget(MakeControl<QRadioButton>(direction, kDownId));
        options->addWidget(direction);
        layout->addLayout(options);

        layout->addLayout(MakeOkCancelRow(dialog));
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText texts[] = {
            { kLabelId, 254 },
            { kCaseId, 208 },
            { kEncryptedId, 209 },
            { kFileNameId, 210 },
            { kDirectionId, 255 },
            { kUpId, 256 },
            { kDownId, 257 },
            { IDOK, 190 },
            { IDCANCEL, 191 },
        };
        SetDialogTexts(&dialog, kMsgSearch, texts);
        auto* pattern = FindControl<QComboBox>(&dialog, kPatternId);
        LoadHistory(*pattern, u"SearchHistory");
        // Encrypted notes, file names and the direction only matter for the tree search.
        for (int id : { kEncryptedId, kFileNameId, kUpId, kDownId })
            FindControl<QWidget>(&dialog, id)->setEnabled(m_treeMode);
        // Down is the choice at each opening; the directionUp passed in is not read.
        FindControl<QRadioButton>(&dialog, kDownId)->setChecked(true);
        pattern->setFocus();
        // A combo box that is not editable has no line edit. With the text selected, typing
        // replaces it at once.
        if (pattern->lineEdit())
            pattern->lineEdit()->selectAll();
    }

    // Only an empty text is turned away; blanks are not trimmed, so a pattern of one space is
    // accepted and stored as typed.
    bool OnOK() override
    {
        QDialog* dialog = Window();
        auto checked
            = [dialog](int id) { return FindControl<QAbstractButton>(dialog, id)->isChecked(); };
        auto* pattern = FindControl<QComboBox>(dialog, kPatternId);
        QString text = pattern->currentText();
        if (text.isEmpty())
            return false;
        std::u16string entry = FromQString(text);
        // A history that cannot be written is simply not updated.
        (void)SaveHistory(*pattern, u"SearchHistory", entry, kSearchHistoryMax);
        // The move empties `entry`, so it has to come after SaveHistory has used it.
        m_data.pattern = std::move(entry);
        m_data.includeEncrypted = checked(kEncryptedId);
        m_data.caseSensitive = checked(kCaseId);
        m_data.fileNameMode = checked(kFileNameId);
        // Outside tree mode Up is disabled and Down was checked by OnInit, so this gives false.
        m_data.directionUp = checked(kUpId);
        return true;
    }

private:
    SearchDialogData& m_data;
    bool m_treeMode;
};

} // namespace

// treeMode is written before the dialog runs, so it is set even after Cancel. Each result other
// than IDOK is reported as IDCANCEL.
int ShowSearchDialog(SearchDialogData& data, QWidget* owner, bool treeMode)
{
    data.treeMode = treeMode;
    SearchDialog dialog(data, treeMode);
    int result = RunDialog(dialog, kSearchDialogId, owner);
    return result == IDOK ? IDOK : IDCANCEL;
}
