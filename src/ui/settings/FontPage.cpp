// SPDX-License-Identifier: GPL-3.0-or-later
// The "Font" page: face, size and ClearType quality of the tree's and the editor's font.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/HistoryCombo.h"
#include "ui/settings/SettingsPages.h"

namespace {

// The controls of one font group and the setting they edit.
struct FontGroup
{
    // Control ids on the page. The useDefault check box governs the face, size and clearType
    // controls, and the label's text becomes part of each control's accessible name.
    int label, useDefault, face, size, clearType;
};

// The two groups share one page and are looked up by id, so no id may occur in both.
constexpr FontGroup kTreeGroup { 1054, 1015, 1011, 1013, 1059 };
constexpr FontGroup kMemoGroup { 1055, 1016, 1012, 1014, 1060 };

// These are points, not pixels. The default size is only shown in the list; the setting itself
// keeps -1 while the default font is in use.
constexpr int kOfferedMinSize = 6, kOfferedMaxSize = 32, kDefaultShownSize = 9;
constexpr uint8_t kClearTypeQuality = 5;

// The "use default" box itself is left out, so the user can always switch back from a greyed
// group.
void EnableGroup(QWidget& page, const FontGroup& group, bool enabled)
{
    FindControl<QWidget>(&page, group.face)->setEnabled(enabled);
    FindControl<QWidget>(&page, group.size)->setEnabled(enabled);
    FindControl<QWidget>(&page, group.clearType)->setEnabled(enabled);
}

// Fills three grid rows starting at `row`: label and default box, face and size, then ClearType. A
// caller must place the next group at least three rows further down.
void BuildGroup(QWidget& page, QGridLayout& layout, int row, const FontGroup& group)
{
    auto* label = MakeControl<QLabel>(&page, group.label);
    layout.addWidget(label, row, 0);
    layout.addWidget(MakeControl<QCheckBox>(&page, group.useDefault), row, 1, 1, 3);
    auto* face = MakeControl<QComboBox>(&page, group.face);
    SetComboSorted(*face, true);
    face->setMinimumContentsLength(16);
    layout.addWidget(face, row + 1, 0, 1, 2);
    // A screen reader names a list box by its label, not by its value.
    label->setBuddy(face);
    auto* sizeLabel = new QLabel(MessageText(kMsgFontSize), &page);
    // The size label has no id in FontGroup. Its object name is built from the size list's id, and
    // InitGroup finds it again by the same pattern, so both places must change together.
    sizeLabel->setObjectName(QStringLiteral("SizeLabel%1").arg(group.size));
    layout.addWidget(sizeLabel, row + 1, 2);
    auto* size = MakeControl<QComboBox>(&page, group.size);
    size->setEditable(true);
    // A typed size such as "10.5" stays in the edit field without becoming a list entry;
    // ApplyGroup reads the field's text.
    size->setInsertPolicy(QComboBox::NoInsert);
    size->setMinimumContentsLength(3);
    sizeLabel->setBuddy(size);
    layout.addWidget(size, row + 1, 3);
    layout.addWidget(MakeControl<QCheckBox>(&page, group.clearType), row + 2, 0, 1, 4);
}

// The sheet speaks points, as desktop font pickers do; the settings keep the font height
// in pixels (what the fonts are made from), converted at the screen's resolution.
double PageDpi(const QWidget& page)
{
    const QScreen* screen = page.screen();
    double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // The result is always above zero, which FontPixelsToPoints relies on when it divides by it.
    return dpi > 0 ? dpi : 96.0;
}

// Needs the controls from BuildGroup and the group label's text already set, because the
// accessible names are made from that text.
void InitGroup(
    QWidget& page, const FontGroup& group, const FontSetting& setting, const QStringList& faces)
{
    // A size of -1 marks the default font; the stored name is then not looked at.
    bool useDefault = setting.size == -1;
    FindControl<QCheckBox>(&page, group.useDefault)->setChecked(useDefault);

    auto* face = FindControl<QComboBox>(&page, group.face);
    face->addItems(faces);
    QString wanted = useDefault ? QStringLiteral("Tahoma") : ToQString(setting.name);
    int found = FindComboStringExact(*face, wanted);
    // A stored face that is not in the list falls back to the first entry, and an empty list to no
    // selection.
    face->setCurrentIndex(found >= 0 ? found : (face->count() > 0 ? 0 : -1));

    auto* size = FindControl<QComboBox>(&page, group.size);
    for (int points = kOfferedMinSize; points <= kOfferedMaxSize; ++points)
        size->addItem(QString::number(points));
    // At 96 dpi a stored height of 13 pixels shows as "10", since 10 points round to 13 pixels.
    QString shown = useDefault ? QString::number(kDefaultShownSize)
                               : FontPixelsToPoints(setting.size, PageDpi(page));
    int offered = size->findText(shown);
    // A size outside the offered ones is put at the top of the list, so the page shows the real
    // setting. At 96 dpi 14 pixels become "10.5", which the whole-number list does not have.
    if (offered < 0) {
        size->insertItem(0, shown);
        offered = 0;
    }
    size->setCurrentIndex(offered);

    FindControl<QCheckBox>(&page, group.clearType)->setChecked(setting.quality != 0);
    // The two lists sit under the group's label: a screen reader names them by it.
    QString title = FindControl<QLabel>(&page, group.label)->text().remove(u'&');
    face->setAccessibleName(FormatMessageText(kMsgFontFaceName, title));
    size->setAccessibleName(FormatMessageText(kMsgFontSizeName, title));
    // Both groups show "Size:"; the size list is announced by its label, so that label
    // says whose size it is.
    page.findChild<QLabel*>(QStringLiteral("SizeLabel%1").arg(group.size))
        ->setAccessibleName(size->accessibleName());
    FindControl<QCheckBox>(&page, group.useDefault)
        ->setAccessibleName(FormatMessageText(kMsgFontDefaultName, title));
    FindControl<QCheckBox>(&page, group.clearType)
        ->setAccessibleName(FormatMessageText(kMsgFontClearTypeName, title));
    // Comes last and greys the face, size and ClearType controls while the default is in use; they
    // keep the values shown.
    EnableGroup(page, group, !useDefault);
}

// Returns false when the size is refused, after a warning and with the focus back on the size
// list. The size is converted and checked only when the default box is off.
bool ApplyGroup(QWidget& page, const FontGroup& group, FontSetting& setting)
{
    bool clearType = FindControl<QCheckBox>(&page, group.clearType)->isChecked();
    if (FindControl<QCheckBox>(&page, group.useDefault)->isChecked()) {
        setting.name.clear();
        // The same mark InitGroup tests to tick the default box next time.
        setting.size = -1;
    } else {
        setting.name = FromQString(FindControl<QComboBox>(&page, group.face)->currentText());
        auto* sizeBox = FindControl<QComboBox>(&page, group.size);
        int32_t size = FontPointsToPixels(sizeBox->currentText().left(255), PageDpi(page));
        if (size <= 0) {
            ShowMessageBox(
                ToOwner(page.window()), MessageView(kMsgInvalidFontSize), u"Vellu", MB_ICONWARNING);
            FocusAndSelect(sizeBox);
            return false;
        }
        setting.size = size;
    }
    // Stored for the default font too, from the box's state even while it is greyed. InitGroup
    // ticks the box for any nonzero quality, but only 5 or 0 is written back.
    setting.quality = clearType ? kClearTypeQuality : 0;
    return true;
}

} // namespace

// Drops names, shortens them, removes doubles and then sorts. "Foo", "@Foo", "arial [A]" and
// "Arial [B]" give "arial", "Foo": the first spelling met is the one kept.
QStringList OfferedFaceNames(const QStringList& families)
{
    QStringList names;
    QSet<QString> seen;
    for (QString family : families) {
        if (family.startsWith(u'@'))
            continue;
        // A family installed by several foundries comes as "Name [Foundry]" once each:
        // the list names the family once.
        qsizetype bracket = family.indexOf(QLatin1String(" ["));
        // A bracket at position 0 does not count, so a name is never cut down to nothing. The
        // closing bracket must end the name.
        if (bracket > 0 && family.endsWith(u']'))
            family.truncate(bracket);
        // Tested after the foundry is cut off; before that, the same family from two foundries
        // would still look different.
        if (seen.contains(family.toCaseFolded()))
            continue;
        seen.insert(family.toCaseFolded());
        names.push_back(family);
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// Returns 0 for any text that is no usable size, which ApplyGroup takes as a refusal. At 96 dpi
// "9" gives 12 and "10.5" gives 14, while "10,5" gives 0.
int32_t FontPointsToPixels(const QString& text, double dpi)
{
    // Digits with at most one decimal point ("10", "10.5"); anything else is no size.
    bool seenPoint = false;
    bool seenDigit = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            seenDigit = true;
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            return 0;
        }
    }
    // The digit test refuses an empty text and a lone "."; both pass the loop above.
    if (!seenDigit || text.size() > 12)
        return 0;
    double points = text.toDouble();
    double pixels = std::round(points * dpi / 72.0);
    // Written as a negated comparison so that a NaN is refused as well. The upper bound is checked
    // before the cast, because converting a double outside the int32_t range is undefined.
    if (!(pixels > 0) || pixels >= double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(pixels);
}

QString FontPixelsToPoints(int32_t pixels, double dpi)
{
    // The shortest figure that gives the stored height back: whole points when one does,
    // else tenths.
    double points = pixels * 72.0 / dpi;
    // Each candidate is converted back and kept only if it gives the same pixels. At 96 dpi 14
    // pixels are 10.5 points: "11" would give 15 pixels, so the tenths below are tried.
    QString whole = QString::number(std::llround(points));
    if (FontPointsToPixels(whole, dpi) == pixels)
        return whole;
    QString tenths = QString::number(std::round(points * 10.0) / 10.0, 'f', 1);
    if (FontPointsToPixels(tenths, dpi) == pixels)
        return tenths;
    // For a positive height tenths are enough up to 720 dpi, where a tenth of a point is one
    // pixel; finer resolutions can get here.
    return QString::number(points, 'f', 2);
}

FontPage::FontPage(Property& settings)
    : SettingsPage(117, 123, settings)
{ }

void FontPage::BuildTemplate(QWidget& page)
{
    auto* layout = new QGridLayout(&page);
    BuildGroup(page, *layout, 0, kTreeGroup);
    BuildGroup(page, *layout, 3, kMemoGroup);
    // Each group takes three rows, 0 to 2 and 3 to 5; the empty row 6 takes the spare height and
    // keeps the groups at the top.
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(1, 1);
}

void FontPage::Init(QWidget& page)
{
    static const DialogText kTexts[] = {
        { kTreeGroup.label, 239 },
        { kTreeGroup.useDefault, 240 },
        { kTreeGroup.clearType, 282 },
        { kMemoGroup.label, 241 },
        { kMemoGroup.useDefault, 240 },
        { kMemoGroup.clearType, 282 },
    };
    // Must run before InitGroup, which reads the group labels to name the controls.
    SetDialogTexts(&page, -1, kTexts);
    QStringList faces = OfferedFaceNames(QFontDatabase::families());
    InitGroup(page, kTreeGroup, m_settings.selectViewFont, faces);
    InitGroup(page, kMemoGroup, m_settings.detailsViewFont, faces);
}

// Handles only clicks on the two default boxes and reports every other command as not handled.
// Just the enabled state changes here; the settings wait for Apply.
bool FontPage::OnCommand(QWidget& page, int controlId, int code, QWidget*)
{
    if (code != BN_CLICKED)
        return false;
    for (const FontGroup& group : { kTreeGroup, kMemoGroup }) {
        if (controlId == group.useDefault) {
            EnableGroup(page, group, !FindControl<QCheckBox>(&page, group.useDefault)->isChecked());
            return true;
        }
    }
    return false;
}

bool FontPage::Apply(QWidget& page)
{
    // The tree's group is checked first. If its size is refused, the editor's group is not looked
    // at, so at most one warning appears.
    return ApplyGroup(page, kTreeGroup, m_settings.selectViewFont)
        && ApplyGroup(page, kMemoGroup, m_settings.detailsViewFont);
}
