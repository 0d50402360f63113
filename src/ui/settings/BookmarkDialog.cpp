// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/BookmarkDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/BookmarkList.h"
#include "ui/common/QtText.h"

namespace {

// Lets the user reorder and delete bookmarks in a list widget and writes the outcome back on OK.
// OnInit copies the records into rows, and Move and DeleteSelected then work on those rows alone.
// The BookmarkList itself is not touched until OnOK clears it and adds the paths again in row
// order. Cancel therefore has nothing to undo.
constexpr int kNameColumn = 0, kPathColumn = 1;

// Finds the list by its id on each call; the class keeps no pointer to it.
QTreeWidget* ListOf(QDialog& dialog)
{
    return FindControl<QTreeWidget>(&dialog, BookmarkDialog::kListId);
}

// The index of the topmost selected row, or -1.
int FirstSelectedRow(QTreeWidget& list)
{
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

} // namespace

// The list takes all spare height, with one row of buttons below it.
bool BookmarkDialog::BuildTemplate(QDialog& dialog, int)
{
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = MakeControl<QTreeWidget>(&dialog, kListId);
    list->setAccessibleName(MessageText(kMsgBookmarkListName));
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(270, 200);
    layout->addWidget(list, 1);
    auto* moves = new QHBoxLayout;
    for (int id : { kUpId, kDownId, kDeleteId }) {
        auto* button = MakeControl<QPushButton>(&dialog, id);
        // An auto-default button becomes the default while it has the focus. Switching that off
        // here and on Cancel keeps Enter on OK.
        button->setAutoDefault(false);
        moves->addWidget(button);
    }
    moves->addStretch(1);
    auto* ok = MakeControl<QPushButton>(&dialog, IDOK);
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(&dialog, IDCANCEL);
    cancel->setAutoDefault(false);
    moves->addWidget(ok);
    moves->addWidget(cancel);
    layout->addLayout(moves);
    return true;
}

void BookmarkDialog::OnInit(QDialog& dialog)
{
    static const DialogText kTexts[] = {
        { kUpId, 193 },
        { kDownId, 194 },
        { kDeleteId, 195 },
        { IDOK, 190 },
        { IDCANCEL, 191 },
    };
    SetDialogTexts(&dialog, kMsgEditBookmark, kTexts);
    QTreeWidget* list = ListOf(dialog);
    list->setHeaderLabels({ MessageText(kMsgName), MessageText(kMsgPath) });
    list->header()->resizeSection(kNameColumn, 100);
    list->header()->resizeSection(kPathColumn, 150);
    list->headerItem()->setTextAlignment(kNameColumn, Qt::AlignLeft);
    list->headerItem()->setTextAlignment(kPathColumn, Qt::AlignLeft);
    // Rows are appended in list order, so at first row i shows bookmark i. The widget owns the new
    // items.
    for (size_t i = 0; i < m_list.Count(); ++i) {
        const BookmarkRecord& record = m_list.Get(i);
        new QTreeWidgetItem(list, QStringList { ToQString(record.title), ToQString(record.uri) });
    }
}

bool BookmarkDialog::OnCommand(QDialog& dialog, int controlId, int code, QWidget*)
{
    if (code != BN_CLICKED)
        return true;
    if (controlId == kUpId)
        Move(dialog, -1);
    else if (controlId == kDownId)
        Move(dialog, 1);
    else if (controlId == kDeleteId)
        DeleteSelected(dialog);
    return true;
}

// Moves only the topmost selected row, by swapping its two texts with the neighbour's; the items
// stay where they are. With rows 2 and 4 selected, a delta of -1 swaps rows 2 and 1 and leaves row
// 4 alone.
void BookmarkDialog::Move(QDialog& dialog, int delta)
{
    QTreeWidget* list = ListOf(dialog);
    int row = FirstSelectedRow(*list);
    if (row < 0)
        return;
    // At either end there is no neighbour to swap with: row 0 with delta -1 gives -1, and nothing
    // changes.
    int target = row + delta;
    if (target < 0 || target >= list->topLevelItemCount())
        return;
    QTreeWidgetItem* from = list->topLevelItem(row);
    QTreeWidgetItem* to = list->topLevelItem(target);
    for (int column : { kNameColumn, kPathColumn }) {
        QString text = from->text(column);
        from->setText(column, to->text(column));
        to->setText(column, text);
    }
    // The selection follows the moved bookmark.
    from->setSelected(false);
    // NoUpdate moves the current row, where the arrow keys start from, without altering the
    // selection.
    list->setCurrentItem(to, 0, QItemSelectionModel::NoUpdate);
    to->setSelected(true);
    list->setFocus(Qt::OtherFocusReason);
}

void BookmarkDialog::DeleteSelected(QDialog& dialog)
{
    QTreeWidget* list = ListOf(dialog);
    if (FirstSelectedRow(*list) < 0)
        return;
    if (ShowMessageBox(ToOwner(&dialog), MessageView(kMsgDeleteBookmarksQuestion),
            MessageView(kMsgDeleteBookmarks), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    // Each removal shifts the rows below it, so the search starts afresh every time. With 1, 2 and
    // 4 selected, the rows removed are 1, 1 and 2. A taken item belongs to the caller, hence the
    // delete.
    for (int row = FirstSelectedRow(*list); row >= 0; row = FirstSelectedRow(*list))
        delete list->takeTopLevelItem(row);
}

bool BookmarkDialog::OnOK()
{
    QTreeWidget* list = ListOf(*Window());
    // The rows hold their own copies of the texts, so the list can be emptied before they are
    // read. Only the path is passed on, not the title shown.
    m_list.Clear();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        // A row whose title cannot be computed now is kept under its fallback title.
        if (!m_list.AddKeeping(FromQString(list->topLevelItem(row)->text(kPathColumn))))
            break;
    }
    return true;
}

int ShowBookmarkDialog(BookmarkList& list, QWidget* owner)
{
    BookmarkDialog dialog(list);
    return RunDialog(dialog, BookmarkDialog::kDialogId, owner);
}
