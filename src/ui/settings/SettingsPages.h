// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seven pages of the options sheet. Each reads its values from the settings when it
// is first shown and writes them back when the user leaves it or confirms the sheet.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/settings/PropertySheet.h"

class Property;
class QComboBox;
class Repository;
class QWidget;

// A page that edits the settings object.
class SettingsPage : public PropertyPage
{
public:
    SettingsPage(int dialogId, unsigned titleId, Property& settings);

protected:
    Property& m_settings;
};

// "Memo" (106): root folder with its history, sync file name, read-only mode.
class MemoPage : public SettingsPage
{
public:
    explicit MemoPage(Property& settings);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool OnCommand(QWidget& page, int controlId, int code, QWidget* control) override;
    bool Apply(QWidget& page) override;
};

// "Toppage" (127): the note opened at start.
class TopPage : public SettingsPage
{
public:
    TopPage(Property& settings, std::u16string_view currentNoteUri);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool OnCommand(QWidget& page, int controlId, int code, QWidget* control) override;
    bool Apply(QWidget& page) override;

private:
    std::u16string m_currentNoteUri;
};

// "Security" (111): password time-out, random file names, and the button that registers
// the password ("Register password.") or changes it ("Change password").
class SecurityPage : public SettingsPage
{
public:
    // The button works on the notes of `repository` when it is open.
    SecurityPage(Property& settings, Repository& repository);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool OnCommand(QWidget& page, int controlId, int code, QWidget* control) override;
    bool Apply(QWidget& page) override;

private:
    void ShowPasswordButton(QWidget& page);

    Repository& m_repository;
};

// "Font" (117): the tree's and the editor's font.
class FontPage : public SettingsPage
{
public:
    explicit FontPage(Property& settings);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool OnCommand(QWidget& page, int controlId, int code, QWidget* control) override;
    bool Apply(QWidget& page) override;
};

// "Date" (118): the two date formats with their reference text.
class DatePage : public SettingsPage
{
public:
    explicit DatePage(Property& settings);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool Apply(QWidget& page) override;
};

// "Memo view" (122): caret, tab stop, save question, spelling (on or off, the language).
class MemoViewPage : public SettingsPage
{
public:
    explicit MemoViewPage(Property& settings);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool Apply(QWidget& page) override;
};

// "External Apps" (135): file association and the two applications.
class ExternalAppsPage : public SettingsPage
{
public:
    explicit ExternalAppsPage(Property& settings);
    void BuildTemplate(QWidget& page) override;
    void Init(QWidget& page) override;
    bool OnCommand(QWidget& page, int controlId, int code, QWidget* control) override;
    bool Apply(QWidget& page) override;
};

// Helpers shared by the pages.
// A number typed into a page (text/Decimal.h, kOptionPageDecimal).
[[nodiscard]] long long ParsePageNumber(const QString& text);
// Focuses an edit field or combo box and selects its text.
void FocusAndSelect(QWidget* control);
// The face names the font page offers from the system's families: each family once (a
// "Name [Foundry]" entry counts as "Name"), in case-insensitive order, without the
// vertical-writing variants ("@" names).
[[nodiscard]] QStringList OfferedFaceNames(const QStringList& families);
// The font page shows sizes in points; the settings hold heights in pixels. A typed size
// that is no positive number ("12pt", "0", "") gives 0.
[[nodiscard]] int32_t FontPointsToPixels(const QString& text, double dpi);
[[nodiscard]] QString FontPixelsToPoints(int32_t pixels, double dpi);
