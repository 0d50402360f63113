// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vfolder/VirtualFolderDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/panes/TreeImages.h"
#include "ui/vfolder/FilterSettingsSheet.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFStore.h"

namespace {

// Lists the virtual folder definitions for ordering, adding, renaming, editing and deleting, with
// a check box for the saved state. The manager hands its definitions over through AddFolder as the
// dialog opens, and OnOK gives them back to Save in row order; in between the dialog owns them. A
// row holds the bare address of its record in m_records, so a record is destroyed after its row
// has gone or points elsewhere. While m_updating is raised, changes to a row are not taken for a
// typed name.
constexpr int kListId = 1041;
constexpr int kSaveId = 1042;
constexpr int kUpId = 1043;
constexpr int kDownId = 1044;
constexpr int kNewId = 1045;
constexpr int kDeleteId = 1046;
constexpr int kRenameId = 1047;

// Images of the tree's picture list.
constexpr int kSavedImage = 8;
constexpr int kUnsavedImage = 6;

// VFListener is a private base because the object passes itself to the manager from OnInit.
// QObject provides the event filter and the context for the connections.
class VirtualFolderDialog : public DialogBase, public QObject, private VFListener
{
public:
    VirtualFolderDialog(VFManager& manager, PasswordManager* passwords)
        : m_manager(manager)
        , m_passwords(passwords)
    { }

    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* grid = new QGridLayout(&dialog);
        grid->addWidget(MakeControl<QPushButton>(&dialog, kUpId), 0, 0);
        grid->addWidget(MakeControl<QPushButton>(&dialog, kDownId), 1, 0);
        auto* list = MakeControl<QTreeWidget>(&dialog, kListId);
        list->setColumnCount(1);
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Labels are edited only through Ren, as on the platform's list.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setMinimumWidth(220);
        grid->addWidget(list, 0, 1, 5, 1);
        grid->addWidget(MakeControl<QCheckBox>(&dialog, kSaveId), 0, 2);
        grid->addWidget(MakeControl<QPushButton>(&dialog, kNewId), 1, 2);
        grid->addWidget(MakeControl<QPushButton>(&dialog, kRenameId), 2, 2);
        grid->addWidget(MakeControl<QPushButton>(&dialog, kDeleteId), 3, 2);
        grid->setRowStretch(4, 1);
        auto* buttons = new QHBoxLayout;
        auto* ok = MakeControl<QPushButton>(&dialog, IDOK);
        ok->setDefault(true);
        buttons->addWidget(ok);
        auto* cancel = MakeControl<QPushButton>(&dialog, IDCANCEL);
        // Without auto-default, Cancel does not become the button that Enter presses when it has
        // the focus; OK keeps that role.
        cancel->setAutoDefault(false);
        buttons->addWidget(cancel);
        grid->addLayout(buttons, 5, 1);
        return true;
    }

    void OnInit(QDialog& dialog) override
    {
        static const DialogText texts[] = {
            { kSaveId, 200 },
            { kUpId, 198 },
            { kDownId, 199 },
            { kNewId, 201 },
            { kRenameId, 202 },
            { kDeleteId, 203 },
            { IDOK, 190 },
            { IDCANCEL, 191 },
        };
        SetDialogTexts(&dialog, kMsgVFolderSettings, texts);
        QTreeWidget* list = List();
        list->setHeaderLabels({ MessageText(kMsgVFolderName) });
        list->setAccessibleName(MessageText(kMsgVFolderName));
        list->setColumnWidth(0, 200);
        // No row has been focused yet. OnFocused enables these controls once there is a row for
        // them to act on.
        for (int id : { kSaveId, kUpId, kDownId })
            FindControl<QWidget>(&dialog, id)->setEnabled(false);

        // Enumerate reports the folders through AddFolder, which sets the boundary at the first
        // unsaved one. If there is none the boundary is the number of rows, so two saved folders
        // give 2.
        m_boundary.reset();
        (void)m_manager.Enumerate(*this);
        if (!m_boundary)
            m_boundary = list->topLevelItemCount();

        // Connected after the list is filled, so the rows added by Enumerate do not reach these
        // handlers.
        QObject::connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnFocused(current); });
        QObject::connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditRow(item); });
        QObject::connect(list, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { OnLabelEdited(item); });
        // The list is watched for the Delete key, the dialog for the Enter that ends a label edit.
        list->installEventFilter(this);
        dialog.installEventFilter(this);
    }

    bool OnCommand(QDialog&, int controlId, int code, QWidget*) override
    {
        if (code != BN_CLICKED)
            return false;
        switch (controlId) {
        case kSaveId:
            OnSaveClicked();
            break;
        case kUpId:
            MoveSelected(-1);
            break;
        case kDownId:
            MoveSelected(+1);
            break;
        case kNewId:
            NewRow();
            break;
        case kRenameId:
            RenameSelected();
            break;
        case kDeleteId:
            DeleteSelected();
            break;
        default:
            return false;
        }
        return true;
    }

    bool OnOK() override
    {
        QTreeWidget* list = List();
        std::vector<VFolderDef> rows;
        // The definitions are moved out in row order, which is the order Save receives. The
        // records are left hollow, so the rows must not be used again; returning true ends the
        // dialog.
        rows.reserve(size_t(list->topLevelItemCount()));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back(std::move(*RecordOf(list->topLevelItem(i))));
        // A failed save is not reported: the manager keeps the unsaved ones in memory.
        std::optional<std::u16string> backup;
        (void)m_manager.Save(rows.data(), rows.size(), &backup);
        if (backup) {
            ShowMessageBox(ToOwner(Window()),
                FromQString(
                    FormatMessageText(kMsgVFolderBackupKept, ToQString(ToDisplayPath(*backup)))),
                u"Vellu", MB_ICONWARNING);
        }
        return true;
    }

    // The dialog's state, for its own checks.
    [[nodiscard]] int Boundary() const { return m_boundary.value_or(0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // List() looks its control up in the window, so without one the event is passed on before
        // that happens.
        if (!Window() || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == List() && key == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
        // Enter ends a label edit (the view commits it); it must not also press OK,
        // which would close the dialog before the new name is taken.
        if (watched == Window() && (key == Qt::Key_Return || key == Qt::Key_Enter)
            && IsEditingLabel())
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool AddFolder(std::u16string_view name, bool saved, std::unique_ptr<VFDirectoryGenerator> head,
        VFStore* store) override
    {
        // The record takes over the pipeline through `head`. `store` is a bare pointer kept beside
        // it, as in NewRow, where the chain owns the store.
        auto record = std::make_unique<VFolderDef>();
        record->name = std::u16string(name);
        record->saved = saved;
        record->head = std::move(head);
        record->store = store;
        QTreeWidgetItem* item = InsertRow(List()->topLevelItemCount(), std::move(record));
        // The first unsaved folder fixes the boundary and later ones leave it alone: saved, saved,
        // unsaved, unsaved gives 2.
        if (!saved && !m_boundary)
            m_boundary = List()->indexOfTopLevelItem(item);
        return true;
    }

    QTreeWidget* List() const { return FindControl<QTreeWidget>(Window(), kListId); }

    // The view places its label editor inside the viewport, so a focused widget below the viewport
    // means that an edit is open. When the list itself has the focus the answer is false.
    bool IsEditingLabel() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && List()->viewport()->isAncestorOf(focus);
    }

    // The address is kept as an integer in the row's user data. A null item gives null, so callers
    // can pass on the result of Selected() or currentItem() without testing it first.
    VFolderDef* RecordOf(const QTreeWidgetItem* item) const
    {
        if (!item)
            return nullptr;
        return reinterpret_cast<VFolderDef*>(item->data(0, Qt::UserRole).value<quintptr>());
    }

    QTreeWidgetItem* Selected() const
    {
        QList<QTreeWidgetItem*> selected = List()->selectedItems();
        return selected.isEmpty() ? nullptr : selected.front();
    }

    // Setting the text or the icon sends itemChanged, which OnLabelEdited would otherwise treat as
    // a typed name.
    void ShowRow(QTreeWidgetItem& item, const VFolderDef& record)
    {
        ++m_updating;
        item.setText(0, ToQString(record.name));
        item.setIcon(0,
            TreeImage(record.saved ? kSavedImage : kUnsavedImage,
                List()->palette().color(QPalette::Base)));
        --m_updating;
    }

    QTreeWidgetItem* InsertRow(int index, std::unique_ptr<VFolderDef> record)
    {
        ++m_updating;
        auto* item = new QTreeWidgetItem;
        // Needed for editItem in RenameSelected, which opens no editor on an item without this
        // flag.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(
            0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record.get())));
        QTreeWidget* list = List();
        list->insertTopLevelItem(std::clamp(index, 0, list->topLevelItemCount()), item);
        ShowRow(*item, *record);
        // The record itself stays where it is when its owner moves into the vector, or when the
        // vector grows, so the address stored in the row remains good.
        m_records.push_back(std::move(record));
        --m_updating;
        return item;
    }

    // Takes the row out and puts it back at `index` (clamped to the list), keeping it
    // the selected and focused row.
    void MoveRow(QTreeWidgetItem* item, int index)
    {
        QTreeWidget* list = List();
        ++m_updating;
        list->takeTopLevelItem(list->indexOfTopLevelItem(item));
        // The limit is taken after the row has come out. In a list of three, an index of 3
        // therefore becomes 2, the last place.
        list->insertTopLevelItem(std::clamp(index, 0, list->topLevelItemCount()), item);
        --m_updating;
        list->setCurrentItem(item);
        item->setSelected(true);
        // Called directly because the current row changes while the item is out of the list, and
        // the buttons must match its final place.
        OnFocused(item);
    }

    // Sets the check box and the two move buttons for the current row. With no row all three are
    // disabled, and a single row can move neither up nor down.
    void OnFocused(QTreeWidgetItem* current)
    {
        QDialog* dialog = Window();
        auto* save = FindControl<QCheckBox>(dialog, kSaveId);
        VFolderDef* record = RecordOf(current);
        if (!record) {
            save->setEnabled(false);
            FindControl<QWidget>(dialog, kUpId)->setEnabled(false);
            FindControl<QWidget>(dialog, kDownId)->setEnabled(false);
            return;
        }
        QTreeWidget* list = List();
        int index = list->indexOfTopLevelItem(current);
        save->setEnabled(true);
        save->setChecked(record->saved);
        FindControl<QWidget>(dialog, kUpId)->setEnabled(index > 0);
        FindControl<QWidget>(dialog, kDownId)->setEnabled(index + 1 < list->topLevelItemCount());
    }

    void OnSaveClicked()
    {
        QTreeWidgetItem* item = Selected();
        VFolderDef* record = RecordOf(item);
        if (!record)
            return;
        int boundary = Boundary();
        // Saved rows gather above the unsaved ones.
        if (FindControl<QCheckBox>(Window(), kSaveId)->isChecked()) {
            // Set before MoveRow, which ends in OnFocused, where the check box is set from the
            // record. With the old value the box would jump back.
            record->saved = true;
            ShowRow(*item, *record);
            // In saved, saved, unsaved, unsaved the boundary is 2. Checking row 3 moves it to 2,
            // behind the saved rows, and the boundary becomes 3.
            MoveRow(item, boundary);
            m_boundary = boundary + 1;
        } else {
            record->saved = false;
            ShowRow(*item, *record);
            // The reverse case: in saved, saved, saved, unsaved the boundary is 3. Unchecking row
            // 0 makes it 2, and since the other rows shift up when row 0 is taken out, index 2
            // lies right behind the two that are still saved.
            m_boundary = std::max(0, boundary - 1);
            MoveRow(item, *m_boundary);
        }
    }

    void MoveSelected(int step)
    {
        QTreeWidgetItem* item = Selected();
        if (!item)
            return;
        QTreeWidget* list = List();
        int target = list->indexOfTopLevelItem(item) + step;
        // Refused here because MoveRow would clamp the index and put the row back where it was.
        if (target < 0 || target >= list->topLevelItemCount())
            return;
        MoveRow(item, target);
        list->setFocus();
    }

    void NewRow()
    {
        QDialog* dialog = Window();
        try {
            auto record = std::make_unique<VFolderDef>();
            record->head = std::make_unique<VFDirectoryGenerator>(u"", false);
            // The smallest whole pipeline is a generator followed directly by the store. The head
            // owns the store, and record->store keeps the address by which FilterPage::Detach
            // knows where the filters end.
            auto store = std::make_unique<VFStore>();
            record->store = store.get();
            record->head->SetSuccessor(std::move(store));
            // On Cancel the record is dropped with its pipeline; it has not been put into the list
            // yet.
            if (!ShowFilterSettings(*record, dialog, m_passwords))
                return;
            // Asked for after OK, so a cancelled sheet requests no name. A missing name is turned
            // into the exception below and ends in the same message as a lack of memory.
            std::optional<std::u16string> name = m_manager.NewName();
            if (!name)
                throw std::bad_alloc();
            record->name = std::move(*name);
            record->saved = true;
            QTreeWidget* list = List();
            QTreeWidgetItem* item = InsertRow(list->topLevelItemCount(), std::move(record));
            list->scrollToItem(item);
        } catch (const std::bad_alloc&) {
            ShowMessageBox(
                ToOwner(dialog), MessageView(kMsgNotEnoughMemory), u"Vellu", MB_ICONERROR);
        }
    }

    // The list has no edit triggers, but editItem opens the editor regardless of them. The typed
    // name arrives later in OnLabelEdited.
    void RenameSelected()
    {
        QTreeWidgetItem* item = Selected();
        if (!item)
            return;
        QTreeWidget* list = List();
        list->setFocus();
        list->editItem(item, 0);
    }

    void OnLabelEdited(QTreeWidgetItem* item)
    {
        if (m_updating)
            return;
        if (VFolderDef* record = RecordOf(item))
            record->name = FromQString(item->text(0));
    }

    void DeleteSelected()
    {
        QTreeWidgetItem* item = Selected();
        VFolderDef* record = RecordOf(item);
        if (!record)
            return;
        if (ShowMessageBox(ToOwner(Window()), MessageView(kMsgDeleteVFolderQuestion),
                MessageView(kMsgDeleteVFolder), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return;
        // The row is deleted before its record. Removing it can make another row current and call
        // OnFocused, and at that moment no row may lead to a destroyed record.
        ++m_updating;
        delete item;
        --m_updating;
        DestroyRecord(record);
        // The number of rows has changed, so the move buttons are set again even if the current
        // row is the same. After the last row this passes null and disables them.
        OnFocused(List()->currentItem());
    }

    void EditRow(QTreeWidgetItem* item)
    {
        VFolderDef* record = RecordOf(item);
        if (!record)
            return;
        try {
            // The sheet changes the definition it is given even when it is cancelled, so it works
            // on a copy that replaces the original after OK.
            auto copy = std::make_unique<VFolderDef>();
            // A definition that cannot be copied cannot be edited; nothing is shown.
            if (!record->CloneInto(*copy))
                return;
            if (!ShowFilterSettings(*copy, Window(), m_passwords))
                return;
            VFolderDef* fresh = copy.get();
            // The copy is stored before the row points to it. If the vector cannot grow, the row
            // still has its old record.
            m_records.push_back(std::move(copy));
            ++m_updating;
            item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(fresh)));
            --m_updating;
            // Safe to destroy now that the row points to the new record.
            DestroyRecord(record);
            ShowRow(*item, *fresh);
        } catch (const std::bad_alloc&) { }
    }

    // Removes the owner and with it the definition and its pipeline, so `record` must not be used
    // afterwards. It is searched by address because m_records does not follow the order of the
    // rows.
    void DestroyRecord(VFolderDef* record)
    {
        auto it = std::find_if(m_records.begin(), m_records.end(),
            [record](const std::unique_ptr<VFolderDef>& held) { return held.get() == record; });
        if (it != m_records.end())
            m_records.erase(it);
    }

    VFManager& m_manager;
    PasswordManager* m_passwords;
    std::vector<std::unique_ptr<VFolderDef>> m_records; // every row's record, any order
    std::optional<int> m_boundary; // the first unsaved row
    // A count and not a flag, so that guarded steps can nest: InsertRow raises it to 1, and
    // ShowRow inside it goes to 2 and back.
    int m_updating = 0;
};

} // namespace

void ShowVirtualFolderDialog(QWidget* owner, VFManager& manager, PasswordManager* passwords)
{
    // The result of the run is not needed. OK has already saved in OnOK, and after Cancel the
    // records are destroyed with the dialog without being passed to Save.
    VirtualFolderDialog dialog(manager, passwords);
    (void)RunDialog(dialog, kVirtualFolderDialogId, owner);
}
