// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/FolderChooser.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/Ports.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"

namespace {

// Lets the user pick a folder, or a file when a pattern is given, from a tree that reads the disk
// one folder at a time. A closed folder holds a single placeholder child; expanding replaces it
// with the real entries, and collapsing throws them away and puts a placeholder back. Reopening a
// folder therefore reads it afresh. Revealing a path and switching hidden folders work by
// expanding and collapsing items, so they depend on the signal connections made in OnInit.
// FolderChooser owns the pictures and the chosen path, and ChooserDialog lives for one run.
constexpr int kImageSize = 16;
// The data role under which each tree item carries its ItemKind.
constexpr int kKindRole = Qt::UserRole + 1;
enum ItemKind { kFolderItem = 0, kFileItem = 1, kPlaceholderItem = 2 };

// A new QPixmap has undefined contents, so it is cleared before anything is drawn on it.
QPixmap NewPicture()
{
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Both states share the back leaf and differ in the front one. The half coordinates centre the
// one-pixel pen on a pixel, which keeps straight edges sharp under antialiasing.
QPixmap FolderPicture(bool open)
{
    QPixmap pixmap = NewPicture();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x8a, 0x64, 0x10));
    painter.setBrush(QColor(0xe8, 0xb8, 0x3a));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(8.0, 5.0);
    back.lineTo(14.5, 5.0);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    painter.drawPath(back);
    painter.setBrush(QColor(0xf8, 0xd8, 0x6a));
    QPainterPath front;
    if (open) {
        // The front leaf tilts forward, showing the folder open.
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.0, 13.5);
        front.lineTo(1.5, 13.5);
    } else {
        front.moveTo(1.5, 6.5);
        front.lineTo(14.5, 6.5);
        front.lineTo(14.5, 13.5);
        front.lineTo(1.5, 13.5);
    }
    front.closeSubpath();
    painter.drawPath(front);
    return pixmap;
}

QPixmap FilePicture()
{
    QPixmap pixmap = NewPicture();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x50, 0x58, 0x68));
    painter.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(9.5, 1.5);
    page.lineTo(12.5, 4.5);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    painter.drawPath(page);
    painter.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    painter.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    painter.setPen(QColor(0x90, 0xa0, 0xb8));
    // Three lines of text, at y 7.5, 9.5 and 11.5.
    for (int y = 7; y <= 12; y += 2)
        painter.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
    return pixmap;
}

QPixmap RootPicture()
{
    // A storage card: the device's own root.
    QPixmap pixmap = NewPicture();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x30, 0x38, 0x48));
    painter.setBrush(QColor(0x9c, 0xa8, 0xbc));
    painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 1.5, 1.5);
    painter.setBrush(QColor(0x5a, 0xd0, 0x6a));
    painter.drawEllipse(QRectF(11, 9, 2.5, 2.5));
    painter.setPen(QColor(0x50, 0x5a, 0x6a));
    painter.drawLine(QPointF(3.5, 8.5), QPointF(9.5, 8.5));
    return pixmap;
}

class ChooserDialog : public DialogBase
{
public:
    // A null pattern means folders only. It is recorded in m_hasPattern because a null pointer
    // cannot initialise the string. The start path is split into names: "\a\b" gives "a" and "b",
    // and "\" gives an empty list.
    ChooserDialog(const std::array<QIcon, 4>& images, std::u16string_view caption,
        const char16_t* pattern, std::u16string_view start)
        : m_images(images)
        , m_caption(caption)
        , m_hasPattern(pattern != nullptr)
        , m_pattern(pattern ? pattern : u"")
        , m_start(ToQString(start).split(u'\\', Qt::SkipEmptyParts))
    { }

    // Sets m_tree, m_showHidden and m_ok, which the other methods use unchecked, so it must run
    // before them.
    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        m_tree = MakeControl<QTreeWidget>(&dialog, FolderChooser::kTreeId);
        m_tree->setAccessibleName(MessageText(kMsgFolderTreeName));
        m_tree->setHeaderHidden(true);
        m_tree->setColumnCount(1);
        m_tree->setRootIsDecorated(true);
        m_tree->setMinimumSize(260, 300);
        layout->addWidget(m_tree, 1);
        auto* buttons = new QHBoxLayout;
        m_showHidden = MakeControl<QCheckBox>(&dialog, FolderChooser::kShowHiddenId);
        m_showHidden->setText(MessageText(kMsgShowHiddenFolders));
        buttons->addWidget(m_showHidden);
        buttons->addStretch(1);
        m_ok = MakeControl<QPushButton>(&dialog, IDOK);
        m_ok->setDefault(true);
        auto* cancel = MakeControl<QPushButton>(&dialog, IDCANCEL);
        cancel->setAutoDefault(false);
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        // Deep trees and long names: the dialog can be made as large as the user likes.
        dialog.setSizeGripEnabled(true);
        dialog.resize(420, 480);
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText kTexts[] = { { IDOK, 190 }, { IDCANCEL, 191 } };
        SetDialogTexts(&dialog, kMsgSelectFile, kTexts);
        m_tree->clear();
        auto* root = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("/")));
        root->setIcon(0, m_images[3]);
        root->setData(0, kKindRole, kFolderItem);
        // Without a child the root would have no arrow to open it with.
        AddPlaceholder(root);
        dialog.setWindowTitle(ToQString(m_caption));
        m_ok->setEnabled(false);
        QObject::connect(m_tree, &QTreeWidget::itemExpanded, &dialog,
            [this](QTreeWidgetItem* item) { Expand(item); });
        QObject::connect(m_tree, &QTreeWidget::itemCollapsed, &dialog,
            [this](QTreeWidgetItem* item) { Collapse(item); });
        // Only a selection counts: the tree's focus may move its current item by itself.
        QObject::connect(m_tree, &QTreeWidget::itemSelectionChanged, &dialog,
            [this] { OnSelectionChanged(Selected()); });
        QObject::connect(m_showHidden, &QCheckBox::toggled, &dialog, [this] { ReadAgain(); });
        // Must follow the connections: Reveal expands items and counts on Expand to fill them.
        // With an empty start path the root stays closed and OK stays disabled.
        Reveal(root, m_start);
    }

    bool OnOK() override
    {
        QTreeWidgetItem* item = Selected();
        if (!item || item->data(0, kKindRole).toInt() == kPlaceholderItem)
            return false;
        m_chosen = FullPath(item);
        // FullPath ends with a backslash, which a file must not have: "\a\tool.exe\" becomes
        // "\a\tool.exe". Without a pattern a folder keeps it, as in "\a\".
        if (m_hasPattern && m_chosen.size() > 1 && m_chosen.back() == u'\\')
            m_chosen.pop_back();
        return true;
    }

    [[nodiscard]] const std::u16string& Chosen() const { return m_chosen; }

private:
    // The tree keeps Qt's default single selection, so the first item is the only one. Null when
    // nothing is selected.
    QTreeWidgetItem* Selected() const
    {
        QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
        return selected.isEmpty() ? nullptr : selected.front();
    }

    // The selected state shows the open folder, the other two the closed one.
    QIcon FolderIcon() const
    {
        QIcon icon;
        for (QIcon::Mode mode : { QIcon::Normal, QIcon::Active })
            icon.addPixmap(m_images[0].pixmap(kImageSize), mode);
        icon.addPixmap(m_images[1].pixmap(kImageSize), QIcon::Selected);
        return icon;
    }

    // Gives a folder its expand arrow without reading the disk; an empty folder has one too until
    // it is opened.
    void AddPlaceholder(QTreeWidgetItem* parent)
    {
        auto* dummy = new QTreeWidgetItem(parent, QStringList(QStringLiteral("DUMMY")));
        dummy->setIcon(0, FolderIcon());
        dummy->setData(0, kKindRole, kPlaceholderItem);
    }

    // "\" for the root; every label below it followed by a backslash.
    static std::u16string FullPath(QTreeWidgetItem* item)
    {
        // The walk stops at the item without a parent, so the root's "/" label stays out of the
        // path.
        QStringList parts;
        for (QTreeWidgetItem* at = item; at && at->parent(); at = at->parent())
            parts.prepend(at->text(0));
        QString path = QStringLiteral("\\");
        for (const QString& part : parts)
            path += part + u'\\';
        return FromQString(path);
    }

    // A placeholder counts as a folder here; only files do not.
    static bool IsFolder(const QTreeWidgetItem* item)
    {
        return item->data(0, kKindRole).toInt() != kFileItem;
    }

    // Folders before the first sibling not less than their name; files likewise, but
    // only among the files.
    void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* child, bool folder)
    {
        // With folders Alpha and Beta and the file b.exe present, a.exe skips both folders, stops
        // at b.exe and goes in at index 2. If no sibling stops the loop, the child goes last.
        // Files must be added after the folders, since a folder is compared with every sibling.
        int index = 0;
        for (; index < parent->childCount(); ++index) {
            QTreeWidgetItem* sibling = parent->child(index);
            if (!folder && IsFolder(sibling))
                continue;
            if (QString::compare(sibling->text(0), child->text(0), Qt::CaseInsensitive) >= 0)
                break;
        }
        parent->insertChild(index, child);
    }

    // Opens the folders of `parts` from `item` down and selects the deepest one found (a
    // file at the end of the path too, with a pattern), open itself.
    void Reveal(QTreeWidgetItem* item, const QStringList& parts)
    {
        if (parts.isEmpty())
            return;
        QTreeWidgetItem* deepest = item;
        for (const QString& part : parts) {
            // Expanding emits itemExpanded, and Expand fills the children before the loop below
            // looks at them.
            deepest->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            // Names must match exactly, including case. For "a", "b" with no "b" inside "a", the
            // search ends and "a" is selected.
            for (int i = 0; i < deepest->childCount() && !next; ++i)
                if (deepest->child(i)->text(0) == part
                    && deepest->child(i)->data(0, kKindRole).toInt() != kPlaceholderItem)
                    next = deepest->child(i);
            if (!next)
                break;
            deepest = next;
        }
        // The folder it starts in shows what is inside it.
        if (IsFolder(deepest))
            deepest->setExpanded(true);
        m_tree->setCurrentItem(deepest);
        m_tree->scrollToItem(deepest, QAbstractItemView::PositionAtCenter);
    }

    // After the hidden folders were switched on or off: the open folders read again, the
    // selection kept where it still exists.
    void ReadAgain()
    {
        // The path is kept as names because collapsing the root deletes the items.
        QTreeWidgetItem* selected = Selected();
        QStringList path;
        for (QTreeWidgetItem* at = selected; at && at->parent(); at = at->parent())
            path.prepend(at->text(0));
        QTreeWidgetItem* root = m_tree->topLevelItem(0);
        // Otherwise Collapse would find the selection below the root and move it there.
        m_tree->clearSelection();
        // Collapsing the root drops the whole tree. Only the folders along the saved path are then
        // opened again; other open branches stay closed.
        root->setExpanded(false);
        if (path.isEmpty()) {
            root->setExpanded(true);
            m_tree->setCurrentItem(root);
        } else {
            Reveal(root, path);
        }
    }

    // Dot-folders are hidden, as file managers hide them, unless the user asks for them
    // or the path the chooser started from goes through them.
    bool Shows(QTreeWidgetItem* parent, const std::u16string& name) const
    {
        // Looks only at this one name; its parents were already let through when they were listed.
        if (name.empty() || name.front() != u'.' || m_showHidden->isChecked())
            return true;
        QStringList parts;
        for (QTreeWidgetItem* at = parent; at && at->parent(); at = at->parent())
            parts.prepend(at->text(0));
        parts.append(ToQString(name));
        // With the start path "\.config\app", ".config" below the root matches the first name and
        // is shown, while ".cache" is not. A dot-folder deeper than the start path cannot be part
        // of it.
        if (parts.size() > m_start.size())
            return false;
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (parts[i] != m_start[i])
                return false;
        return true;
    }

    // Fills a folder from the disk in two passes, folders first and then the files that match the
    // pattern. A folder that cannot be read ends up empty, without a message.
    void Expand(QTreeWidgetItem* item)
    {
        std::u16string path = FullPath(item);
        // The only child at this point is the placeholder left by AddPlaceholder.
        if (item->childCount() > 0)
            delete item->takeChild(0);
        FindData data;
        FindHandle find = FindFirstFile(path + u"*.*", &data);
        if (find.IsValid()) {
            do {
                // `continue` in a do-while goes on to the condition, so the skipped entry is still
                // followed by FindNextFile.
                if (!(data.attributes & FILE_ATTRIBUTE_DIRECTORY) || data.name == u"."
                    || data.name == u".." || !Shows(item, data.name))
                    continue;
                auto* folder = new QTreeWidgetItem(QStringList(ToQString(data.name)));
                folder->setIcon(0, FolderIcon());
                folder->setData(0, kKindRole, kFolderItem);
                InsertSorted(item, folder, true);
                AddPlaceholder(folder);
            } while (FindNextFile(find, &data));
        }
        if (!m_hasPattern)
            return;
        find = FindFirstFile(path + m_pattern, &data);
        if (!find.IsValid())
            return;
        do {
            // Folders whose names match the pattern were already listed by the first pass.
            if (data.attributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            auto* file = new QTreeWidgetItem(QStringList(ToQString(data.name)));
            file->setIcon(0, m_images[2]);
            file->setData(0, kKindRole, kFileItem);
            InsertSorted(item, file, false);
        } while (FindNextFile(find, &data));
    }

    void Collapse(QTreeWidgetItem* item)
    {
        // The selection may sit below the folder being emptied; it moves up first.
        for (QTreeWidgetItem* at = Selected(); at; at = at->parent()) {
            // Climbs from the selected item; reaching a direct child of `item` means the selection
            // lies inside it. Moving it first keeps the selection off items about to be deleted.
            if (at->parent() == item) {
                m_tree->setCurrentItem(item);
                break;
            }
        }
        qDeleteAll(item->takeChildren());
        // Restores the closed state that Expand expects and keeps the arrow.
        AddPlaceholder(item);
    }

    // Keeps OK in step with the selection: with a pattern only a file enables it, without one any
    // folder does, the root included.
    void OnSelectionChanged(QTreeWidgetItem* item)
    {
        bool enabled = item && item->data(0, kKindRole).toInt() != kPlaceholderItem;
        if (m_hasPattern)
            enabled = enabled && item->data(0, kKindRole).toInt() == kFileItem;
        m_ok->setEnabled(enabled);
    }

    // Refers to the chooser's own array, which must stay unchanged while the dialog runs.
    const std::array<QIcon, 4>& m_images;
    std::u16string m_caption;
    bool m_hasPattern;
    std::u16string m_pattern;
    QStringList m_start;
    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_showHidden = nullptr;
    QPushButton* m_ok = nullptr;
    std::u16string m_chosen;
};

} // namespace

// The order is fixed, as ChooserDialog picks by index: 0 closed folder, 1 open folder, 2 file, 3
// root.
std::array<QIcon, 4> FolderChooser::MakeImages()
{
    return { QIcon(FolderPicture(false)), QIcon(FolderPicture(true)), QIcon(FilePicture()),
        QIcon(RootPicture()) };
}

int FolderChooser::Run(QWidget* owner, std::u16string_view caption, const char16_t* filePattern,
    std::u16string_view startPath)
{
    // The pictures are drawn on the first run and reused until Release. If one is null, Run
    // returns 2 without opening the dialog, and the next call tries again.
    if (!m_haveImages) {
        m_images = MakeImages();
        for (const QIcon& image : m_images) {
            if (image.isNull())
                return 2;
        }
        m_haveImages = true;
    }
    // The tree shows host folders: "\My Documents" becomes the folder it stands for.
    std::u16string start;
    if (!startPath.empty())
        start = FromHostPath(ToHostPath(NormalizeExternalPath(std::u16string(startPath))));
    ChooserDialog dialog(m_images, caption, filePattern, start);
    int result = RunDialog(dialog, kDialogId, owner);
    // Set only on OK, so after Cancel the chooser still holds the path of an earlier run.
    if (result == IDOK)
        m_chosen = dialog.Chosen();
    return result == IDOK ? IDOK : IDCANCEL;
}

// Frees the pictures but leaves the chosen path; a later Run draws them again.
void FolderChooser::Release()
{
    m_images = {};
    m_haveImages = false;
}
