// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The new-folder dialog (template 110): the name box 1008, OK and Cancel. OK with an
// empty name keeps the dialog open.
#include <string>

#include "ui/common/DialogBase.h"

inline constexpr int kNewFolderDialogId = 110;

class NewFolderDialog : public DialogBase
{
public:
    bool BuildTemplate(QDialog& dialog, int templateId) override;
    void OnInit(QDialog& dialog) override;
    bool OnOK() override;

    [[nodiscard]] const std::u16string& Name() const { return m_name; }

private:
    std::u16string m_name;
};
