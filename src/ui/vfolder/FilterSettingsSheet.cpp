// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vfolder/FilterSettingsSheet.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/PropertySheet.h"
#include "ui/vfolder/FilterDialogs.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFTimestampFilter.h"

namespace {

// Runs the two-page sheet that edits a virtual folder definition in place: its source folder and
// the filters between generator and store. The filter page takes the chain apart into a vector,
// while its list rows hold bare pointers to the same stages. Applying or cancelling links the
// stages again in row order, and a later move, addition or deletion takes the chain apart once
// more. A stage is thus owned either by the vector or by the chain, and its address stays the same
// in both. The caller's definition must outlive the sheet.
constexpr int kFolderId = 1043;

constexpr int kListId = 1044;
constexpr int kUpId = 1045;
constexpr int kDownId = 1046;
constexpr int kDeleteId = 1051;
constexpr int kAddFindId = 1047;
constexpr int kAddNumberId = 1048;
constexpr int kAddDateId = 1049;
constexpr int kAddSortId = 1050;

// Shows and stores the folder of the definition's generator. ShowFilterSettings turns away a
// definition without a head, so Init and Apply use it directly.
class SourcePage : public PropertyPage
{
public:
    explicit SourcePage(VFolderDef& row)
        : PropertyPage(kSourcePageId, MessageView(kMsgSource))
        , m_row(row)
    { }

    void BuildTemplate(QWidget& page) override
    {
        auto* layout = new QVBoxLayout(&page);
        auto* folder = MakeControl<QLineEdit>(&page, kFolderId);
        folder->setMinimumWidth(200);
        layout->addWidget(folder);
        layout->addStretch(1);
    }

    void Init(QWidget& page) override
    {
        // The folder below the root as a person reads it ("Work/Plans").
        FindControl<QLineEdit>(&page, kFolderId)
            ->setText(ToQString(ToDisplayPath(m_row.head->GetFolder())));
    }

    bool Apply(QWidget& page) override
    {
        // Either separator is taken; the definition keeps the store's own.
        std::u16string folder = FromQString(FindControl<QLineEdit>(&page, kFolderId)->text());
        // "Work/Plans" is stored as "Work\Plans", and text typed with backslashes passes
        // unchanged.
        std::replace(folder.begin(), folder.end(), u'/', u'\\');
        m_row.head->SetFolder(folder);
        return true;
    }

private:
    VFolderDef& m_row;
};

// The filters between generator and store. While the page edits them it holds them
// unchained (so rows can be moved, added and deleted freely); its apply step chains them
// again in row order.
class FilterPage : public PropertyPage, public QObject
{
public:
    FilterPage(VFolderDef& row, PasswordManager* passwords)
        : PropertyPage(kFilterPageId, MessageView(kMsgFilter))
        , m_row(row)
        , m_passwords(passwords)
    { }

    // Gives the filters and the store back to the definition when neither Apply nor OnReset has
    // done so. Without this they would be destroyed together with the page.
    ~FilterPage() override
    {
        // The sheet is gone: chain what is held in the order it is held.
        if (m_detached)
            Chain(Held());
    }

    void BuildTemplate(QWidget& page) override
    {
        auto* grid = new QGridLayout(&page);
        auto* list = MakeControl<QTreeWidget>(&page, kListId);
        list->setColumnCount(2);
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Cells are not edited as text; a double click opens the filter's own dialog instead.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setMinimumWidth(260);
        // The list spans eight grid rows so that the buttons can stand beside it in the upper
        // ones. The stretch on row 7 takes up the spare height and keeps them together at the top.
        grid->addWidget(list, 0, 0, 8, 1);
        grid->addWidget(MakeControl<QPushButton>(&page, kUpId), 0, 1);
        grid->addWidget(MakeControl<QPushButton>(&page, kDownId), 1, 1);
        grid->addWidget(MakeControl<QPushButton>(&page, kDeleteId), 3, 1);
        grid->addWidget(MakeControl<QPushButton>(&page, kAddFindId), 0, 2);
        grid->addWidget(MakeControl<QPushButton>(&page, kAddNumberId), 1, 2);
        grid->addWidget(MakeControl<QPushButton>(&page, kAddDateId), 2, 2);
        grid->addWidget(MakeControl<QPushButton>(&page, kAddSortId), 3, 2);
        grid->setRowStretch(7, 1);
    }

    void Init(QWidget& page) override
    {
        static const DialogText texts[] = {
            { kUpId, 218 },
            { kDownId, 219 },
            { kDeleteId, 220 },
            { kAddFindId, 221 },
            { kAddNumberId, 222 },
            { kAddDateId, 223 },
            { kAddSortId, 224 },
        };
        SetDialogTexts(&page, -1, texts);
        QTreeWidget* list = List();
        list->setHeaderLabels({ MessageText(kMsgFilterType), MessageText(kMsgCondition) });
        list->setColumnWidth(0, 100);
        list->setColumnWidth(1, 150);
        list->header()->setStretchLastSection(true);
        // Must come before the loop, which makes the rows from m_held. The rows therefore start
        // out in chain order.
        Detach();
        for (const std::unique_ptr<VFStream>& stage : m_held)
            AppendRow(stage.get());
        EnableMoves(nullptr);
        // Connected after the rows are in place, so filling the list does not call the handlers.
        // Passing `this` as the context makes Qt drop the connections when the page is destroyed.
        QObject::connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { EnableMoves(current); });
        QObject::connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { EditRow(item); });
        list->installEventFilter(this);
    }

    bool OnCommand(QWidget&, int controlId, int code, QWidget*) override
    {
        if (code != BN_CLICKED)
            return false;
        switch (controlId) {
        case kUpId:
            MoveSelected(-1);
            return true;
        case kDownId:
            MoveSelected(+1);
            return true;
        case kDeleteId:
            DeleteSelected();
            return true;
        case kAddFindId:
        case kAddNumberId:
        case kAddDateId:
        case kAddSortId:
            AddFilter(controlId);
            return true;
        default:
            return false;
        }
    }

    bool Apply(QWidget&) override
    {
        // The chain is whole already when the page was never filled, or when nothing was moved,
        // added or deleted since the last apply. It is left alone then.
        if (m_detached)
            Chain(RowOrder());
        return true;
    }

    // Cancel must link the stages too, as they would otherwise stay behind in m_held. The rows are
    // taken as they stand, so changes made on the page are not undone.
    void OnReset(QWidget&) override
    {
        if (m_detached)
            Chain(RowOrder());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Answering true keeps the key from the list itself. Other keys, and events of other
        // objects, go on as usual.
        if (watched == List() && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget* List() const { return FindControl<QTreeWidget>(Window(), kListId); }

    // The row keeps the stage's address as an integer in its user data. The pointer is borrowed
    // and stays good as long as m_held or the chain owns the stage.
    static VFStream* StageOf(const QTreeWidgetItem* item)
    {
        return item ? reinterpret_cast<VFStream*>(item->data(0, Qt::UserRole).value<quintptr>())
                    : nullptr;
    }

    // A filter type or condition that the stage does not supply shows as an empty cell.
    static void ShowRow(QTreeWidgetItem& item, const VFStream& stage)
    {
        std::u16string condition;
        item.setText(0, ToQString(stage.GetFilterType().value_or(std::u16string())));
        item.setText(1, stage.GetCondition(condition) ? ToQString(condition) : QString());
    }

    QTreeWidgetItem* AppendRow(VFStream* stage)
    {
        auto* item = new QTreeWidgetItem(List());
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(stage)));
        ShowRow(*item, *stage);
        return item;
    }

    // A null item, as after the last row is deleted, clears the current row and disables both move
    // buttons. EnableMoves is called directly because Qt sends no currentItemChanged when the item
    // was the current one already.
    void Focus(QTreeWidgetItem* item)
    {
        QTreeWidget* list = List();
        list->setCurrentItem(item);
        if (item)
            item->setSelected(true);
        list->setFocus();
        EnableMoves(item);
    }

    // With three rows, index 0 enables Down alone, 1 enables both and 2 enables Up alone. No row
    // gives -1, which disables both.
    void EnableMoves(QTreeWidgetItem* current)
    {
        QTreeWidget* list = List();
        int index = current ? list->indexOfTopLevelItem(current) : -1;
        FindControl<QWidget>(Window(), kUpId)->setEnabled(index > 0);
        FindControl<QWidget>(Window(), kDownId)
            ->setEnabled(index >= 0 && index + 1 < list->topLevelItemCount());
    }

    QTreeWidgetItem* Selected() const
    {
        QList<QTreeWidgetItem*> selected = List()->selectedItems();
        return selected.isEmpty() ? nullptr : selected.front();
    }

    void MoveSelected(int step)
    {
        QTreeWidget* list = List();
        QTreeWidgetItem* item = Selected();
        if (!item)
            return;
        int index = list->indexOfTopLevelItem(item);
        int target = index + step;
        if (target < 0 || target >= list->topLevelItemCount())
            return;
        // Leaving the page chained the filters again; the moved order is chained on OK.
        Detach();
        // The item is taken out and put back, not made anew, so its stage pointer travels with it.
        // Moving row 1 down in A, B, C leaves A, C, and inserting at 2 gives A, C, B. m_held is
        // not reordered, since RowOrder reads the order from the rows.
        list->takeTopLevelItem(index);
        list->insertTopLevelItem(target, item);
        Focus(item);
    }

    void DeleteSelected()
    {
        QTreeWidget* list = List();
        QTreeWidgetItem* item = Selected();
        if (!item)
            return;
        // While the filters are chained m_held is empty, so the stage could not be found and
        // destroyed there. The row's pointer survives the step because ownership moves and the
        // stage does not.
        Detach();
        int index = list->indexOfTopLevelItem(item);
        VFStream* stage = StageOf(item);
        // The row goes before its stage, so that no row is left pointing to a destroyed filter.
        delete list->takeTopLevelItem(index);
        auto it = std::find_if(m_held.begin(), m_held.end(),
            [stage](const std::unique_ptr<VFStream>& held) { return held.get() == stage; });
        if (it != m_held.end())
            m_held.erase(it);
        // Deleting row 2 selects row 1, and deleting row 0 selects the row that has moved up into
        // its place. In an empty list topLevelItem gives null, which Focus accepts.
        Focus(list->topLevelItem(std::max(0, index - 1)));
    }

    // Changes the stage itself, whether it is held or chained. The order stays the same, so no
    // Detach is needed.
    void EditRow(QTreeWidgetItem* item)
    {
        VFStream* stage = StageOf(item);
        if (!stage)
            return;
        if (EditFilterStage(Window(), *stage))
            ShowRow(*item, *stage);
    }

    // Asks for the values and builds the filter first, and touches m_held and the list after that.
    // Cancel or a refused pattern therefore leaves both as they were.
    void AddFilter(int controlId)
    {
        QWidget* owner = Window();
        std::unique_ptr<VFStream> stage;
        try {
            switch (controlId) {
            case kAddFindId: {
                std::unique_ptr<FindFilterValues> values;
                // Has its own catch so that a lack of memory before the dialog opens is reported
                // with a different message from the one at the end of the method.
                try {
                    values = std::make_unique<FindFilterValues>();
                } catch (const std::bad_alloc&) {
                    ShowMessageBox(
                        ToOwner(owner), MessageView(kMsgInitDialogFailed), u"Vellu", MB_ICONERROR);
                    return;
                }
                if (!ShowFindFilterDialog(owner, *values))
                    return;
                std::string errorText;
                stage = VFRegexFilter::Create(values->pattern, values->caseSensitive,
                    values->includeEncrypted, values->fileNameMode, values->invert, m_passwords,
                    &errorText);
                // A null result means the pattern was refused, and nothing has been added at this
                // point.
                if (!stage) {
                    ShowMessageBox(ToOwner(owner), MessageView(kMsgGeneratePatternFailed), u"Vellu",
                        MB_ICONWARNING);
                    return;
                }
                break;
            }
            case kAddNumberId: {
                int32_t number = 0;
                if (!ShowNumberFilterDialog(owner, number))
                    return;
                stage = std::make_unique<VFLimitFilter>(number);
                break;
            }
            case kAddDateId: {
                TimestampFilterValues values;
                if (!ShowTimestampFilterDialog(owner, values))
                    return;
                stage = std::make_unique<VFTimestampFilter>(values.days, values.newer);
                break;
            }
            case kAddSortId: {
                int32_t function = 0;
                if (!ShowSortFilterDialog(owner, function))
                    return;
                stage = std::make_unique<VFSortFilter>(function);
                break;
            }
            default:
                return;
            }
            // An earlier apply may have chained the filters, so they are taken back before the new
            // one joins them. Its row goes to the end of the list, which places it directly before
            // the store until it is moved.
            Detach();
            m_held.push_back(std::move(stage));
            Focus(AppendRow(m_held.back().get()));
        } catch (const std::bad_alloc&) {
            ShowMessageBox(
                ToOwner(owner), MessageView(kMsgNotEnoughMemory), u"Vellu", MB_ICONERROR);
        }
    }

    // Takes the filters out of the chain (generator -> filters -> store).
    void Detach()
    {
        // The head has no successor after the first call. A second pass would replace m_store with
        // null and so destroy the store.
        if (m_detached)
            return;
        std::unique_ptr<VFStream> current = m_row.head->TakeSuccessor();
        // For generator -> A -> B -> store this puts A and B into m_held and stops at the store,
        // known by its address. A chain that ends without it leaves m_store null.
        while (current && current.get() != m_row.store) {
            // The rest of the chain is taken off before `current` is moved into m_held, because
            // afterwards `current` is null.
            std::unique_ptr<VFStream> next = current->TakeSuccessor();
            m_held.push_back(std::move(current));
            current = std::move(next);
        }
        m_store = std::move(current);
        m_detached = true;
    }

    // Reads the order the person sees. Without a window there are no rows, and the order of m_held
    // is used instead.
    [[nodiscard]] std::vector<VFStream*> RowOrder() const
    {
        std::vector<VFStream*> order;
        QTreeWidget* list = Window() ? List() : nullptr;
        if (!list)
            return Held();
        order.reserve(size_t(list->topLevelItemCount()));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            order.push_back(StageOf(list->topLevelItem(i)));
        return order;
    }

    [[nodiscard]] std::vector<VFStream*> Held() const
    {
        std::vector<VFStream*> order;
        for (const std::unique_ptr<VFStream>& stage : m_held)
            order.push_back(stage.get());
        return order;
    }

    // generator -> the held filters in `order` -> store.
    void Chain(const std::vector<VFStream*>& order)
    {
        std::unique_ptr<VFStream> tail = std::move(m_store);
        // Built from the end, because SetSuccessor takes ownership of the stage that follows. For
        // the order A, B the store goes to B, B to A, and A to the head.
        for (auto stage = order.rbegin(); stage != order.rend(); ++stage) {
            auto it = std::find_if(m_held.begin(), m_held.end(),
                [want = *stage](
                    const std::unique_ptr<VFStream>& held) { return held.get() == want; });
            // Slots emptied in earlier rounds are null and match no stage. A pointer that is not
            // held is passed over.
            if (it == m_held.end())
                continue;
            (*it)->SetSuccessor(std::move(tail));
            tail = std::move(*it);
        }
        // Destroys held filters that `order` did not name; the others have already been moved out.
        m_held.clear();
        m_row.head->SetSuccessor(std::move(tail));
        m_detached = false;
    }

    VFolderDef& m_row;
    std::vector<std::unique_ptr<VFStream>> m_held; // the filters while unchained
    // The store while the filters are unchained, otherwise null. m_row.store points to the same
    // object all along.
    std::unique_ptr<VFStream> m_store;
    // True while m_held and m_store own the stages instead of the chain.
    bool m_detached = false;
    PasswordManager* m_passwords;
};

} // namespace

bool ShowFilterSettings(VFolderDef& row, QWidget* owner, PasswordManager* passwords)
{
    // Without a generator there is nothing to hang the filters on, so this is answered like Cancel
    // and no sheet opens.
    if (!row.head)
        return false;
    SourcePage source(row);
    FilterPage filters(row, passwords);
    PropertyPage* pages[] = { &source, &filters };
    // The last argument is the position of `filters` in `pages`. Both pages outlast the sheet, so
    // the destructor of FilterPage runs after it has closed.
    return RunPropertySheet(owner, pages, 2, 101, MessageView(kMsgFilterSettings), 1) == IDOK;
}
